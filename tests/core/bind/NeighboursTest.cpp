#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>

#include "core/bind/Islands.h"
#include "core/bind/Neighbours.h"
#include "support/PeakMemory.h"
#include "support/PlainNeighbourScan.h"

namespace vorlan {
namespace {

BindIsland islandAt(double x, double y, double z) {
    BindIsland island;
    island.center = {x, y, z};
    island.footprintCenter = island.center;
    return island;
}

std::vector<BindIsland> islandsAt(const std::vector<Point>& centers) {
    std::vector<BindIsland> out;
    for (const Point& c : centers) out.push_back(islandAt(c.x, c.y, c.z));
    return out;
}

struct EdgeRow {
    int a, b;
    double distance;
};

void expectEdges(const std::vector<NeighborEdge>& got, const std::vector<EdgeRow>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t e = 0; e < got.size(); ++e) {
        EXPECT_EQ(got[e].a, expected[e].a);
        EXPECT_EQ(got[e].b, expected[e].b);
        EXPECT_DOUBLE_EQ(got[e].restDistance, expected[e].distance);
    }
}

void expectSame(const std::vector<NeighborEdge>& got, const std::vector<NeighborEdge>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t e = 0; e < got.size(); ++e) {
        ASSERT_EQ(got[e].a, expected[e].a) << "edge " << e;
        ASSERT_EQ(got[e].b, expected[e].b) << "edge " << e;
        EXPECT_EQ(got[e].restDistance, expected[e].restDistance);
        EXPECT_EQ(got[e].restAxisDistance, expected[e].restAxisDistance);
    }
}

