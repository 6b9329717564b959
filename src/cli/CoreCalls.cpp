#include "cli/CoreCalls.h"

#include "core/Topology.h"

namespace vorlan::cli {

namespace {

const char* const kNotAvailable = " is not available in this build yet.";

}  // namespace

TopologySignature objTopology(const ObjMesh& mesh) {
    return computeTopologySignature(static_cast<std::int32_t>(mesh.vertexCount()), mesh.faceSizes,
                                    mesh.faceVertexIds());
}

std::vector<Point> objPoints(const ObjMesh& mesh) {
    std::vector<Point> points;
    points.reserve(mesh.positions.size());
    for (const Point& p : mesh.positions) points.emplace_back(p.x, p.y, p.z);
    return points;
}

BindRun runBind(const ObjMesh&, const ObjMesh&, const BindSettings&) {
    BindRun run;
    run.error = std::string("vorlanBind: the bind builder") + kNotAvailable;
    return run;
}

bool deformFrame(DeformState&, const std::vector<Point>&, const std::vector<Point>&, const DeformerSettings&,
                 const std::vector<double>&, DeformedFrame&, std::string& error) {
    error = std::string("the CPU deform pipeline") + kNotAvailable;
    return false;
}

bool contactReport(DeformState&, const std::vector<Point>&, const DeformerSettings&, std::string&,
                   std::string& error) {
    error = std::string("the contact report") + kNotAvailable;
    return false;
}

}  // namespace vorlan::cli
