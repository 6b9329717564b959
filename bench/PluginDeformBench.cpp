// The vorlan node evaluated in the stand-in host beside the core pipeline on plain arrays, both
// at the deformer's default settings (no solver): 60k islands of 24 vertices, 16 samples each.
//   NodeEvaluation   set the body's points (alternating two poses) and pull the scales mesh (its
//                    vertex count, so no copy of the result is timed): the
//                    whole evaluation as the host runs it (the driver's world mesh, the topology
//                    checks, reading the settings and the points, the core pipeline, writing).
//   CorePipeline     the fits, the matrices and the vertex pass on plain arrays: what the node
//                    costs without a host around it.
//   SetBodyPoints    only the pose change that NodeEvaluation includes, for the split.
#include <benchmark/benchmark.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <tbb/global_control.h>
#include <vorlanhost/TestHost.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "BenchMain.h"
#include "BenchScene.h"
#include "core/deform/DeformPipeline.h"
#include "core/record/BindText.h"
#include "core/record/Topology.h"

namespace vorlan::bench {
namespace {

constexpr int kIslands = 60000;
constexpr int kVerticesPerIsland = 24;

MPointArray toArray(const std::vector<Point>& points) {
    MPointArray out;
    out.setLength(static_cast<unsigned int>(points.size()));
    for (unsigned int i = 0; i < out.length(); ++i) out[i] = MPoint(points[i].x, points[i].y, points[i].z);
    return out;
}

struct NodeScene {
    BenchScene scene = makeGridScene(kIslands, 16, kVerticesPerIsland);
    MObject body, scales;
    MPointArray rest, moved;

    NodeScene() {
        vorlanhost::setEcho(false);
        vorlanhost::newScene();
        if (!vorlanhost::run(std::string("loadPlugin \"") + VORLAN_PLUGIN_PATH + "\"").ok())
            throw std::runtime_error("cannot load the vorlan plug-in");
        // The body: the scene's grid of quads. The scales: every island's vertices as triangles.
        const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(scene.restBody.size()))));
        std::vector<std::array<double, 3>> bodyPoints, scalePoints;
        for (const Point& p : scene.restBody) bodyPoints.push_back({p.x, p.y, p.z});
        std::vector<int> bodyCounts, bodyIds, scaleCounts, scaleIds;
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                bodyCounts.push_back(4);
                for (int v : {y * side + x, y * side + x + 1, (y + 1) * side + x + 1, (y + 1) * side + x})
                    bodyIds.push_back(v);
            }
        for (const Point& p : scene.drivenPoints) scalePoints.push_back({p.x, p.y, p.z});
        for (int v = 0; v < static_cast<int>(scalePoints.size()); v += 3) {
            scaleCounts.push_back(3);
            scaleIds.insert(scaleIds.end(), {v, v + 1, v + 2});
        }
        vorlanhost::createMesh("body", bodyPoints, bodyCounts, bodyIds);
        vorlanhost::createMesh("scales", scalePoints, scaleCounts, scaleIds);
        scene.bind.driverTopology = computeTopologySignature(static_cast<std::int32_t>(bodyPoints.size()),
                                                             {bodyCounts.begin(), bodyCounts.end()},
                                                             {bodyIds.begin(), bodyIds.end()});
        scene.bind.targetTopology = computeTopologySignature(static_cast<std::int32_t>(scalePoints.size()),
                                                             {scaleCounts.begin(), scaleCounts.end()},
                                                             {scaleIds.begin(), scaleIds.end()});
        const std::string text = writeBindText(scene.bind);
        BindData check;
        std::string error;
        if (!parseBindText(text, check, error))
            throw std::runtime_error("bench bind does not parse: " + error);
        if (!vorlanhost::run("deformer -type vorlan -name vd scales").ok() ||
            !vorlanhost::run("connectAttr bodyShape.worldMesh[0] vd.driverMesh").ok())
            throw std::runtime_error("cannot set up the vorlan node");
        MFnDependencyNode(vorlanhost::findNode("vd")).findPlug("bindData", true).setString(text.c_str());
        body = vorlanhost::findNode("bodyShape");
        scales = vorlanhost::findNode("scalesShape");
        rest = toArray(scene.restBody);
        moved = toArray(scene.movedBody);
    }
};

NodeScene& nodeScene() {
    static NodeScene s;
    return s;
}

void BM_NodeEvaluation(benchmark::State& state) {
    NodeScene& s = nodeScene();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                static_cast<std::size_t>(state.range(0)));
    MFnMesh bodyFn(s.body);
    MFnMesh scalesFn(s.scales);
    bool flip = false;
    for (auto _ : state) {
        bodyFn.setPoints(flip ? s.rest : s.moved);
        flip = !flip;
        // Pulls the evaluated mesh without copying its points out.
        benchmark::DoNotOptimize(scalesFn.numVertices());
    }
}
BENCHMARK(BM_NodeEvaluation)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SetBodyPoints(benchmark::State& state) {
    NodeScene& s = nodeScene();
    MFnMesh bodyFn(s.body);
    bool flip = false;
    for (auto _ : state) {
        bodyFn.setPoints(flip ? s.rest : s.moved);
        flip = !flip;
    }
}
BENCHMARK(BM_SetBodyPoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CorePipeline(benchmark::State& state) {
    NodeScene& s = nodeScene();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                static_cast<std::size_t>(state.range(0)));
    const DeformSettings settings;
    std::vector<Point> points = s.scene.drivenPoints;
    bool flip = false;
    for (auto _ : state) {
        const std::vector<Point>& driver = flip ? s.scene.restBody : s.scene.movedBody;
        flip = !flip;
        const DeformFlags flags = deformFlags(settings, s.scene.bind);
        const IslandTransforms t = prepareIslandTransforms(s.scene.bind, driver, settings, flags, nullptr);
        const VertexPassContext context =
            makeVertexPassContext(s.scene.bind, t, settings, flags, Matrix4::identity());
        points = s.scene.drivenPoints;
        VertexArrays arrays;
        arrays.points = points.data();
        arrays.count = points.size();
        runVertexPass(context, arrays);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_CorePipeline)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    return vorlan::bench::runBenchmarks(argc, argv);
}