// A strip of `count` unit quads along x, with its driver surface.
DriverSurface strip(int count) {
    MeshSnapshot m;
    for (int i = 0; i <= count; ++i) {
        m.points.emplace_back(i, 0, 0);
        m.points.emplace_back(i, 1, 0);
    }
    for (int i = 0; i < count; ++i) {
        m.polygonVertexCounts.push_back(4);
        m.polygonVertexIds.insert(m.polygonVertexIds.end(), {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    }
    return buildDriverSurface(m, polygonStarts(m));
}

TEST(Neighbours, SmallCases) {
    const DriverSurface none;
    const DriverSurface quads = strip(5);
    struct Row {
        const char* name;
        std::vector<Point> centers;
        int k;
        double radius;
        RegionMode mode;
        int rings;
        std::vector<std::int32_t> anchors;
        std::vector<EdgeRow> expected;
    } rows[] = {
        {"two islands", {{0, 0, 0}, {0, 2, 0}}, 6, 0.0, RegionMode::Global, 0, {}, {{0, 1, 2.0}}},
        // 0 lists 1, 1 lists 0, 2 lists 1: the edges in the order first listed.
        {"three on a line, count 1",
         {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
         1,
         0.0,
         RegionMode::Global,
         0,
         {},
         {{0, 1, 1.0}, {1, 2, 2.0}}},
        {"not sorted by distance",
         {{10, 0, 0}, {0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
         3,
         0.0,
         RegionMode::Global,
         0,
         {},
         {{0, 1, 10.0}, {0, 2, 9.0}, {0, 3, 7.0}, {1, 2, 1.0}, {1, 3, 3.0}, {2, 3, 2.0}}},
        {"radius below every distance",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         6,
         0.5,
         RegionMode::Global,
         0,
         {},
         {}},
        {"radius is inclusive",
         {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
         6,
         1.0,
         RegionMode::Global,
         0,
         {},
         {{0, 1, 1.0}}},
        {"same centers never pair",
         {{1, 1, 1}, {1, 1, 1}, {1, 1, 1 + 1e-6}},
         6,
         0.0,
         RegionMode::Global,
         0,
         {},
         {}},
        {"single island", {{0, 0, 0}}, 6, 0.0, RegionMode::Global, 0, {}, {}},
        // Equal distances with a full list: the lower id stays.
        {"ties keep the lower id",
         {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
         1,
         0.0,
         RegionMode::Global,
         0,
         {},
         {{0, 1, 1.0}, {2, 0, 1.0}, {3, 0, 1.0}}},
        // Rings 0: only islands anchored on the very same polygon.
        {"patch rings 0",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         6,
         0.0,
         RegionMode::Patch,
         0,
         {0, 1, 0, 1},
         {{0, 2, 2.0}, {1, 3, 2.0}}},
        {"patch rings 1",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         6,
         0.0,
         RegionMode::Patch,
         1,
         {0, 1, 2, 4},
         {{0, 1, 1.0}, {1, 2, 1.0}}},
        {"patch, unanchored islands join nobody",
         {{0, 0, 0}, {1, 0, 0}},
         6,
         0.0,
         RegionMode::Patch,
         3,
         {0, -1},
         {}},
        {"patch without one anchor per island is global",
         {{0, 0, 0}, {1, 0, 0}},
         6,
         0.0,
         RegionMode::Patch,
         0,
         {0},
         {{0, 1, 1.0}}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Edges (a, b) with a > b in the rows are written as listed; the result has a < b.
        for (EdgeRow& e : row.expected) {
            if (e.a > e.b) std::swap(e.a, e.b);
        }
        const DriverSurface& surface = row.mode == RegionMode::Patch ? quads : none;
        expectEdges(neighbourEdges(islandsAt(row.centers), row.k, row.radius, row.mode, row.rings, surface,
                                   row.anchors),
                    row.expected);
    }
}

TEST(Neighbours, RestAxisDistance) {
    // Two capsules side by side, parallel, 2 apart; a disc next to the end of a capsule.
    std::vector<BindIsland> islands = islandsAt({{0, 0, 0}, {0, 2, 0}, {7, 1, 0}});
    for (int i : {0, 1}) islands[i].footprintHalfLength = 3.0;
    const std::vector<NeighborEdge> edges = neighbourEdges(islands, 6, 0.0, RegionMode::Global, 0, {}, {});
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_DOUBLE_EQ(edges[0].restAxisDistance, 2.0);                   // (0, 1)
    EXPECT_DOUBLE_EQ(edges[1].restAxisDistance, std::hypot(4.0, 1.0));  // (0, 2): disc to the end (3, 0)
    EXPECT_DOUBLE_EQ(edges[2].restAxisDistance, std::hypot(4.0, 1.0));  // (1, 2)
}

TEST(Neighbours, DriverPatchMask) {
    const DriverSurface quads = strip(5);
    EXPECT_EQ(driverPatchMask(quads, 2, 0), (std::vector<char>{0, 0, 1, 0, 0}));
    EXPECT_EQ(driverPatchMask(quads, 2, 1), (std::vector<char>{0, 1, 1, 1, 0}));
    EXPECT_EQ(driverPatchMask(quads, 0, 9), (std::vector<char>{1, 1, 1, 1, 1}));
    EXPECT_EQ(driverPatchMask(quads, 5, 1), (std::vector<char>{0, 0, 0, 0, 0}));
    EXPECT_EQ(driverPatchMask(quads, -1, 1), (std::vector<char>{0, 0, 0, 0, 0}));
}

// The indexed search against the plain scan on layouts that stress it: scattered ids, ids in
// raster order on a lattice (many equal distances), the same lattice with shuffled ids (equal
// distances met in random order), a line in both directions, coincident centers, a radius, and
// patch mode. Some trials hold a few thousand islands, so that late id ranges are large.
TEST(Neighbours, SameEdgesAsThePlainScan) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const DriverSurface quads = strip(40);
    enum Layout { Scattered, Lattice, Line, ReversedLine, Clumps, ShuffledLattice, Layouts };
    for (int trial = 0; trial < 72; ++trial) {
        const Layout layout = static_cast<Layout>(trial % Layouts);
        const int n = trial % 7 == 3 ? 3000 : 50 + static_cast<int>(unit(rng) * 700);
        std::vector<Point> centers;
        for (int i = 0; i < n; ++i) {
            switch (layout) {
                case Scattered:
                    centers.emplace_back(unit(rng), unit(rng), 0.1 * unit(rng));
                    break;
                case Lattice:
                case ShuffledLattice:
                    centers.emplace_back(i % 23, (i / 23) % 17, i / (23 * 17));
                    break;
                case Line:
                    centers.emplace_back(i, 0, 0);
                    break;
                case ReversedLine:
                    centers.emplace_back(n - i, 0.001 * (i % 3), 0);
                    break;
                case Clumps:
                    centers.emplace_back(std::floor(unit(rng) * 8), std::floor(unit(rng) * 8), 0);
                    break;
                case Layouts:
                    break;
            }
        }
        if (layout == ShuffledLattice) std::shuffle(centers.begin(), centers.end(), rng);
        std::vector<BindIsland> islands = islandsAt(centers);
        for (BindIsland& island : islands) {
            island.footprintHalfLength = unit(rng);
            island.footprintAxis = Vec3(unit(rng) - 0.5, unit(rng) - 0.5, 0.1).normalized();
        }
        const int k = std::vector<int>{1, 2, 3, 6, 20}[trial % 4 + (trial % 7 == 0)];
        const double radius = trial % 3 == 0 ? 0.0 : (layout == Scattered ? 0.08 : 2.5);
        const RegionMode mode = trial % 7 == 5 ? RegionMode::Patch : RegionMode::Global;
        std::vector<std::int32_t> anchors;
        if (mode == RegionMode::Patch) {
            for (int i = 0; i < n; ++i) anchors.push_back(static_cast<std::int32_t>(unit(rng) * 42) - 1);
        }
        const int rings = trial % 4;
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " layout " << layout << " n " << n << " k "
                                          << k << " radius " << radius << " mode " << static_cast<int>(mode));
        expectSame(neighbourEdges(islands, k, radius, mode, rings, quads, anchors),
                   testing::plainNeighbourScan(islands, k, radius, mode, rings, quads, anchors));
    }
}

// Pieces numbered row by row as they were laid out, the case where every earlier row comes
// nearer than the one before and changes the lists many times: rows around a tube (distances
// nearly tied between the two sides of a row), a staggered tube, and a flat grid (exact ties
// everywhere). Also the serial run against the parallel one.
TEST(Neighbours, RowOrderedLayoutsGiveThePlainScansEdges) {
    struct Row {
        const char* name;
        int rows, columns;
        bool tube, staggered;
        int k;
        double radius;
    } rows[] = {
        {"tube rows", 40, 50, true, false, 6, 0.0},
        {"staggered tube rows", 30, 70, true, true, 6, 0.0},
        {"staggered tube rows, count 1", 30, 70, true, true, 1, 0.0},
        {"staggered tube rows, count 12", 20, 60, true, true, 12, 0.0},
        {"tube rows with a radius", 40, 50, true, false, 6, 0.2},
        {"flat grid rows, exact ties", 45, 45, false, false, 6, 0.0},
        {"flat grid rows, radius on the ties", 45, 45, false, false, 8, std::sqrt(2.0)},
    };
    const double twoPi = 6.283185307179586;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Point> centers;
        for (int r = 0; r < row.rows; ++r) {
            for (int c = 0; c < row.columns; ++c) {
                if (!row.tube) {
                    centers.emplace_back(c, r, 0);
                    continue;
                }
                const double a = twoPi * (c + (row.staggered && r % 2 ? 0.5 : 0.0)) / row.columns;
                centers.emplace_back(0.05 * r, std::cos(a), std::sin(a));
            }
        }
        const std::vector<BindIsland> islands = islandsAt(centers);
        const std::vector<NeighborEdge> expected =
            testing::plainNeighbourScan(islands, row.k, row.radius, RegionMode::Global, 0, {}, {});
        expectSame(neighbourEdges(islands, row.k, row.radius, RegionMode::Global, 0, {}, {}), expected);
        expectSame(
            neighbourEdges(islands, row.k, row.radius, RegionMode::Global, 0, {}, {}, Execution::Serial),
            expected);
    }
}

// A count far above what the radius lets through: the lists cost what they hold, not islands
// times the count. 3000 islands on a grid 55 wide (as the probe lays them out) with radius 1.5
// pair every island with its eight surrounding ones. Measured in a process of its own.
TEST(Neighbours, MemoryFollowsTheEdgesFound) {
    const int n = 3000, side = 55;
    std::size_t pairs = 0;
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            const int dx = a % side - b % side, dy = a / side - b / side;
            if (dx * dx + dy * dy <= 2) ++pairs;
        }
    }
    const testing::ProbeRun run = testing::runPeakMemoryProbe("neighbours 3000 3000 1.5");
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.result, std::to_string(pairs) + " edges");
    // Lists sized by the count (3000 * 2999 slots) made this 180 MB.
    if (testing::kPeakMemoryIsOurs) {
        EXPECT_LT(run.peakBytes, 32u << 20) << "peak " << (run.peakBytes >> 20) << " MiB";
    }
}

}  // namespace
}  // namespace vorlan
