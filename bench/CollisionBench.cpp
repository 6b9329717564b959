// The collision solve on three creatures, as the bind command would bind them; ConvexHull shapes,
// 16 iterations:
//   * tiled (creature:0): 10k synthetic plates (24-vertex, 12-sided prisms) on a tube bound at a
//     bend of 1.2 rad and bent to 1.25 and 1.255 rad, on staggered rows like scales, neighbours
//     overlapping a little at rest (about 3 collision edges per island);
//   * heaped (creature:1): the same tube with the plates dropped at random and larger, so that
//     many overlap deeply at rest and many pairs collide (about 3.5 edges per island);
//   * squeezed (creature:2): the demo's creature with 3000 box plates, bent and with a patch
//     squeezed by a quarter (and by 0.99 of that), a compressed patch the contacts must spread
//     out of.
// BM_DemoCapsules solves the demo creature's first frame with its plates as capsules (the node's
// default shape, near-discs that overlap their neighbours at rest), bent alone (squeeze:0: the
// plates themselves touch nothing) and squeezed (squeeze:1).
// The counters describe the first frame: the pairs pushed and left unresolved, and, measured
// from outside (support/ContactOracle.h: every pair's exact depth less its rest depth), the
// excess in all without collision and after it, the share removed, the largest excess left,
// and how many pairs the solver's report gets wrong against that measure (0 expected). Three
// situations, each on 1 and 2 threads:
//   * first: a fresh bind (no cache): rest shapes, bind references, current shapes, everything;
//   * repeat: the same inputs again (the preparation is reused whole);
//   * nextFrame: the body moved a little since the last solve (warm-started separating axes);
// beside the reference every evaluation pays anyway: fitting all islands.
//
//   build/bench/bench_Collision --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "cli/CoreCalls.h"
#include "cli/Creature.h"
#include "core/bind/BindBuilder.h"
#include "core/fit/IslandFit.h"
#include "core/record/BindText.h"
#include "core/solve/Solver.h"
#include "core/solve/collision/ContactCache.h"
#include "support/ContactOracle.h"
#include "support/SyntheticCreature.h"

namespace vorlan::bench {
namespace {

constexpr int kIslands = 10000;

struct Creature {
    BindData bind;
    std::vector<Point> bodies[2];  // the body now and a little later
    std::vector<IslandPose> poses[2];
    SolveSettings settings;
    SolveDiagnostics diagnostics;           // of the first frame, for the counters
    fixtures::ExcessSummary before, after;  // exact excess of the first frame without / with collision
    std::size_t reportMismatches = 0;
    std::size_t movedIslands = 0;  // moved by collision (more than 1e-9 of their radius)
};

// Settings and the first frame's counters. Without spacing, the offsets without collision are 0.
void setUp(Creature& c, CollisionMode mode) {
    c.settings.collisionScale = 1.0;
    c.settings.collisionMode = mode;
    c.settings.collisionIterations = 16;
    BindData copy = c.bind;
    const std::vector<Vec3> offsets = solveIslands(copy, c.poses[0], c.settings, {}, {}, {}, &c.diagnostics);
    const std::vector<Vec3> none(c.bind.islands.size());
    c.before = fixtures::summarize(fixtures::exactPairExcess(c.bind, c.poses[0], c.settings, none), 1e-6);
    const auto after = fixtures::exactPairExcess(c.bind, c.poses[0], c.settings, offsets);
    c.after = fixtures::summarize(after, 1e-6);
    c.reportMismatches = fixtures::reportMismatches(c.diagnostics.unresolvedContacts, after);
    for (std::size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i].length() > 1e-9 * c.bind.islands[i].radius) ++c.movedIslands;
}

std::unique_ptr<Creature> makeDemoCreature(double squeeze, CollisionMode mode) {
    auto made = std::make_unique<Creature>();
    cli::CreatureOptions options;
    options.plates = 3000;
    const cli::Creature creature = cli::makeCreature(options);
    const cli::BindRun bind = cli::runBind(creature.plates, creature.body, cli::BindSettings{});
    std::string error;
    if (!bind.ok || !parseBindText(bind.text, made->bind, error)) {
        std::fprintf(stderr, "the demo creature does not bind: %s%s\n", bind.error.c_str(), error.c_str());
        std::abort();
    }
    for (int k = 0; k < 2; ++k) {
        made->bodies[k] = cli::poseBody(creature, 1.0, squeeze * (1.0 - 0.01 * k));
        made->poses[k] = fitAllIslands(made->bind, made->bodies[k], 1.0);
    }
    setUp(*made, mode);
    return made;
}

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
    setUp(*made, CollisionMode::ConvexHull);
    return made;
}

const Creature& creature(const benchmark::State& state) {
    static const std::unique_ptr<Creature> tiled = makeCreature(false);
    static const std::unique_ptr<Creature> heaped = makeCreature(true);
    static const std::unique_ptr<Creature> squeezed = makeDemoCreature(1.0, CollisionMode::ConvexHull);
    return state.range(0) == 0 ? *tiled : state.range(0) == 1 ? *heaped : *squeezed;
}

const Creature& demoCapsules(const benchmark::State& state) {
    static const std::unique_ptr<Creature> bent = makeDemoCreature(0.0, CollisionMode::Capsule);
    static const std::unique_ptr<Creature> squeezed = makeDemoCreature(1.0, CollisionMode::Capsule);
    return state.range(0) == 0 ? *bent : *squeezed;
}

std::size_t threadsOf(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(1));
}

void describe(benchmark::State& state, const Creature& c) {
    state.counters["islands"] = static_cast<double>(c.bind.islands.size());
    state.counters["collisionEdges"] = static_cast<double>(c.bind.collisionEdges.size());
    state.counters["pushedPairs"] = static_cast<double>(c.diagnostics.contactPairs.size());
    state.counters["unresolved"] = static_cast<double>(c.diagnostics.unresolvedContacts.size());
    state.counters["excessWithout"] = c.before.total;
    state.counters["excessAfter"] = c.after.total;
    state.counters["removedPercent"] =
        c.before.total > 0.0 ? 100.0 * (1.0 - c.after.total / c.before.total) : 0.0;
    state.counters["maxExcessAfter"] = c.after.max;
    state.counters["reportMismatches"] = static_cast<double>(c.reportMismatches);
    state.counters["movedIslands"] = static_cast<double>(c.movedIslands);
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

void BM_DemoCapsules(benchmark::State& state) {
    const Creature& c = demoCapsules(state);
    for (auto _ : state) {
        state.PauseTiming();
        BindData bind = c.bind;
        bind.contactCache.reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(solve(bind, c, 0));
        state.PauseTiming();
        bind = BindData{};
        state.ResumeTiming();
    }
    describe(state, c);
}
BENCHMARK(BM_DemoCapsules)->ArgName("squeeze")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

#define VORLAN_COLLISION_BENCH(name)        \
    BENCHMARK(name)                         \
        ->ArgNames({"creature", "threads"}) \
        ->ArgsProduct({{0, 1, 2}, {1, 2}})  \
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
