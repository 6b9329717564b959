/*
 * Checks the steps that carry island identity through a mesh reduction. Points are scaled about
 * island centers, a vertex budget is set, island ids are written as u coordinates, and after the
 * reduction they are read back as one island per vertex. Those islands then steer the snap of the
 * reduced vertices onto source triangles, and the source map it yields (three source vertices and
 * weights per reduced vertex) carries deformer weights across. The tests feed these steps handmade
 * or seeded input separately, so none depends on another's result or order. Failure tables rebuild
 * their input for each row, because the rows edit it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/bind/DriverSampling.h"
#include "core/bind/ProxyIslands.h"
#include "core/bind/ProxyWeights.h"

namespace vorlan {
namespace {

using Ids = std::vector<std::int32_t>;

// Sets the center alone, which is what the expected scaling results depend on; the other fields
// keep their defaults.
BindIsland islandAt(const Point& center) {
    BindIsland island;
    island.center = center;
    return island;
}

TEST(ProxyIslands, ScalesEveryIslandAboutItsRestCenter) {
    const std::vector<Point> points{{1, 0, 0}, {3, 2, 0}, {10, 10, 10}, {-4, 4, 2}, {7, 7, 7}};
    // Vertex 2 has no valid island and vertex 4 is beyond the island list: both are copied.
    const Ids scaleIds{0, 0, 5, 1};
    const std::vector<BindIsland> islands{islandAt({2, 1, 0}), islandAt({-2, 2, 2})};
    struct Row {
        const char* name;
        double scale;
        std::vector<Point> expected;
    };
    // Each expected point is center + scale * (point - center). At 0.5, vertex 0 goes from (1, 0,
    // 0) about (2, 1, 0) to (1.5, 0.5, 0), and vertex 3 from (-4, 4, 2) about (-2, 2, 2) to (-3,
    // 3, 2). A scale within 1e-11 of one has to give the input points back, not points moved by
    // rounding noise.
    const Row rows[] = {
        {"one", 1.0, points},
        {"within rounding noise of one", 1.0 + 1e-11, points},
        {"half", 0.5, {{1.5, 0.5, 0}, {2.5, 1.5, 0}, {10, 10, 10}, {-3, 3, 2}, {7, 7, 7}}},
        {"double", 2.0, {{0, -1, 0}, {4, 3, 0}, {10, 10, 10}, {-6, 6, 2}, {7, 7, 7}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scaleIslandPoints(points, scaleIds, islands, row.scale), row.expected);
    }
}

TEST(ProxyIslands, VertexTargetIsThePerIslandBudgetWithoutOverflow) {
    struct Row {
        const char* name;
        std::size_t points, islands;
        std::int32_t maxVertices;
        std::int64_t expected;
    };
    // Times the 2^30 budget below, this exceeds what 64 bits hold, so the row passes only if the
    // target still comes out as the 5000 points and not as a wrapped product.
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
    // The target is islands * maxVertices, capped at the point count: 100 * 16 = 1600 stays below
    // 2400, 100 * 24 meets it exactly, and 100 * 1000 is cut back to it.
    const Row rows[] = {
        {"reduced", 2400, 100, 16, 1600},
        {"exactly the point count", 2400, 100, 24, 2400},
        {"more budget than points", 2400, 100, 1000, 2400},
        {"islands times budget overflows", 5000, huge, 1 << 30, 5000},
        {"no islands", 10, 0, 16, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(proxyVertexTarget(row.points, row.islands, row.maxVertices), row.expected);
    }
}

TEST(ProxyIslands, EncodesTheIslandOfEveryFaceVertex) {
    // Every island gets one UV, with u equal to its id and v zero, and each face corner refers to
    // the UV of its vertex's island. Vertex 2 lies in island 1 and is used by two corners, so UV
    // id 1 shows up for both of them and again for vertex 3.
    const IslandUVEncoding good = encodeIslandUVs({0, 0, 1, 1, 2}, 3, {0, 1, 2, 2, 3, 4});
    ASSERT_TRUE(good.ok);
    EXPECT_EQ(good.u, (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(good.v, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(good.uvIds, (Ids{0, 0, 1, 1, 1, 2}));

    struct Row {
        const char* name;
        Ids scaleIds;
        std::size_t islands;
        Ids faceVertices;
        std::string error;
    };
    // Malformed ids fail with an empty error; the island limit is the one case with a message. Its
    // row uses valid ids throughout, so the count alone causes the refusal.
    const Row rows[] = {
        {"a vertex beyond the island list", {0, 0}, 1, {0, 1, 2}, ""},
        {"a vertex without an island", {0, -1, 0}, 1, {0, 1, 2}, ""},
        {"an island id past the islands", {0, 1, 0}, 1, {0, 1, 2}, ""},
        {"more islands than a float tells apart",
         {0, 0, 0},
         kMaxProxyIslands + 1,
         {0, 1, 2},
         "vorlanCreateProxy: too many islands to preserve reduction identity."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const IslandUVEncoding bad = encodeIslandUVs(row.scaleIds, row.islands, row.faceVertices);
        EXPECT_FALSE(bad.ok);
        EXPECT_EQ(bad.error, row.error);
    }
}

// Three islands: island 0 is the quad 0-1-2-3, island 1 the triangles 4-5-6 and 4-6-7, island 2
// the triangle 8-9-10; the UVs are the encoder's, one per island.
struct ReducedMesh {
    std::vector<float> u{0, 1, 2};
    // uvCounts and uvIds run parallel to counts and ids, with one UV id per face corner. The
    // counts add up to 13, the length of both id lists, and the vertex ids cover 0 to 10 without a
    // gap. Most edits below break one of these agreements.
    Ids uvCounts{4, 3, 3, 3};
    Ids uvIds{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2};
    Ids counts{4, 3, 3, 3};
    Ids ids{0, 1, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10};
    std::int32_t vertexCount = 11;
    std::size_t islands = 3;
};

TEST(ProxyIslands, ReadsTheIslandsBackAndRefusesWhatAReductionBroke) {
    // One entry per vertex, not per corner: vertices 0-3, 4-7 and 8-10.
    const Ids expected{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2};
    struct Row {
        const char* name;
        void (*edit)(ReducedMesh&);
        bool ok;
    };
    // A u value counts as an island id when it lies close to an integer from 0 to islands - 1. An
    // offset of 0.00009 passes and 0.0002 does not. Closeness is not enough at the ends of the
    // range: -0.00005 is refused for being negative, and 2.99995 because it rounds to 3 when the
    // last id is 2. A UV that no corner uses is not judged, so the stray 77.5 does no harm.
    const Row rows[] = {
        {"as encoded", [](ReducedMesh&) {}, true},
        {"u within the tolerance",
         [](ReducedMesh& m) {
             m.u = {0.00009f, 0.99995f, 2.00005f};
         },
         true},
        {"an unused UV", [](ReducedMesh& m) { m.u.push_back(77.5f); }, true},
        {"a polygon without vertices", [](ReducedMesh& m) { m.counts.push_back(0), m.uvCounts.push_back(0); },
         true},
        {"u nudged past the tolerance", [](ReducedMesh& m) { m.u[2] = 2.0002f; }, false},
        {"u halfway", [](ReducedMesh& m) { m.u[1] = 0.5f; }, false},
        {"u negative", [](ReducedMesh& m) { m.u[0] = -0.00005f; }, false},
        {"u not a number", [](ReducedMesh& m) { m.u[0] = std::nanf(""); }, false},
        {"u infinite", [](ReducedMesh& m) { m.u[0] = std::numeric_limits<float>::infinity(); }, false},
        {"u rounds to the island count", [](ReducedMesh& m) { m.u[2] = 2.99995f; }, false},
        {"two islands' vertices merged", [](ReducedMesh& m) { m.ids[10] = 3; }, false},
        {"one polygon over two islands", [](ReducedMesh& m) { m.uvIds[3] = 1; }, false},
        {"an island dropped",
         [](ReducedMesh& m) {
             // Removes the last triangle with its three corners and three vertices. What remains
             // is consistent in itself, so the refusal has to come from island 2 having no
             // vertices left.
             m.counts.pop_back(), m.uvCounts.pop_back();
             m.ids.resize(10), m.uvIds.resize(10);
             m.vertexCount = 8;
         },
         false},
        {"a vertex left without faces", [](ReducedMesh& m) { m.vertexCount = 12; }, false},
        {"an unmapped polygon", [](ReducedMesh& m) { m.uvCounts[1] = 0; }, false},
        {"count lists of different lengths", [](ReducedMesh& m) { m.uvCounts.push_back(3); }, false},
        {"id lists of different lengths", [](ReducedMesh& m) { m.uvIds.push_back(0); }, false},
        {"counts past the id lists", [](ReducedMesh& m) { m.counts[3] = m.uvCounts[3] = 4; }, false},
        {"a UV id past the UVs", [](ReducedMesh& m) { m.uvIds[0] = 3; }, false},
        {"a negative vertex id", [](ReducedMesh& m) { m.ids[0] = -1; }, false},
        {"a vertex id past the vertices", [](ReducedMesh& m) { m.ids[12] = 11; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReducedMesh m;
        row.edit(m);
        // Starts with a stale entry to show that the output is replaced on success and emptied on
        // refusal, so a caller never sees leftovers or half a result.
        Ids islands{99};
        const bool ok =
            readIslandUVs(m.u, m.uvCounts, m.uvIds, m.counts, m.ids, m.vertexCount, m.islands, islands);
        EXPECT_EQ(ok, row.ok);
        EXPECT_EQ(islands, row.ok ? expected : Ids{});
    }
}

// The brute-force answer: the closest point over every non-degenerate triangle of the island,
// found by scanning all triangles of the mesh.
double bruteForceDistance(const Point& p, std::int32_t island, const Ids& scaleIds,
                          const std::vector<Point>& points, const Ids& triangles) {
    // Stays infinite if the island has no usable triangle. Ids index scaleIds and points without a
    // check, so the caller must pass triangles whose corners exist in both.
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const std::int32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // All three corners must lie in the island; a triangle that joins two islands belongs to
        // neither.
        if (scaleIds[std::size_t(a)] != island || scaleIds[std::size_t(b)] != island ||
            scaleIds[std::size_t(c)] != island)
            continue;
        const TriangleClosestPoint hit =
            closestPointOnTriangle(p, points[std::size_t(a)], points[std::size_t(b)], points[std::size_t(c)]);
        if (hit.found) best = std::min(best, hit.point.distanceTo(p));
    }
    return best;
}

// Two unit squares, island 0 at z = 0 and island 1 just above it at z = 0.1, each as two
// triangles, and a triangle joining them that belongs to neither.
struct TwoSquares {
    std::vector<Point> points{{0, 0, 0},   {1, 0, 0},   {1, 1, 0},   {0, 1, 0},
                              {0, 0, 0.1}, {1, 0, 0.1}, {1, 1, 0.1}, {0, 1, 0.1}};
    Ids scaleIds{0, 0, 0, 0, 1, 1, 1, 1};
    // Island 0's two triangles come first, so cutting the list to six ids leaves island 1 without
    // surface. The last triangle, 2-6-3, is the joining one and must not serve as surface for
    // either island.
    Ids triangles{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 2, 6, 3};
};

TEST(ProxyIslands, SnapsEveryVertexOntoItsOwnIsland) {
    const TwoSquares s;
    // Reduced vertices: island 0's vertex right under island 1 snaps down to z = 0, island 1's
    // vertex beyond a corner snaps onto that corner, one on an edge stays there.
    const std::vector<Point> reduced{{0.25, 0.5, 0.09}, {1.5, 1.5, 0.3}, {0.5, 0, 0}};
    // The first vertex is 0.01 from island 1 but 0.09 from its own island 0. A search for the
    // nearest surface of the whole mesh would put it at z = 0.1, so this row fails unless the
    // island restricts the search.
    const Ids islands{0, 1, 0};
    const ProxySnap snap = snapToSourceIslands(reduced, islands, s.scaleIds, 2, s.points, s.triangles);
    ASSERT_TRUE(snap.ok) << snap.error;
    const std::vector<Point> expected{{0.25, 0.5, 0}, {1, 1, 0.1}, {0.5, 0, 0}};
    for (std::size_t i = 0; i < reduced.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(snap.points[i].distanceTo(expected[i]), 1e-15);
        const ProxySourceVertex& m = snap.sourceMap[i];
        ASSERT_TRUE(m.mapped);
        // Rebuilds the snapped point from its source map. The result is compared with EXPECT_EQ,
        // without a tolerance, and floating-point sums depend on their order, so the terms are
        // added from the origin in slot order 0, 1, 2.
        Point combined(0, 0, 0);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(s.scaleIds[std::size_t(m.sourceVertices[k])], islands[i]);
            combined += s.points[std::size_t(m.sourceVertices[k])].asVector() * m.weights[k];
        }
        EXPECT_NEAR(m.weights[0] + m.weights[1] + m.weights[2], 1.0, 1e-15);
        EXPECT_EQ(snap.points[i], combined);
    }
}

TEST(ProxyIslands, SnappingMatchesABruteForceScanAndRunsTheSameInParallel) {
    // 300 random triangles in 30 islands, 3000 reduced vertices scattered around them.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const std::size_t islands = 30;
    std::vector<Point> points;
    Ids scaleIds, triangles;
    for (std::size_t t = 0; t < 300; ++t) {
        // Deals the triangles out in turn, ten per island, so an island's triangles are scattered
        // through the list instead of forming one run.
        const auto k = static_cast<std::int32_t>(t % islands);
        for (int c = 0; c < 3; ++c) {
            triangles.push_back(static_cast<std::int32_t>(points.size()));
            // Island k spans x from k - 1 to k + 1 and so overlaps its neighbours: island 3 covers
            // 2 to 4, island 4 covers 3 to 5. The nearest triangle is therefore often one of
            // another island, which the snap has to ignore.
            points.emplace_back(unit(rng) + k, unit(rng), unit(rng));
            scaleIds.push_back(k);
        }
    }
    std::vector<Point> reduced;
    Ids vertexIslands;
    for (std::size_t i = 0; i < 3000; ++i) {
        const auto k = static_cast<std::int32_t>(i % islands);
        // Twice the spread of the triangles, so that vertices fall outside their island as well as
        // within it.
        reduced.emplace_back(2 * unit(rng) + k, 2 * unit(rng), 2 * unit(rng));
        vertexIslands.push_back(k);
    }
    const ProxySnap parallel =
        snapToSourceIslands(reduced, vertexIslands, scaleIds, islands, points, triangles);
    const ProxySnap serial =
        snapToSourceIslands(reduced, vertexIslands, scaleIds, islands, points, triangles, Execution::Serial);
    ASSERT_TRUE(parallel.ok);
    ASSERT_TRUE(serial.ok);
    EXPECT_EQ(parallel.points, serial.points);
    for (std::size_t i = 0; i < reduced.size(); ++i) {
        const double expected = bruteForceDistance(reduced[i], vertexIslands[i], scaleIds, points, triangles);
        // Compares distances, not points, since the scan returns no point. The tolerance grows
        // with the distance but does not drop below 1e-12, which keeps it usable for vertices
        // almost on the surface.
        ASSERT_NEAR(parallel.points[i].distanceTo(reduced[i]), expected, 1e-12 * (1 + expected)) << i;
        ASSERT_EQ(parallel.sourceMap[i].sourceVertices, serial.sourceMap[i].sourceVertices);
    }
}

TEST(ProxyIslands, SnappingFailsWithoutAUsableSurface) {
    struct Row {
        const char* name;
        void (*edit)(TwoSquares&, std::vector<Point>& reduced, Ids& islands);
        std::string error;  // empty: fails without a message
    };
    const Row rows[] = {
        {"island 1 flattened onto a line",
         [](TwoSquares& s, std::vector<Point>&, Ids&) {
             // Leaves the corners at x = 0 and x = 1 on a single line, so both triangles of island
             // 1 have no area.
             for (std::size_t v = 4; v < 8; ++v) s.points[v].y = 0;
         },
         kNoUsableSurfaceMessage},
        {"island 1 collapsed to a point",
         [](TwoSquares& s, std::vector<Point>&, Ids&) {
             for (std::size_t v = 4; v < 8; ++v) s.points[v] = {0.5, 0.5, 0.1};
         },
         kNoUsableSurfaceMessage},
        {"island 1 without a triangle of its own",
         [](TwoSquares& s, std::vector<Point>&, Ids&) { s.triangles.resize(6); }, kNoUsableSurfaceMessage},
        {"island 1's triangles name points that are not there",
         [](TwoSquares& s, std::vector<Point>&, Ids&) {
             // Removes point 7 while scaleIds still assigns it to island 1. Both of the island's
             // new triangles name 7, so neither can be used even though their island ids look
             // valid.
             s.points.resize(7);
             s.triangles = {0, 1, 2, 0, 2, 3, 4, 5, 7, 4, 7, 6};
         },
         kNoUsableSurfaceMessage},
        {"a vertex without an island", [](TwoSquares&, std::vector<Point>&, Ids& i) { i[1] = -1; }, ""},
        {"a vertex of an island past the list", [](TwoSquares&, std::vector<Point>&, Ids& i) { i[1] = 2; },
         ""},
        {"islands and points of different counts",
         [](TwoSquares&, std::vector<Point>&, Ids& i) { i.push_back(0); }, ""},
        {"an invalid island before one without surface",
         [](TwoSquares& s, std::vector<Point>&, Ids& i) {
             // Two faults at once: island 1 loses its surface and vertex 0 names island 5 of 2.
             // The expected empty error shows that the invalid island decides the outcome, not the
             // missing surface.
             s.triangles.resize(6);
             i[0] = 5;
         },
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TwoSquares s;
        // One vertex for each island, so island 1 is needed and its missing surface cannot go
        // unnoticed.
        std::vector<Point> reduced{{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}};
        Ids islands{0, 1};
        row.edit(s, reduced, islands);
        const ProxySnap snap = snapToSourceIslands(reduced, islands, s.scaleIds, 2, s.points, s.triangles);
        EXPECT_FALSE(snap.ok);
        EXPECT_EQ(snap.error, row.error);
    }
}

TEST(ProxyWeights, DeformerWeightsFollowEachVertexsPlaceOnTheSource) {
    const std::vector<double> source{0.2, 0.6, 1.0, 3.0};
    ProxySourceVertex between;
    between.mapped = true;
    between.sourceVertices = {0, 1, 2};
    between.weights = {0.5, 0.25, 0.25};
    // Refers to the source weight 3.0 twice: 0.5 * 3 + 0.25 * 3 + 0.25 * 1 = 2.5, which has to
    // come out as 1.
    ProxySourceVertex overweight = between;
    overweight.sourceVertices = {3, 3, 2};
    ProxySourceVertex outside = between;
    outside.sourceVertices = {0, 7, -1};
    // The fourth entry is default-built and so unmapped, which gives full weight. The fifth is the
    // identity entry of vertex 1 and returns source[1] unchanged.
    const std::vector<double> weights = transferVertexWeights(
        {between, overweight, outside, ProxySourceVertex{}, identitySourceMap(2)[1]}, source);
    ASSERT_EQ(weights.size(), 5u);
    EXPECT_DOUBLE_EQ(weights[0], 0.5 * 0.2 + 0.25 * 0.6 + 0.25 * 1.0);
    EXPECT_EQ(weights[1], 1.0) << "clamped";
    EXPECT_DOUBLE_EQ(weights[2], 0.5 * 0.2 + 0.25 + 0.25) << "ids outside the list weigh 1";
    EXPECT_EQ(weights[3], 1.0) << "an unmapped vertex";
    EXPECT_EQ(weights[4], 0.6) << "an identity entry";
}

}  // namespace
}  // namespace vorlan
