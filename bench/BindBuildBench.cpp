// Binding a synthetic creature: 24-vertex plates (12-sided prisms) scattered over a bent tube
// body of 100k triangles, 20k and 100k islands. Each stage of the build runs on its own so the
// figures say where the time goes (sampling, hulls, footprints, edges, text), then the whole
// build. References side by side: the plain quadratic neighbour scan and the plain triangle scan
// for the closest point, which the indexed versions must reproduce exactly.
//
// The edge stage is also timed on 12.5k to 100k islands to show its growth, and on plates
// numbered in rows (coherent ids) beside the scattered numbering of the creature.
//
//   build/bench/bench_BindBuild --benchmark_min_time=1x
#include <benchmark/benchmark.h>

#include <limits>
#include <map>
#include <memory>

#include "core/bind/BindBuilder.h"
#include "core/bind/BodyTriangleIndex.h"
#include "core/bind/ConvexHull.h"
#include "core/bind/DriverSampling.h"
#include "core/bind/Islands.h"
#include "core/bind/Neighbours.h"
#include "core/record/BindText.h"
#include "support/SyntheticCreature.h"

namespace {

using namespace vorlan;

struct Creature {
    MeshSnapshot body, scales;
    std::vector<std::size_t> bodyStarts, scalesStarts;
    IslandPartition partition;
    DriverSurface surface;
    std::unique_ptr<BodyTriangleIndex> index;
    BindData bind;                    // built once, for the edge and text stages
    std::vector<Matrix4> restFrames;  // per island, from its first sample, for the footprint stage
};

// 250 rings x 200 around = 50k quads = 100k triangles.
const Creature& creature(int islands) {
    static std::map<int, std::unique_ptr<Creature>> cache;
    auto& slot = cache[islands];
    if (slot) return *slot;
    slot = std::make_unique<Creature>();
    Creature& c = *slot;
    testing::Tube tube;
    tube.rings = 250;
    tube.around = 200;
    c.body = testing::makeTubeBody(tube);
    testing::Plates plates;
    plates.count = islands;
    // Plates about as wide as their spacing, so that some overlap their neighbours.
    plates.radius = 0.6 * std::sqrt(2.0 * 3.14159 * 12.0 / islands);
    plates.thickness = 0.1 * plates.radius;
    plates.lift = 0.05 * plates.radius;
    c.scales = testing::makePlates(tube, plates);
    c.bodyStarts = polygonStarts(c.body);
    c.scalesStarts = polygonStarts(c.scales);
    c.partition = extractIslands(c.scales, c.scalesStarts);
    c.surface = buildDriverSurface(c.body, c.bodyStarts);
    c.index = std::make_unique<BodyTriangleIndex>(c.surface, c.body.points);
    c.bind = buildBindRecord(c.scales, c.body, {}, {}).bind;
    for (const BindIsland& island : c.bind.islands)
        c.restFrames.push_back(island.samples.empty() ? Matrix4::identity()
                                                      : restFrame(island.samples.front(), c.body.points));
    return c;
}

void BM_Sampling(benchmark::State& state) {
    const Creature& c = creature(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t samples = 0;
        for (const auto& vertices : c.partition.islandVertices) {
            const auto ids = chooseSampleVertices(vertices, c.scales.points, 16);
            // As the builder samples without a host query: the index answers directly.
            samples += sampleIsland(ids, c.scales.points, c.body.points, c.surface, RegionMode::Global, {},
                                    {}, c.index.get())
                           .samples.size();
        }
        benchmark::DoNotOptimize(samples);
    }
    state.counters["islands"] = static_cast<double>(state.range(0));
}

void BM_Hulls(benchmark::State& state) {
    const Creature& c = creature(static_cast<int>(state.range(0)));
    std::vector<Point> points;
    for (auto _ : state) {
        std::size_t built = 0;
        for (const auto& vertices : c.partition.islandVertices) {
            points.clear();
            for (std::int32_t v : vertices) points.push_back(c.scales.points[v]);
            built += buildCollisionHull(points).built;
        }
        benchmark::DoNotOptimize(built);
    }
}

void BM_Footprints(benchmark::State& state) {
    const Creature& c = creature(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t i = 0; i < c.partition.islandVertices.size(); ++i) {
            BindIsland island;
            const Matrix4& frame = c.restFrames[i];
            const CenterAndRadius cr = islandCenterAndRadius(c.partition.islandVertices[i], c.scales.points);
            island.center = cr.center;
            island.radius = cr.radius;
            const Vec3 n =
                islandFaceNormal(c.partition.islandPolygons[i], c.scales, c.scalesStarts, frame.row(2));
            computeFootprint(c.partition.islandVertices[i], c.scales.points, n, frame, island);
            sum += island.footprintRadius;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Edges(benchmark::State& state) {
    const Creature& c = creature(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            neighbourEdges(c.bind.islands, 6, 0.0, RegionMode::Global, 0, c.surface, {}));
    }
}

// Growth of the edge stage with the island count: the first n islands of the 100k creature, a
// uniform sample of it since plates are placed at random (ids spatially scattered).
void BM_EdgesGrowth(benchmark::State& state) {
    const Creature& c = creature(100000);
    const std::vector<BindIsland> islands(c.bind.islands.begin(), c.bind.islands.begin() + state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(neighbourEdges(islands, 6, 0.0, RegionMode::Global, 0, c.surface, {}));
    }
    state.counters["islands"] = static_cast<double>(state.range(0));
}

// Plates numbered in rows as they are laid out (ids spatially coherent), each row winding four
// times around the body. Here later rows keep coming nearer, so about 1200 offers per island at
// 20k change its list (against about 60 with scattered ids): the exact replay costs about what
// the plain scan does. Only the islands' centers and footprints are measured; no full bind.
void BM_EdgesGridIds(benchmark::State& state) {
    testing::Tube tube;
    testing::Plates plates;
    plates.count = static_cast<int>(state.range(0));
    plates.radius = 0.6 * std::sqrt(2.0 * 3.14159 * 12.0 / plates.count);
    plates.scattered = false;
    const MeshSnapshot scales = testing::makePlates(tube, plates);
    const std::vector<std::size_t> starts = polygonStarts(scales);
    const IslandPartition partition = extractIslands(scales, starts);
    std::vector<BindIsland> islands(partition.islandVertices.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        islands[i].center = islandCenterAndRadius(partition.islandVertices[i], scales.points).center;
        const Vec3 n = islandFaceNormal(partition.islandPolygons[i], scales, starts, Vec3{0.0, 0.0, 1.0});
        computeFootprint(partition.islandVertices[i], scales.points, n, Matrix4::identity(), islands[i]);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(neighbourEdges(islands, 6, 0.0, RegionMode::Global, 0, {}, {}));
    }
}

// The plain scan the indexed search replays, candidate lists only (no edge merge).
void BM_EdgesPlainScan(benchmark::State& state) {
    const Creature& c = creature(static_cast<int>(state.range(0)));
    const std::size_t n = c.bind.islands.size();
    for (auto _ : state) {
        std::size_t checksum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::pair<double, std::size_t> list[6];
            std::size_t size = 0;
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i) continue;
                const double d2 = (c.bind.islands[i].center - c.bind.islands[j].center).lengthSquared();
                if (!(d2 > 1e-10)) continue;
                if (size < 6) {
                    list[size++] = {d2, j};
                    continue;
                }
                std::size_t worst = 0;
                for (std::size_t s = 1; s < 6; ++s) {
                    if (list[s].first > list[worst].first) worst = s;
                }
                if (list[worst].first > d2) list[worst] = {d2, j};
            }
            for (std::size_t s = 0; s < size; ++s) checksum += list[s].second;
        }
        benchmark::DoNotOptimize(checksum);
    }
}

