#include "cli/CoreCalls.h"

#include "core/base/HugePages.h"
#include "core/bind/BindBuilder.h"
#include "core/record/Topology.h"
#include "core/solve/ContactReport.h"

namespace vorlan::cli {

TopologySignature objTopology(const io::ObjMesh& mesh) {
    return computeTopologySignature(static_cast<std::int32_t>(mesh.vertexCount()), mesh.faceSizes,
                                    mesh.faceVertexIds());
}

std::vector<Point> objPoints(const io::ObjMesh& mesh) {
    std::vector<Point> points;
    reserveHugePages(points, mesh.positions.size());
    for (const Point& p : mesh.positions) points.emplace_back(p.x, p.y, p.z);
    return points;
}

MeshSnapshot meshSnapshot(const io::ObjMesh& mesh) {
    MeshSnapshot snapshot;
    snapshot.points = objPoints(mesh);
    snapshot.polygonVertexCounts = mesh.faceSizes;
    snapshot.polygonVertexIds = mesh.faceVertexIds();
    return snapshot;
}

BindRun runBind(const io::ObjMesh& scales, const io::ObjMesh& body, const BindSettings& settings) {
    return runBind(meshSnapshot(scales), meshSnapshot(body), settings);
}

BindRun runBind(const MeshSnapshot& scales, const MeshSnapshot& body, const BindSettings& settings) {
    // No query given: the builder answers closest-polygon queries with its own index.
    BuildResult result = buildBind(scales, body, {}, settings);
    BindRun run;
    run.ok = result.ok;
    run.error = std::move(result.error);
    run.text = std::move(result.text);
    run.islandCount = static_cast<std::uint32_t>(result.islandCount);
    return run;
}

BindRecordRun runBindRecord(const MeshSnapshot& scales, const MeshSnapshot& body,
                            const BindSettings& settings) {
    BuildResult result = buildBindRecord(scales, body, {}, settings);
    BindRecordRun run;
    run.ok = result.ok;
    run.error = std::move(result.error);
    run.bind = std::move(result.bind);
    return run;
}

namespace {

// The tool's per-island lists never change during a run; the solver reads them as they are.
class StateWeights final : public IslandWeightSource {
public:
    explicit StateWeights(const IslandWeightLists& lists) : lists_(lists) {}
    const IslandWeightLists& islandWeights(const IslandWeightRequest& /*request*/) override { return lists_; }

private:
    const IslandWeightLists& lists_;
};

}  // namespace

bool deformFrame(DeformState& state, const std::vector<Point>& bodyPoints,
                 const std::vector<Point>& restPoints, const DeformerSettings& settings,
                 const std::vector<double>& vertexWeights, DeformedFrame& out, std::string& error) {
    if (vertexWeights.size() != restPoints.size()) {
        error = "vorlan: " + std::to_string(vertexWeights.size()) + " vertex weights for " +
                std::to_string(restPoints.size()) + " scales vertices.";
        return false;
    }
    const DeformFlags flags = deformFlags(settings, state.bind);
    StateWeights weights(state.islandWeights);
    const IslandTransforms transforms =
        prepareIslandTransforms(state.bind, bodyPoints, settings, flags, &weights);
    // OBJ points are world points: the driven geometry's world matrix is the identity.
    VertexPassContext context =
        makeVertexPassContext(state.bind, transforms, settings, flags, Matrix4::identity());

    out.points = restPoints;
    std::vector<double> scaled(vertexWeights.size());
    for (std::size_t i = 0; i < scaled.size(); ++i) scaled[i] = vertexWeights[i] * settings.envelope;
    VertexArrays arrays;
    arrays.points = out.points.data();
    arrays.weights = scaled.data();
    arrays.count = out.points.size();
    runVertexPass(context, arrays);

    // The linear part of each island's matrix is its scale frame followed by its final rotation,
    // which is what turns its normals.
    out.islandLinear = std::move(context.matrices);
    out.islandMoved.assign(context.valid.begin(), context.valid.end());
    return true;
}

bool contactReport(DeformState& state, const std::vector<Point>& bodyPoints, const DeformerSettings& settings,
                   std::string& json, std::string& /*error*/) {
    SolveSettings solve = solveSettingsFrom(settings);
    // The pipeline's record leaves the fit's stability out (the fit reads it directly); the
    // report fits from the record, so it carries it.
    solve.rotationStability = settings.rotationStability;
    const SolveDiagnostics diagnostics = solveForReport(state.bind, bodyPoints, solve, state.islandWeights);
    json = contactReportJson(state.bind, solve, diagnostics);
    return true;
}

}  // namespace vorlan::cli
