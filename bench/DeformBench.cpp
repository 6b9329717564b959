// The vertex pass beside its floor (a plain loop applying one 4x4 matrix per vertex, by island,
// with a weight, from the same arrays) and beside a memcpy of the same point bytes; and a whole
// evaluation without the solver (fits, rotation blend, vertex pass).
#include <benchmark/benchmark.h>

#include <tbb/global_control.h>
#include <cstring>
#include <vector>

#include "BenchMain.h"
#include "BenchScene.h"
#include "core/deform/DeformPipeline.h"

namespace vorlan::bench {
namespace {

constexpr int kIslands = 60000;

void perItem(benchmark::State& state, double itemsPerIteration, const char* name) {
    state.counters[name] = benchmark::Counter(
        itemsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One million vertices in 60k islands, with the island matrices of one evaluation.
struct VertexScene {
    BenchScene scene = makeGridScene(kIslands, 16, 17);
    DeformSettings settings;
    VertexPassContext context;
    std::vector<double> weights;

    VertexScene() {
        settings.rotationStrength = 0.8;
        const DeformFlags flags = deformFlags(settings, scene.bind);
        const IslandTransforms t =
            prepareIslandTransforms(scene.bind, scene.movedBody, settings, flags, nullptr);
        context = makeVertexPassContext(scene.bind, t, settings, flags, Matrix4::identity());
        weights.resize(scene.drivenPoints.size());
        for (std::size_t i = 0; i < weights.size(); ++i)
            weights[i] = 0.5 + 0.5 * static_cast<double>(i % 3) / 2.0;
    }
};

VertexScene& vertexScene() {
    static VertexScene scene;
    return scene;
}

void BM_VertexPass(benchmark::State& state) {
    VertexScene& v = vertexScene();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                static_cast<std::size_t>(state.range(0)));
    std::vector<Point> points = v.scene.drivenPoints;
    VertexArrays arrays;
    arrays.points = points.data();
    arrays.weights = v.weights.data();
    arrays.count = points.size();
    for (auto _ : state) {
        runVertexPass(v.context, arrays);
        benchmark::DoNotOptimize(points.data());
    }
    perItem(state, static_cast<double>(points.size()), "time_per_vertex");
}
BENCHMARK(BM_VertexPass)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();

// The floor: one matrix per vertex by island id, with a weight, nothing else.
void BM_FloorLoop(benchmark::State& state) {
    VertexScene& v = vertexScene();
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                static_cast<std::size_t>(state.range(0)));
    std::vector<Point> points = v.scene.drivenPoints;
    const std::int32_t* ids = v.scene.bind.scaleIds.data();
    const Matrix4* matrices = v.context.matrices.data();
    const double* weights = v.weights.data();
    Point* p = points.data();
    for (auto _ : state) {
        forEachIndex(points.size(), kVertexParallelFrom, Execution::Automatic, [&](std::size_t i) {
            const auto& c = matrices[ids[i]].m;
            const Point q = p[i];
            const double w = weights[i];
            const double x = q.x * c[0][0] + q.y * c[1][0] + q.z * c[2][0] + c[3][0];
            const double y = q.x * c[0][1] + q.y * c[1][1] + q.z * c[2][1] + c[3][1];
            const double z = q.x * c[0][2] + q.y * c[1][2] + q.z * c[2][2] + c[3][2];
            p[i] = Point{q.x + (x - q.x) * w, q.y + (y - q.y) * w, q.z + (z - q.z) * w, q.w};
        });
        benchmark::DoNotOptimize(points.data());
    }
    perItem(state, static_cast<double>(points.size()), "time_per_vertex");
}
BENCHMARK(BM_FloorLoop)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();

void BM_MemcpyPoints(benchmark::State& state) {
    VertexScene& v = vertexScene();
    std::vector<Point> from = v.scene.drivenPoints, to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(Point));
        benchmark::DoNotOptimize(to.data());
    }
    perItem(state, static_cast<double>(from.size()), "time_per_vertex");
}
BENCHMARK(BM_MemcpyPoints)->UseRealTime();

// A whole evaluation without the solver at the deformer's default settings: 60k islands of 24
// vertices, 16 samples each.
void BM_Evaluation(benchmark::State& state) {
    static BenchScene scene = makeGridScene(kIslands, 16, 24);
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                static_cast<std::size_t>(state.range(0)));
    const DeformSettings settings;  // the attribute defaults: no scaling, offset, blend or solver
    std::vector<Point> points = scene.drivenPoints;
    for (auto _ : state) {
        const DeformFlags flags = deformFlags(settings, scene.bind);
        const IslandTransforms t =
            prepareIslandTransforms(scene.bind, scene.movedBody, settings, flags, nullptr);
        const VertexPassContext context =
            makeVertexPassContext(scene.bind, t, settings, flags, Matrix4::identity());
        VertexArrays arrays;
        arrays.points = points.data();
        arrays.count = points.size();
        runVertexPass(context, arrays);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["evaluations_per_second"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Evaluation)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    return vorlan::bench::runBenchmarks(argc, argv);
}
