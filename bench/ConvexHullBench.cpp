// The collision hull builder on the 24-point islands of a synthetic creature, beside Qhull
// (reentrant C API, option Qt) in the same run. Before timing, every island's hull vertex set is
// checked against Qhull's; a mismatch fails the benchmark.
//
//   build/bench/bench_ConvexHull
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include "core/bind/ConvexHull.h"
#include "core/bind/Islands.h"
#include "support/SyntheticCreature.h"

namespace {

using namespace vorlan;

// Builds one plate mesh, splits it into islands, and copies each island's points out through its
// vertex ids, so every inner vector stands alone and the mesh can go when this returns.
std::vector<std::vector<Point>> islandPoints() {
    testing::Tube tube;
    testing::Plates plates;
    plates.count = 5000;
    plates.thickness = 0.03;
    const MeshSnapshot scales = testing::makePlates(tube, plates);
    const IslandPartition part = extractIslands(scales, polygonStarts(scales));
    std::vector<std::vector<Point>> out;
    for (const auto& ids : part.islandVertices) {
        out.emplace_back();
        for (std::int32_t v : ids) out.back().push_back(scales.points[v]);
    }
    return out;
}

const std::vector<std::vector<Point>>& islands() {
    // Built on the first call and kept, so the check and both benchmarks work on the same points.
    static const std::vector<std::vector<Point>> data = islandPoints();
    return data;
}

using VertexSet = std::set<std::tuple<double, double, double>>;

// Qhull's hull of one island; returns its vertex set.
VertexSet qhullVertices(const std::vector<Point>& points, std::vector<coordT>& coords) {
    // Clearing keeps the capacity, so a caller that passes the same buffer for every island avoids
    // most allocations.
    coords.clear();
    // Qhull reads one flat array, so point 2 sits at coords[6] to coords[8]; the ids read back
    // below index `points` in the same order.
    for (const Point& p : points) coords.insert(coords.end(), {p.x, p.y, p.z});
    qhT context;
    qhT* qh = &context;
    qh_zero(qh, stderr);
    char options[] = "qhull Qt";
    VertexSet out;
    // False tells Qhull that it does not own the coordinates; they stay with the vector, which
    // must not change until the hull is freed.
    const int status =
        qh_new_qhull(qh, 3, static_cast<int>(points.size()), coords.data(), False, options, nullptr, stderr);
    // A failed run leaves the set empty, which the comparison then sees as a mismatch for any hull
    // with points.
    if (status == 0) {
        vertexT* vertex;
        // The macro expects variables named `qh` and `vertex` in scope.
        FORALLvertices {
            const int id = qh_pointid(qh, vertex->point);
            out.insert({points[id].x, points[id].y, points[id].z});
        }
    }
    // Runs after a failure too. This call releases the long memory blocks, and qh_memfreeshort
    // then releases the short ones.
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    return out;
}

bool agreeWithQhull() {
    std::vector<coordT> coords;
    for (const auto& island : islands()) {
        const CollisionHull hull = buildCollisionHull(island);
        VertexSet ours;
        for (const Point& p : hull.points) ours.insert({p.x, p.y, p.z});
        // Coordinates are compared exactly, with no tolerance; the sets make vertex order and
        // repeated points irrelevant.
        if (ours != qhullVertices(island, coords)) return false;
    }
    return true;
}

void BM_CollisionHull(benchmark::State& state) {
    // After SkipWithError the loop below runs no iterations, so no time is reported for wrong
    // hulls.
    if (!agreeWithQhull()) state.SkipWithError("hull vertex sets differ from Qhull");
    for (auto _ : state) {
        std::size_t triangles = 0;
        for (const auto& island : islands()) triangles += buildCollisionHull(island).triangles.size();
        benchmark::DoNotOptimize(triangles);
    }
    // An item is one island, so the rate reads as hulls per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(islands().size()));
}

void BM_Qhull(benchmark::State& state) {
    std::vector<coordT> coords;
    for (auto _ : state) {
        std::size_t vertices = 0;
        // The time covers copying the coordinates, Qhull's setup and release, and filling the set.
        for (const auto& island : islands()) vertices += qhullVertices(island, coords).size();
        benchmark::DoNotOptimize(vertices);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(islands().size()));
}

}  // namespace

BENCHMARK(BM_CollisionHull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Qhull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
