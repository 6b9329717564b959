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
#include "PluginNodeScene.h"
#include "core/deform/DeformPipeline.h"
#include "core/record/BindText.h"
#include "core/record/Topology.h"

namespace vorlan::bench {
namespace {

constexpr int kIslands = 60000;
constexpr int kVerticesPerIsland = 24;

PluginNodeScene& nodeScene() {
    static PluginNodeScene s(kIslands, kVerticesPerIsland);
    return s;
}

void BM_NodeEvaluation(benchmark::State& state) {
    PluginNodeScene& s = nodeScene();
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
    PluginNodeScene& s = nodeScene();
    MFnMesh bodyFn(s.body);
    bool flip = false;
    for (auto _ : state) {
        bodyFn.setPoints(flip ? s.rest : s.moved);
        flip = !flip;
    }
}
BENCHMARK(BM_SetBodyPoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CorePipeline(benchmark::State& state) {
    PluginNodeScene& s = nodeScene();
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
