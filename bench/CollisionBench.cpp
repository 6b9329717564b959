// The collision solve on two synthetic creatures of 10k plates (24-vertex, 12-sided prisms) on a
// tube bound at a bend of 1.2 rad, as the bind command would bind them, evaluated with the tube
// bent to 1.25 and 1.255 rad; ConvexHull shapes, 16 iterations:
//   * tiled (creature:0): plates on staggered rows like scales, neighbours overlapping a little
//     at rest (about 3 collision edges per island);
//   * heaped (creature:1): plates dropped at random and larger, so that many overlap deeply at
//     rest and many pairs collide (about 3.5 edges per island).
// The counters give the pairs pushed and left unresolved in the first frame. Three situations,
// each on 1 and 2 threads:
//   * first: a fresh bind (no cache): rest shapes, bind references, current shapes, everything;
//   * repeat: the same inputs again (the preparation is reused whole);
//   * nextFrame: the body moved a little since the last solve (warm-started separating axes);
// beside the reference every evaluation pays anyway: fitting all islands.
//
//   build/bench/bench_Collision --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchMain.h"
#include "core/bind/BindBuilder.h"
#include "core/fit/IslandFit.h"
#include "core/solve/Solver.h"
#include "core/solve/collision/ContactCache.h"
#include "support/SyntheticCreature.h"

namespace vorlan::bench {
namespace {

constexpr int kIslands = 10000;

struct Creature {
    BindData bind;
    std::vector<Point> bodies[2];  // the body now and a little later
    std::vector<IslandPose> poses[2];
    SolveSettings settings;
    SolveDiagnostics diagnostics;  // of the first frame, for the counters
};

std::unique_ptr<Creature> makeCreature(bool heaped) {
    auto made = std::make_unique<Creature>();
    testing::Tube tube;
    tube.rings = 120;
    tube.around = 96;
    testing::Plates plates;
    plates.count = kIslands;
    plates.tiled = !heaped;
    // The side of the square each plate would have if they covered the tube evenly.
    const double cell = std::sqrt(2.0 * 3.14159 * 12.0 / kIslands);
    plates.radius = (heaped ? 0.6 : 0.42) * cell;
    plates.thickness = 0.1 * plates.radius;
    plates.lift = 0.05 * plates.radius;
    made->bind = buildBindRecord(testing::makePlates(tube, plates), testing::makeTubeBody(tube), {}, {}).bind;
    for (int k = 0; k < 2; ++k) {
        testing::Tube moved = tube;
        moved.bend = 1.25 + 0.005 * k;
        made->bodies[k] = testing::makeTubeBody(moved).points;
        made->poses[k] = fitAllIslands(made->bind, made->bodies[k], 1.0);
    }
    made->settings.collisionScale = 1.0;
    made->settings.collisionMode = CollisionMode::ConvexHull;
    made->settings.collisionIterations = 16;
    BindData copy = made->bind;
    solveIslands(copy, made->poses[0], made->settings, {}, {}, {}, &made->diagnostics);
    return made;
}

const Creature& creature(const benchmark::State& state) {
    static const std::unique_ptr<Creature> tiled = makeCreature(false);
    static const std::unique_ptr<Creature> heaped = makeCreature(true);
    return state.range(0) == 0 ? *tiled : *heaped;
}

std::size_t threadsOf(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(1));
}

void describe(benchmark::State& state, const Creature& c) {
    state.counters["islands"] = static_cast<double>(c.bind.islands.size());
    state.counters["collisionEdges"] = static_cast<double>(c.bind.collisionEdges.size());
    state.counters["pushedPairs"] = static_cast<double>(c.diagnostics.contactPairs.size());
    state.counters["unresolved"] = static_cast<double>(c.diagnostics.unresolvedContacts.size());
}

std::vector<Vec3> solve(BindData& bind, const Creature& c, int frame) {
    return solveIslands(bind, c.poses[frame], c.settings, {}, {}, {});
}

void BM_FirstEvaluation(benchmark::State& state) {
    const Creature& c = creature(state);
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, threadsOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        BindData bind = c.bind;
        bind.contactCache.reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(solve(bind, c, 0));
        state.PauseTiming();
        bind = BindData{};  // freeing the cache is not part of the evaluation
        state.ResumeTiming();
    }
    describe(state, c);
}

void BM_RepeatedEvaluation(benchmark::State& state) {
    const Creature& c = creature(state);
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, threadsOf(state));
    BindData bind = c.bind;
    solve(bind, c, 0);
    for (auto _ : state) benchmark::DoNotOptimize(solve(bind, c, 0));
    describe(state, c);
}

void BM_NextFrame(benchmark::State& state) {
    const Creature& c = creature(state);
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, threadsOf(state));
    BindData bind = c.bind;
    solve(bind, c, 0);
    int frame = 0;
    for (auto _ : state) {
        frame = 1 - frame;
        benchmark::DoNotOptimize(solve(bind, c, frame));
    }
    describe(state, c);
}

// The reference: the fit of every island, which every evaluation runs before the solver.
void BM_FitAllIslands(benchmark::State& state) {
    const Creature& c = creature(state);
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism, threadsOf(state));
    for (auto _ : state) benchmark::DoNotOptimize(fitAllIslands(c.bind, c.bodies[1], 1.0));
    describe(state, c);
}

#define VORLAN_COLLISION_BENCH(name)        \
    BENCHMARK(name)                         \
        ->ArgNames({"creature", "threads"}) \
        ->ArgsProduct({{0, 1}, {1, 2}})     \
        ->Unit(benchmark::kMillisecond)     \
        ->UseRealTime()
VORLAN_COLLISION_BENCH(BM_FitAllIslands);
VORLAN_COLLISION_BENCH(BM_FirstEvaluation);
VORLAN_COLLISION_BENCH(BM_RepeatedEvaluation);
VORLAN_COLLISION_BENCH(BM_NextFrame);

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    return vorlan::bench::runBenchmarks(argc, argv);
}
