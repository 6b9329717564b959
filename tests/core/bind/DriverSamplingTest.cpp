/*
 * Tests how a body mesh becomes a triangle surface and how island vertices are then attached to
 * it. The path runs from buildDriverSurface through sample vertex choice, closest point on a
 * triangle and the local patch to sampleIsland, and ends with the rest frame and the driver normal
 * derived from the samples. Small grids and hand-made meshes give expected triangles that can be
 * worked out on paper, and the closest point is also compared with a dense sampling. Ties and
 * degenerate triangles get rows of their own, because results must not depend on chance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/bind/DriverSampling.h"
#include "core/bind/Islands.h"
#include "support/MeshFixtures.h"

namespace vorlan {
namespace {

MeshSnapshot body(std::vector<Point> points, const std::vector<std::vector<std::int32_t>>& polygons) {
    return testing::makeSnapshot(std::move(points), polygons);
}

// n x n unit quads in the z = 0 plane, row by row; vertex (i, j) is j * (n + 1) + i. Polygon p
// with first corner a has the fan triangles 2p = (a, a + 1, a + n + 2) and 2p + 1 =
// (a, a + n + 2, a + n + 1).
MeshSnapshot grid(int n) {
    // The loops must add points row by row, since the polygon corners below are computed from that
    // numbering.
    std::vector<Point> points;
    std::vector<std::vector<std::int32_t>> polygons;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) points.emplace_back(i, j, 0.0);
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            // Corners run counter-clockwise seen from +z. In grid(2), polygon 3 has a = 4 and
            // becomes {4, 5, 8, 7}.
            polygons.push_back({a, a + 1, a + n + 2, a + n + 1});
        }
    }
    return body(points, polygons);
}

DriverSurface surfaceOf(const MeshSnapshot& m) {
    return buildDriverSurface(m, polygonStarts(m));
}

TEST(DriverSurface, FanTrianglesAndEdgeNeighbours) {
    // Two quads sharing an edge, a triangle touching the second only at a vertex, and a
    // triangulation list that is cut short for the last polygon.
    MeshSnapshot m =
        body({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 2, 0}, {2, 2, 0}},
             {{0, 1, 4, 3}, {1, 2, 5, 4}, {5, 6, 7}});
    // Without a triangulation list, each polygon is fanned from its first vertex: {0, 1, 4, 3}
    // gives (0, 1, 4) and (0, 4, 3).
    const DriverSurface fan = surfaceOf(m);
    ASSERT_EQ(fan.triangles.size(), 5u);
    EXPECT_EQ(fan.triangles[1].vertexIds, (std::array<std::int32_t, 3>{0, 4, 3}));
    EXPECT_EQ(fan.triangles[3].polygon, 1);
    EXPECT_EQ(fan.triangles[3].indexInPolygon, 1);
    EXPECT_EQ(fan.polygonFirstTriangle, (std::vector<std::uint64_t>{0, 2, 4}));
    EXPECT_EQ(fan.polygonTriangleCount, (std::vector<std::uint64_t>{2, 2, 1}));
    // Neighbours need a common edge. The last polygon shares only vertex 5 with polygon 1, so its
    // list stays empty.
    EXPECT_EQ(fan.polygonNeighbors, (std::vector<std::vector<std::int32_t>>{{1}, {0}, {}}));

    // With a list present, its triangles replace the fan, so polygon 0 is now split along 1-3
    // instead of 0-4. The counts ask for 15 ids but only 14 follow.
    m.triangleCounts = {2, 2, 1};
    m.triangleVertexIds = {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4, 5, 6};  // the last triangle is cut short
    const DriverSurface host = surfaceOf(m);
    ASSERT_EQ(host.triangles.size(), 4u);
    EXPECT_EQ(host.triangles[1].vertexIds, (std::array<std::int32_t, 3>{1, 4, 3}));
    // The polygon that lost its triangle keeps an entry: its first index is 4, the end of the
    // list, with a count of 0.
    EXPECT_EQ(host.polygonFirstTriangle, (std::vector<std::uint64_t>{0, 2, 4}));
    EXPECT_EQ(host.polygonTriangleCount, (std::vector<std::uint64_t>{2, 2, 0}));
}

// All three polygons use the edge 0-1, one of them in the opposite direction. Each must list both
// others in ascending order, whatever the direction.
TEST(DriverSurface, EdgeSharedByThreePolygons) {
    const MeshSnapshot m =
        body({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    EXPECT_EQ(surfaceOf(m).polygonNeighbors,
              (std::vector<std::vector<std::int32_t>>{{1, 2}, {0, 2}, {0, 1}}));
}

TEST(DriverSampling, ChooseSampleVertices) {
    std::vector<Point> line;
    for (int i = 0; i < 100; ++i) line.emplace_back(i * i * 0.01, 0.0, 0.0);  // uneven spacing
    std::vector<std::int32_t> ten, hundred, five{10, 11, 12, 13, 14};
    for (int i = 0; i < 10; ++i) ten.push_back(3 * i);
    for (int i = 0; i < 100; ++i) hundred.push_back(i);
    // Mean of i²/100 over i < 100 is 32.835: vertex 57 (32.49) is nearest.
    std::vector<Point> even(15);
    // Only vertices 10 to 14 get positions, at x = 0 to 4, so vertex ids differ from positions in
    // the id list and mixing them up would show.
    for (int i = 10; i < 15; ++i) even[i] = {static_cast<double>(i - 10), 0.0, 0.0};
    struct Row {
        const char* name;
        const std::vector<Point>& points;
        std::vector<std::int32_t> ids;
        std::int32_t count;
        std::vector<std::int32_t> expected;
    } rows[] = {
        {"fewer vertices than samples: all, in order", line, ten, 16, ten},
        {"exactly as many", line, ten, 10, ten},
        {"one sample: the vertex nearest the mean", line, hundred, 1, {57}},
        // Start at the middle; both ends are equally far, the earlier wins; then the rest.
        {"farthest first, earliest on ties", even, five, 4, {12, 10, 14, 11}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // In the last row the mean is x = 2, so vertex 12 comes first. Vertices 10 and 14 are both
        // 2 away and 10 wins, then 14 is still 2 from its nearest chosen vertex. Vertices 11 and
        // 13 are left, each 1 away, and 11 is earlier.
        EXPECT_EQ(chooseSampleVertices(row.ids, row.points, row.count), row.expected);
    }
}

TEST(DriverSampling, ClosestPointOnTriangleRegions) {
    // With legs of length 2 on the axes, a face point (x, y) has weights x / 2 for b, y / 2 for c
    // and the rest for a. So (0.5, 0.5) gives {0.5, 0.25, 0.25}, whatever the height of the query.
    const Point a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    struct Row {
        const char* name;
        Point p;
        Point q;
        std::array<double, 3> barycentric;
    } rows[] = {
        {"beyond a", {-1, -1, 1}, a, {1, 0, 0}},
        {"beyond b", {3, -0.5, -2}, b, {0, 1, 0}},
        {"beyond c", {-0.5, 3, 0}, c, {0, 0, 1}},
        {"edge ab", {0.5, -1, 0}, {0.5, 0, 0}, {0.75, 0.25, 0}},
        {"edge ac", {-1, 1.5, 4}, {0, 1.5, 0}, {0.25, 0, 0.75}},
        {"edge bc", {2, 2, 0}, {1, 1, 0}, {0, 0.5, 0.5}},
        {"face", {0.5, 0.5, 3}, {0.5, 0.5, 0}, {0.5, 0.25, 0.25}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TriangleClosestPoint hit = closestPointOnTriangle(row.p, a, b, c);
        ASSERT_TRUE(hit.found);
        // The point is compared exactly, which works because the expected coordinates are short
        // binary fractions. The weights may differ by a few units in the last place.
        EXPECT_EQ(hit.point, row.q);
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(hit.barycentric[k], row.barycentric[k]);
    }
}

TEST(DriverSampling, ClosestPointOnTriangleFailsWithoutArea) {
    const double nan = std::nan("");
    struct Row {
        const char* name;
        Point a, b, c;
    } rows[] = {
        {"two equal corners", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"all equal", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
        {"collinear", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
        {"NaN corner", {0, 0, 0}, {1, 0, 0}, {0, nan, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Triangles without area and triangles with a NaN corner must both report found as false,
        // so callers can skip them without testing the geometry themselves.
        EXPECT_FALSE(closestPointOnTriangle({0.3, 0.2, 1.0}, row.a, row.b, row.c).found);
    }
}

TEST(DriverSampling, ClosestPointOnTriangleIsClosest) {
    // Oracle: no point of a dense barycentric sampling of the triangle is closer.
    std::mt19937_64 rng(3);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        // Scales run from 0.01 to 100. The distance tolerances below are multiplied by the scale,
        // while those for the weights are not, because weights have no unit.
        const double scale = std::pow(10.0, trial % 5 - 2);
        const auto random = [&] { return Point(scale * gauss(rng), scale * gauss(rng), scale * gauss(rng)); };
        const Point a = random(), b = random(), c = random(), p = random();
        const TriangleClosestPoint hit = closestPointOnTriangle(p, a, b, c);
        ASSERT_TRUE(hit.found);
        const auto& w = hit.barycentric;
        // Weights that sum to 1 and are not negative, apart from rounding, place the hit inside
        // the triangle. The sampling below then shows that nothing sampled there is closer, and
        // the two checks together bound the answer from both sides.
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-12);
        for (double x : w) EXPECT_GE(x, -1e-12);
        const Point fromWeights(a.asVector() * w[0] + b.asVector() * w[1] + c.asVector() * w[2]);
        EXPECT_NEAR((fromWeights - hit.point).length(), 0.0, 1e-12 * scale);
        const double d = (p - hit.point).length();
        const int steps = 60;
        for (int i = 0; i <= steps; ++i) {
            // Keeping i + j within steps keeps u + v at most 1, so all 1891 samples, corners and
            // edges included, lie on the triangle.
            for (int j = 0; i + j <= steps; ++j) {
                const double u = double(i) / steps, v = double(j) / steps;
                const Point s = a + (b - a) * u + (c - a) * v;
                // A fatal assertion stops at the first closer sample instead of reporting many of
                // them.
                ASSERT_LE(d, (p - s).length() + 1e-12 * scale);
            }
        }
    }
}

TEST(DriverSampling, LocalDriverPatch) {
    const DriverSurface s = surfaceOf(grid(3));  // polygons 0..8, row by row; fan of two each
    // One region object serves all rows, so marks left by an earlier call must not leak into the
    // next patch.
    PolygonRegion region;
    struct Row {
        const char* name;
        std::int32_t anchor, rings;
        std::vector<std::uint64_t> expected;
    } rows[] = {
        {"rings 0: the anchor's own triangles", 4, 0, {8, 9}},
        {"one ring: edge neighbours ascending, no corners", 4, 1, {8, 9, 2, 3, 6, 7, 10, 11, 14, 15}},
        {"corner anchor, two rings", 0, 2, {0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 12, 13}},
        {"negative anchor", -1, 3, {}},
        {"anchor past the polygons", 9, 3, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Polygon p contributes triangles 2p and 2p + 1. From corner 0, the first ring adds
        // polygons 1 and 3 and the second adds 2, 4 and 6, giving the listed order ring by ring.
        EXPECT_EQ(localDriverPatch(s, row.anchor, row.rings, region), row.expected);
    }
}

struct Sampled {
    SampleResult result;
    const DriverSample& at(std::size_t i) const { return result.samples.at(i); }
};

// Stands in for the closest polygon search: it ignores the point and gives the same answer each
// time. A negative polygon makes the query report a miss.
ClosestPolygonQuery fixedPolygon(std::int32_t polygon) {
    return [polygon](const Point&) { return PolygonHit{polygon >= 0, polygon}; };
}

TEST(DriverSampling, SampleIsland) {
    const MeshSnapshot flat = grid(2);
    const DriverSurface surface = surfaceOf(flat);
    // Vertices 0 to 4 are used one per row as an island of a single vertex. Vertex 4 at (1.5, 0.5)
    // lies on polygon 1, but its row makes the query name polygon 2, whose nearest point is the
    // corner (1, 1).
    const std::vector<Point> scales = {
        {0.5, 0.5, 0.5}, {-1, -1, 0.2}, {0.25, 0.25, -1}, {1.9, 1.9, 0}, {1.5, 0.5, 0}};
    struct Row {
        const char* name;
        std::int32_t vertex;
        RegionMode mode;
        std::vector<std::uint64_t> patch;
        std::int32_t queryPolygon;
        std::size_t triangle;
        std::array<double, 3> barycentric;
        Point restPoint;
    } rows[] = {
        // On the diagonal shared by polygon 0's two triangles: the first in search order wins.
        {"shared edge, first triangle wins", 0, RegionMode::Global, {}, 0, 0, {0.5, 0.0, 0.5}, {0.5, 0.5, 0}},
        {"rest point is on the body, below the vertex",
         0,
         RegionMode::Patch,
         {1, 0},
         -1,
         1,
         {0.5, 0.5, 0.0},
         {0.5, 0.5, 0}},
        {"beyond a corner: that corner exactly", 1, RegionMode::Global, {}, 0, 0, {1, 0, 0}, {0, 0, 0}},
        // A patch far from the vertex still gives the nearest of its triangles; both share the
        // nearest corner, and the first in patch order wins.
        {"far patch", 2, RegionMode::Patch, {6, 7}, -1, 6, {1, 0, 0}, {1, 1, 0}},
        {"patch indices past the triangle count are skipped",
         2,
         RegionMode::Patch,
         {99, 7, 1000},
         -1,
         7,
         {1, 0, 0},
         {1, 1, 0}},
        // The query answers polygon 2, whose triangles are searched only; not the full scan.
        {"query polygon only", 4, RegionMode::Global, {}, 2, 4, {0, 1, 0}, {1, 1, 0}},
        {"failed query falls back to all triangles",
         3,
         RegionMode::Global,
         {},
         -1,
         6,
         {0.1, 0.0, 0.9},
         {1.9, 1.9, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SampleResult r = sampleIsland({row.vertex}, scales, flat.points, surface, row.mode, row.patch,
                                            fixedPolygon(row.queryPolygon), nullptr);
        ASSERT_EQ(r.error, "");
        ASSERT_EQ(r.samples.size(), 1u);
        const DriverSample& s = r.samples[0];
        EXPECT_EQ(s.vertexIds, surface.triangles[row.triangle].vertexIds);
        // A small tolerance is needed because 1.9 has no exact binary form. Its row gives weights
        // 0.1 and 0.9 along the diagonal of polygon 3.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.barycentric[k], row.barycentric[k], 1e-15);
        EXPECT_NEAR((s.restPoint - row.restPoint).length(), 0.0, 1e-15);
        // A single sample carries the whole weight of the island, however far the vertex is from
        // the body.
        EXPECT_EQ(s.weight, 1.0);
    }
}

TEST(DriverSampling, DegenerateTrianglesAreNeverChosen) {
    // Polygon 0 is a sliver with two equal corners right under the vertex; polygon 1 is far.
    MeshSnapshot m =
        body({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}, {3, 4, 5}});
    const DriverSurface surface = surfaceOf(m);
    const std::vector<Point> scales{{0.5, 0.0, 0.1}};
    // Each polygon has one triangle here, so the patch {0, 1} names the sliver and the good one.
    // In Global mode the query points at the sliver's polygon, and the search must go on to the
    // rest of the body.
    for (RegionMode mode : {RegionMode::Global, RegionMode::Patch}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const SampleResult r =
            sampleIsland({0}, scales, m.points, surface, mode, {0, 1}, fixedPolygon(0), nullptr);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.samples[0].vertexIds, (std::array<std::int32_t, 3>{3, 4, 5}));
    }
}

TEST(DriverSampling, SampleFailures) {
    const MeshSnapshot sliver = body({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{0, 1, 2}});
    const MeshSnapshot lines = body({{0, 0, 0}, {1, 0, 0}}, {{0, 1}});
    // Vertex id 7 with only three points: the triangle must be passed over, not read.
    const MeshSnapshot badIds = body({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7}});
    const std::vector<Point> scales{{0, 0, 1}};
    struct Row {
        const char* name;
        const MeshSnapshot& body;
        RegionMode mode;
        std::string error;
    } rows[] = {
        {"no triangles", lines, RegionMode::Global, "vorlanBind: body mesh has no triangles."},
        {"no triangles, patch", lines, RegionMode::Patch, "vorlanBind: body mesh has no triangles."},
        {"only degenerate, global", sliver, RegionMode::Global,
         "vorlanBind: could not find a valid body triangle."},
        {"only degenerate, patch", sliver, RegionMode::Patch,
         "vorlanBind: could not find a valid body triangle in the local driver patch."},
        {"vertex id outside the body", badIds, RegionMode::Global,
         "vorlanBind: could not find a valid body triangle."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The query names polygon 0 and the patch holds triangle 0, so in each row the search
        // starts from unusable geometry and has to end in an error. The patch wording differs from
        // the global one except when the body has no triangles at all.
        const SampleResult r = sampleIsland({0}, scales, row.body.points, surfaceOf(row.body), row.mode, {0},
                                            fixedPolygon(0), nullptr);
        EXPECT_EQ(r.error, row.error);
    }
}

TEST(DriverSampling, RestFrame) {
    const std::vector<Point> points{{1, 1, 1}, {3, 1, 1}, {1, 1, -2}, {5, 5, 5}};
    DriverSample s;
    s.vertexIds = {0, 1, 2};
    s.barycentric = {0.5, 0.25, 0.25};
    // Row 0 follows the first edge, row 2 is the triangle normal, and row 1 is row 2 × row 0,
    // which makes the axes right-handed. The origin is the weighted sum of the corners: x = 0.5 *
    // 1 + 0.25 * 3 + 0.25 * 1 = 1.5.
    Matrix4 f = restFrame(s, points);
    EXPECT_EQ(f.row(0), Vec3(1, 0, 0));
    EXPECT_EQ(f.row(2), Vec3(0, 1, 0));  // (2, 0, 0) × (0, 0, -3) points along +y
    EXPECT_EQ(f.row(1), Vec3(0, 0, -1));
    EXPECT_EQ(f.row(3), Vec3(1.5, 1, 0.25));
    EXPECT_EQ(f(3, 3), 1.0);

    s.vertexIds = {0, 0, 3};  // degenerate: identity axes, origin still the sample point
    f = restFrame(s, points);
    EXPECT_EQ(f.row(0), Vec3(1, 0, 0));
    EXPECT_EQ(f.row(1), Vec3(0, 1, 0));
    EXPECT_EQ(f.row(2), Vec3(0, 0, 1));
    // Vertex 0 counts twice, so each coordinate is 0.75 * 1 + 0.25 * 5 = 2.
    EXPECT_EQ(f.row(3), Vec3(2, 2, 2));
}

TEST(DriverSampling, DriverNormalAndStability) {
    // A thin body: the same triangle from both sides.
    const std::vector<Point> points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const auto sample = [](std::int32_t a, std::int32_t b, std::int32_t c, double weight) {
        DriverSample s;
        s.vertexIds = {a, b, c};
        s.weight = weight;
        return s;
    };
    Matrix4 frame;
    // Row 2 supplies the normal when the samples give none. It is +y here, so the fallback cannot
    // be mistaken for the +z of triangle (0, 1, 2).
    frame.setRow(2, Vec3(0, 1, 0));
    struct Row {
        const char* name;
        std::vector<DriverSample> samples;
        Vec3 normal;
        double stability;
    } rows[] = {
        {"all facing one way", {sample(0, 1, 2, 1), sample(0, 1, 2, 1), sample(1, 2, 0, 1)}, {0, 0, 1}, 1.0},
        {"opposite faces cancel: the frame's normal",
         {sample(0, 1, 2, 1), sample(0, 2, 1, 1)},
         {0, 1, 0},
         0.0},
        {"weighted", {sample(0, 1, 2, 3), sample(0, 2, 1, 1)}, {0, 0, 1}, 0.5},
        {"perpendicular faces",
         {sample(0, 1, 2, 1), sample(0, 3, 1, 1)},
         Vec3(0, 1, 1).normalized(),
         std::sqrt(0.5)},
        {"zero weights", {sample(0, 1, 2, 0)}, {0, 1, 0}, 0.0},
        {"degenerate triangle adds weight only", {sample(0, 1, 2, 1), sample(0, 0, 1, 1)}, {0, 0, 1}, 0.5},
        {"no samples", {}, {0, 1, 0}, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected stability is the length of the weighted sum of normals divided by the total
        // weight. Weights 3 and 1 on opposite faces give (3 - 1) / 4 = 0.5, and two perpendicular
        // faces give √2 / 2. With no total weight the result is 0, not NaN.
        const DriverNormal n = driverNormalAndStability(row.samples, points, frame);
        EXPECT_NEAR((n.normal - row.normal).length(), 0.0, 1e-15);
        EXPECT_NEAR(n.stability, row.stability, 1e-15);
    }
}

}  // namespace
}  // namespace vorlan
