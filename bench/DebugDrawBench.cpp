// The debug locator's viewport refresh beside the deformer it shows, in the same run: 10k islands
// of 24 vertices, the locator in mode All with useResultMeshCenters on and solveCollisionDebug off
// (it fits and draws, and must not solve).
//   NodeEvaluation        set the body's points (alternating two poses) and pull the scales mesh:
//                         one evaluation of the deformer without the solver, as the host runs it.
//   LocatorRefreshMoving  the refresh after the body moved (the deformer evaluated first, outside
//                         the timing): everything the locator shows is built again. This is the
//                         figure to set beside NodeEvaluation (playback).
//   LocatorRefresh        one viewport refresh of the unchanged scene: the host calls the
//                         locator's prepareForDraw and addUIDrawables and records what it draws.
//   LocatorRefreshXrayCamera  the unchanged scene in x-ray while the camera moves (tumbling):
//                         the kept lists are mapped to the new pixels.
//   LocatorRefreshRadius  the unchanged scene in mode Radius: one shape kind instead of three.
// Counters: points recorded per refresh, and minor page faults per refresh (memory touched for
// the first time; zero when the buffers are reused).
#include <benchmark/benchmark.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <sys/resource.h>
#include <tbb/global_control.h>
#include <vorlanhost/TestHost.h>
#include <vorlanhost/Viewport.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "BenchMain.h"
#include "BenchScene.h"
#include "PluginNodeScene.h"
#include "core/record/BindText.h"
#include "core/record/Topology.h"

namespace vorlan::bench {
namespace {

constexpr int kIslands = 10000;
constexpr int kVerticesPerIsland = 24;

struct NodeScene : PluginNodeScene {
    NodeScene() : PluginNodeScene(kIslands, kVerticesPerIsland) {
        // The debug locator as the figure asks: mode All, centres from the output mesh, no solve
        // of its own.
        if (!vorlanhost::run("createNode transform -name dbg").ok() ||
            !vorlanhost::run("createNode vorlanDebugLocator -name dbgShape -parent dbg").ok() ||
            !vorlanhost::run("connectAttr vd.message dbgShape.vorlanNode").ok() ||
            !vorlanhost::run("setAttr dbgShape.debugMode 4").ok())
            throw std::runtime_error("cannot set up the debug locator");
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
        benchmark::DoNotOptimize(scalesFn.numVertices());
    }
}
BENCHMARK(BM_NodeEvaluation)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

vorlanhost::ViewportCamera benchCamera() {
    vorlanhost::ViewportCamera camera;
    camera.eye = MPoint(0.0, 0.0, 500.0);
    camera.farClip = 10000.0;
    return camera;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// What the locator drew in the frame, by points.
std::size_t pointsDrawn(const vorlanhost::ViewportFrame& frame) {
    const vorlanhost::LocatorDraw* d = frame.find("dbgShape");
    if (d == nullptr || d->primitives.empty()) throw std::runtime_error("the locator drew nothing");
    std::size_t points = 0;
    for (const vorlanhost::DrawCall& call : d->primitives) points += call.points.size();
    return points;
}

enum class Change { None, Body, Camera };

void refreshLoop(benchmark::State& state, int mode, bool xray, Change change) {
    NodeScene& s = nodeScene();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                static_cast<std::size_t>(state.range(0)));
    vorlanhost::run("setAttr dbgShape.debugMode " + std::to_string(mode));
    vorlanhost::run(std::string("setAttr dbgShape.xray ") + (xray ? "1" : "0"));
    MFnMesh bodyFn(s.body);
    MFnMesh scalesFn(s.scales);
    // The scene evaluated and drawn once before, so that only the locator's refresh is timed; the
    // body in the pose the first iteration leaves.
    if (change == Change::Body) bodyFn.setPoints(s.rest);
    scalesFn.numVertices();
    vorlanhost::ViewportCamera camera = benchCamera();
    pointsDrawn(vorlanhost::refreshViewport(camera));
    std::size_t points = 0;
    long faults = 0;
    bool flip = false;
    for (auto _ : state) {
        if (change != Change::None) {
            state.PauseTiming();
            if (change == Change::Body) {
                bodyFn.setPoints(flip ? s.rest : s.moved);
                scalesFn.numVertices();
            } else {
                camera.eye = flip ? MPoint(0.0, 0.0, 500.0) : MPoint(40.0, -30.0, 480.0);
            }
            flip = !flip;
            state.ResumeTiming();
        }
        const long before = minorFaults();
        const vorlanhost::ViewportFrame frame = vorlanhost::refreshViewport(camera);
        faults += minorFaults() - before;
        points = pointsDrawn(frame);
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

void BM_LocatorRefreshMoving(benchmark::State& state) {
    refreshLoop(state, 4, false, Change::Body);
}
BENCHMARK(BM_LocatorRefreshMoving)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LocatorRefresh(benchmark::State& state) {
    refreshLoop(state, 4, false, Change::None);
}
BENCHMARK(BM_LocatorRefresh)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LocatorRefreshXrayCamera(benchmark::State& state) {
    refreshLoop(state, 4, true, Change::Camera);
}
BENCHMARK(BM_LocatorRefreshXrayCamera)
    ->ArgName("threads")
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LocatorRefreshRadius(benchmark::State& state) {
    refreshLoop(state, 1, false, Change::None);
}
BENCHMARK(BM_LocatorRefreshRadius)->ArgName("threads")->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    return vorlan::bench::runBenchmarks(argc, argv);
}
