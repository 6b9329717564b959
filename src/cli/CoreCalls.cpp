#include "cli/CoreCalls.h"

#include "core/Topology.h"
#include "core/bind/BindBuilder.h"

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

namespace {

MeshSnapshot snapshotOf(const ObjMesh& mesh) {
    MeshSnapshot snapshot;
    snapshot.points = objPoints(mesh);
    snapshot.polygonVertexCounts = mesh.faceSizes;
    snapshot.polygonVertexIds = mesh.faceVertexIds();
    return snapshot;
}

}  // namespace

BindRun runBind(const ObjMesh& scales, const ObjMesh& body, const BindSettings& settings) {
    // No query given: the builder answers closest-polygon queries with its own index.
    BuildResult result = buildBind(snapshotOf(scales), snapshotOf(body), {}, settings);
    BindRun run;
    run.ok = result.ok;
    run.error = std::move(result.error);
    run.text = std::move(result.text);
    run.islandCount = static_cast<std::uint32_t>(result.islandCount);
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
