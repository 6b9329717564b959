// The island fit beside Eigen's umeyama (fixed 3x16, no scaling) on the same point pairs, the
// fit of all islands on 1 and 2 threads, and the solver with spacing only.
#include <benchmark/benchmark.h>

#include <tbb/global_control.h>
#include <Eigen/Geometry>
#include <vector>

#include "BenchMain.h"
#include "BenchScene.h"
#include "core/fit/IslandFit.h"
#include "core/solve/Solver.h"

namespace vorlan::bench {
namespace {

// Times rigid island fits one at a time, in bulk and through the spacing solver, on generated grid
// scenes with 16 samples per island. Scenes, point pairs and poses are prepared before the timed
// loops, so those loops hold only the fit or solve calls. Each benchmark ends by passing its work
// per iteration to one helper, which makes results from scenes of different sizes comparable as
// time per item.
constexpr int kSmallIslands = 1024;
constexpr int kSamples = 16;
constexpr int kLargeIslands = 100000;

// Built on the first call and kept for the whole run. Callers fetch it before their loop, so the
// build is never timed.
const BenchScene& smallScene() {
    static const BenchScene scene = makeGridScene(kSmallIslands, kSamples, 0);
    return scene;
}

const BenchScene& largeScene() {
    static const BenchScene scene = makeGridScene(kLargeIslands, kSamples, 0);
    return scene;
}

void perItem(benchmark::State& state, double itemsPerIteration, const char* name) {
    // The flags multiply the value by the iteration count, divide by elapsed time and invert the
    // result, giving seconds per item. With 1024 items and 2 ms per iteration, that is 512000
    // items per second, shown as about 1.95 us.
    state.counters[name] = benchmark::Counter(
        itemsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FitIsland(benchmark::State& state) {
    const BenchScene& scene = smallScene();
    const double stability = static_cast<double>(state.range(0));
    for (auto _ : state) {
        for (const BindIsland& island : scene.bind.islands) {
            IslandPose pose;
            benchmark::DoNotOptimize(fitIsland(island, scene.movedBody, stability, pose));
            benchmark::DoNotOptimize(pose);
        }
    }
    perItem(state, kSmallIslands, "time_per_island");
}
BENCHMARK(BM_FitIsland)->ArgName("stability")->Arg(0)->Arg(1);

void BM_EigenUmeyama16(benchmark::State& state) {
    const BenchScene& scene = smallScene();
    using Points = Eigen::Matrix<double, 3, kSamples>;
    std::vector<Points, Eigen::aligned_allocator<Points>> src(kSmallIslands), dst(kSmallIslands);
    for (int i = 0; i < kSmallIslands; ++i)
        for (int s = 0; s < kSamples; ++s) {
            const DriverSample& sample =
                scene.bind.islands[static_cast<std::size_t>(i)].samples[static_cast<std::size_t>(s)];
            Vec3 c;
            // A sample's target is the barycentric blend of its three moved body vertices. Doing
            // this ahead of the loop leaves the blending out of the time reported for Eigen.
            for (int k = 0; k < 3; ++k)
                c += scene.movedBody[static_cast<std::size_t>(sample.vertexIds[k])].asVector() *
                     sample.barycentric[k];
            src[static_cast<std::size_t>(i)].col(s) << sample.restPoint.x, sample.restPoint.y,
                sample.restPoint.z;
            dst[static_cast<std::size_t>(i)].col(s) << c.x, c.y, c.z;
        }
    for (auto _ : state) {
        for (int i = 0; i < kSmallIslands; ++i) {
            // Column s of src pairs with column s of dst; false restricts the result to rotation
            // and translation.
            Eigen::Matrix4d t =
                Eigen::umeyama(src[static_cast<std::size_t>(i)], dst[static_cast<std::size_t>(i)], false);
            benchmark::DoNotOptimize(t);
        }
    }
    perItem(state, kSmallIslands, "time_per_island");
}
BENCHMARK(BM_EigenUmeyama16);

void BM_FitAllIslands(benchmark::State& state) {
    const BenchScene& scene = largeScene();
    // The limit holds while this object lives, so it must stay in scope across the loop.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(fitAllIslands(scene.bind, scene.movedBody, 1.0));
    perItem(state, kLargeIslands, "time_per_island");
}
BENCHMARK(BM_FitAllIslands)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SolveSpacing(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count;
    // statics keep the scene and its fits from being rebuilt on each call.
    static BenchScene scene = makeGridScene(kLargeIslands, kSamples, 0);
    static const std::vector<IslandPose> poses = fitAllIslands(scene.bind, scene.movedBody, 1.0);
    SolveSettings settings;
    settings.relaxation = 0.5;
    settings.relaxationIterations = 4;
    const std::vector<double> none;
    for (auto _ : state)
        benchmark::DoNotOptimize(solveIslands(scene.bind, poses, settings, none, none, none));
    // One item is one edge in one relaxation pass: 300000 edges at 4 passes count as 1200000
    // items.
    perItem(state, static_cast<double>(scene.bind.spacingEdges.size()) * settings.relaxationIterations,
            "time_per_pair_iteration");
    state.counters["pairs"] = static_cast<double>(scene.bind.spacingEdges.size());
}
BENCHMARK(BM_SolveSpacing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    return vorlan::bench::runBenchmarks(argc, argv);
}