void BM_Text(benchmark::State& state) {
    const Creature& c = creature(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(writeBindText(c.bind));
}

void BM_FullBind(benchmark::State& state) {
    const Creature& c = creature(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const BuildResult r = buildBind(c.scales, c.body, {}, {});
        if (!r.ok) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.text.size());
    }
}

// Closest triangle for 2000 island vertices: the index against the full scan it replaces.
void nearestQueries(benchmark::State& state, bool indexed) {
    const Creature& c = creature(20000);
    for (auto _ : state) {
        std::size_t checksum = 0;
        for (std::size_t v = 0; v < c.scales.points.size(); v += c.scales.points.size() / 2000) {
            const Point& p = c.scales.points[v];
            NearestTriangle best;
            if (indexed) {
                best = c.index->nearest(p);
            } else {
                for (std::size_t t = 0; t < c.surface.triangles.size(); ++t) {
                    considerTriangle(p, t, c.surface, c.body.points, best);
                }
            }
            checksum += best.triangle;
        }
        benchmark::DoNotOptimize(checksum);
    }
}
void BM_NearestIndexed(benchmark::State& state) {
    nearestQueries(state, true);
}
void BM_NearestPlainScan(benchmark::State& state) {
    nearestQueries(state, false);
}

}  // namespace

BENCHMARK(BM_Sampling)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hulls)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Footprints)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Edges)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgesGrowth)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgesGridIds)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EdgesPlainScan)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Text)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullBind)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_NearestIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestPlainScan)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
