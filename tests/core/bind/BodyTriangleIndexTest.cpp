#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "core/bind/BodyTriangleIndex.h"
#include "core/bind/Islands.h"
#include "support/SyntheticCreature.h"

namespace vorlan {
namespace {

NearestTriangle scanAll(const Point& p, const DriverSurface& surface, const std::vector<Point>& points) {
    NearestTriangle best;
    for (std::size_t t = 0; t < surface.triangles.size(); ++t) considerTriangle(p, t, surface, points, best);
    return best;
}

// A tube body with a flat grid apron (many exact ties on its vertices and edges), a sliver
// polygon and a triangle naming a vertex that does not exist.
MeshSnapshot awkwardBody() {
    testing::Tube tube;
    tube.rings = 30;
    tube.around = 16;
    MeshSnapshot m = testing::makeTubeBody(tube);
    const std::int32_t base = static_cast<std::int32_t>(m.points.size());
    const int n = 6;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) m.points.emplace_back(i - 20.0, j - 3.0, 0.0);
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const std::int32_t a = base + j * (n + 1) + i;
            m.polygonVertexCounts.push_back(4);
            m.polygonVertexIds.insert(m.polygonVertexIds.end(), {a, a + 1, a + n + 2, a + n + 1});
            m.triangleCounts.push_back(2);
            m.triangleVertexIds.insert(m.triangleVertexIds.end(),
                                       {a, a + 1, a + n + 2, a, a + n + 2, a + n + 1});
        }
    }
    m.polygonVertexCounts.push_back(3);
    m.polygonVertexIds.insert(m.polygonVertexIds.end(), {base, base + 1, base + 1});
    m.triangleCounts.push_back(1);
    m.triangleVertexIds.insert(m.triangleVertexIds.end(), {base, base + 1, base + 1});
    m.polygonVertexCounts.push_back(3);
    m.polygonVertexIds.insert(m.polygonVertexIds.end(), {base, base + 1, base + 2});
    m.triangleCounts.push_back(1);
    m.triangleVertexIds.insert(m.triangleVertexIds.end(), {base, base + 1, 1 << 30});
    return m;
}

TEST(BodyTriangleIndex, SameAnswerAsTheFullScan) {
    const MeshSnapshot body = awkwardBody();
    const DriverSurface surface = buildDriverSurface(body, polygonStarts(body));
    const BodyTriangleIndex index(surface, body.points);
    const ClosestPolygonQuery query = makeClosestPolygonQuery(index, body);

    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> box(-25.0, 15.0), near(-0.3, 0.3);
    std::uniform_int_distribution<std::size_t> vertex(0, body.points.size() - 1);
    std::vector<Point> queries;
    for (int i = 0; i < 1500; ++i) queries.emplace_back(box(rng), box(rng), box(rng));
    for (int i = 0; i < 1500; ++i)
        queries.push_back(body.points[vertex(rng)] + Vec3(near(rng), near(rng), near(rng)));
    // Exactly above grid vertices and edge midpoints: many triangles tie.
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            queries.emplace_back(i - 20.0, j - 3.0, 0.5);
            queries.emplace_back(i - 19.5, j - 3.0, -0.25);
            queries.emplace_back(i - 20.0, j - 2.5, 0.0);
        }
    }
    // Hints change nothing: none, the previous answer (as sampling passes it), any triangle
    // including the sliver, the one with a missing vertex and one past the end.
    std::uniform_int_distribution<std::size_t> anyTriangle(0, surface.triangles.size());
    std::size_t previous = BodyTriangleIndex::kNoHint;
    for (const Point& p : queries) {
        const NearestTriangle expected = scanAll(p, surface, body.points);
        ASSERT_TRUE(expected.found);
        for (const std::size_t hint : {BodyTriangleIndex::kNoHint, previous, anyTriangle(rng)}) {
            const NearestTriangle got = index.nearest(p, hint);
            ASSERT_TRUE(got.found);
            ASSERT_EQ(got.triangle, expected.triangle) << p.x << " " << p.y << " " << p.z << " hint " << hint;
            EXPECT_EQ(got.distanceSquared, expected.distanceSquared);
            EXPECT_EQ(got.closest.point, expected.closest.point);
            EXPECT_EQ(got.closest.barycentric, expected.closest.barycentric);
        }
        previous = expected.triangle;
        const PolygonHit hit = query(p);
        EXPECT_TRUE(hit.found);
        EXPECT_EQ(hit.polygon, surface.triangles[expected.triangle].polygon);
    }
}

// Without a usable triangle no sample can be placed, but the closest-polygon query still finds
// the polygon whose outline is nearest, so the bind can name what is wrong with the body. Only a
// body without a usable vertex has no closest polygon.
TEST(BodyTriangleIndex, WithoutUsableTrianglesTheQueryFindsTheNearestOutline) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        std::vector<Point> points;
        std::vector<std::int32_t> counts, ids;
        Point query;
        bool found;
        std::int32_t polygon;
    } rows[] = {
        {"two-vertex polygon", {{0, 0, 0}, {1, 0, 0}}, {2}, {0, 1}, {0, 0, 1}, true, 0},
        {"triangle without area", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {3}, {0, 1, 2}, {0, 0, 1}, true, 0},
        // The nearest point of the second segment is inside it, away from its ends.
        {"nearest edge, not nearest vertex",
         {{0, 0, 0}, {0, 1, 0}, {3, -4, 0}, {3, 4, 0}},
         {2, 2},
         {0, 1, 2, 3},
         {2, 0, 0},
         true,
         1},
        {"equally near: the lower polygon", {{0, 0, 0}, {2, 0, 0}}, {1, 1}, {0, 1}, {1, 0, 0}, true, 0},
        {"single vertices, one beyond the points and one not finite",
         {{5, 0, 0}, {nan, 0, 0}},
         {1, 1, 1},
         {7, 1, 0},
         {0, 0, 0},
         true,
         2},
        {"no polygons", {{0, 0, 0}}, {}, {}, {0, 0, 0}, false, -1},
        {"no usable vertex", {{nan, 0, 0}}, {2}, {0, 3}, {0, 0, 0}, false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MeshSnapshot body;
        body.points = row.points;
        body.polygonVertexCounts = row.counts;
        body.polygonVertexIds = row.ids;
        const DriverSurface surface = buildDriverSurface(body, polygonStarts(body));
        const BodyTriangleIndex index(surface, body.points);
        EXPECT_FALSE(index.nearest(row.query).found);
        EXPECT_FALSE(index.closestPolygon(row.query).found);
        const PolygonHit hit = makeClosestPolygonQuery(index, body)(row.query);
        EXPECT_EQ(hit.found, row.found);
        EXPECT_EQ(hit.polygon, row.polygon);
    }
}

}  // namespace
}  // namespace vorlan
