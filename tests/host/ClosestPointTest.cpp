// Closest surface points from the hierarchy agree with a brute-force scan, and the host's
// triangulation covers every polygon, concave ones included.
#include <gtest/gtest.h>

#include <maya/MFnMesh.h>

#include <cmath>
#include <random>

#include "HostTestSupport.h"
#include "mesh/MeshGeometry.h"

namespace {

// Independent reference: project on the plane, keep the projection if inside (barycentric
// test), else the nearest point on the three edges.
MPoint referenceClosest(const MPoint& p, const MPoint& a, const MPoint& b, const MPoint& c) {
    auto onSegment = [&](const MPoint& s, const MPoint& e) {
        const MVector d = e - s;
        const double len2 = d * d;
        const double t = len2 > 0 ? std::min(1.0, std::max(0.0, ((p - s) * d) / len2)) : 0.0;
        return s + d * t;
    };
    const MVector n = (b - a) ^ (c - a);
    const double n2 = n * n;
    if (n2 > 1e-30) {
        const MPoint q = p - n * (((p - a) * n) / n2);
        const double u = (((c - b) ^ (q - b)) * n) / n2, v = (((a - c) ^ (q - c)) * n) / n2;
        const double w = 1.0 - u - v;
        if (u >= 0 && v >= 0 && w >= 0) return q;
    }
    MPoint best = onSegment(a, b);
    for (const MPoint& cand : {onSegment(b, c), onSegment(c, a)})
        if (cand.distanceTo(p) < best.distanceTo(p)) best = cand;
    return best;
}

// A bumpy grid of quads (some split into a concave hexagon pair) of n x n cells.
MDagPath bumpyGrid(int n, std::mt19937& rng) {
    std::uniform_real_distribution<double> bump(-0.3, 0.3);
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) pts.push_back({double(i), double(j), bump(rng)});
    std::vector<int> counts, ids;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int v = j * (n + 1) + i;
            counts.push_back(4);
            ids.insert(ids.end(), {v, v + 1, v + n + 2, v + n + 1});
        }
    return vorlanhost::createMesh("grid", pts, counts, ids);
}

class ClosestPoint : public hosttest::HostTest {};

TEST_F(ClosestPoint, MatchesBruteForceOnRandomQueries) {
    std::mt19937 rng(11);
    const MDagPath path = bumpyGrid(12, rng);
    // Move the transform so that world and object space differ (with non-uniform scale).
    ok("setAttr grid.translate 3 -2 1; setAttr grid.rotate 0.3 0.2 -0.5; setAttr grid.scale 1 2 0.5");
    MFnMesh mesh(path);
    MIntArray triCounts, triVerts;
    ASSERT_TRUE(mesh.getTriangles(triCounts, triVerts));
    std::vector<int> owner;
    for (unsigned int p = 0; p < triCounts.length(); ++p) owner.insert(owner.end(), triCounts[p], int(p));
    std::uniform_real_distribution<double> coord(-3, 16);
    for (MSpace::Space space : {MSpace::kObject, MSpace::kWorld}) {
        SCOPED_TRACE(space == MSpace::kObject ? "object" : "world");
        MPointArray pts;
        mesh.getPoints(pts, space);
        MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
        for (int q = 0; q < 300; ++q) {
            const MPoint p(coord(rng), coord(rng), coord(rng) * 0.3);
            MPoint got;
            int polygon = -1;
            ASSERT_TRUE(mesh.getClosestPoint(p, got, space, &polygon, &accel));
            double best = 1e300;
            std::vector<int> bestPolys;
            for (unsigned int t = 0; t < triVerts.length() / 3; ++t) {
                const MPoint c = referenceClosest(p, pts[triVerts[3 * t]], pts[triVerts[3 * t + 1]],
                                                  pts[triVerts[3 * t + 2]]);
                const double d = c.distanceTo(p);
                if (d < best - 1e-12) best = d, bestPolys.clear();
                if (d <= best + 1e-12) bestPolys.push_back(owner[t]);
            }
            EXPECT_NEAR(got.distanceTo(p), best, 1e-10);
            EXPECT_NE(std::find(bestPolys.begin(), bestPolys.end(), polygon), bestPolys.end())
                << "query " << q;
        }
    }
}

// One acceleration parameters value reused across queries must not keep answering for a scene
// that has changed: a moved transform, moved points, another shape, object space after world.
TEST_F(ClosestPoint, ReusedParametersFollowTheScene) {
    const MDagPath path = hosttest::quad("q");
    const MDagPath other = hosttest::quad("r");
    ok("setAttr r.translate 0 0 5");
    MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
    const auto closest = [&](const MDagPath& on, MSpace::Space space) {
        MPoint out;
        EXPECT_TRUE(MFnMesh(on).getClosestPoint(MPoint(0.5, 0.5, 3), out, space, nullptr, &accel));
        return out;
    };
    EXPECT_TRUE(closest(path, MSpace::kWorld).isEquivalent(MPoint(0.5, 0.5, 0)));
    ok("setAttr q.translate 0 0 1");
    EXPECT_TRUE(closest(path, MSpace::kWorld).isEquivalent(MPoint(0.5, 0.5, 1))) << "moved transform";
    EXPECT_TRUE(closest(path, MSpace::kObject).isEquivalent(MPoint(0.5, 0.5, 0))) << "object space";
    MPointArray points;
    MFnMesh(path).getPoints(points);
    for (unsigned int i = 0; i < points.length(); ++i) points[i].z = 2;
    MFnMesh(path).setPoints(points);
    EXPECT_TRUE(closest(path, MSpace::kWorld).isEquivalent(MPoint(0.5, 0.5, 3))) << "moved points";
    EXPECT_TRUE(closest(other, MSpace::kWorld).isEquivalent(MPoint(0.5, 0.5, 5))) << "another shape";
}

TEST_F(ClosestPoint, WorldSpaceNeedsAPath) {
    const MDagPath path = hosttest::quad("q");
    MFnMesh byObject(path.node());
    MPoint out;
    EXPECT_EQ(byObject.getClosestPoint(MPoint(0, 0, 1), out, MSpace::kWorld), MStatus::kInvalidParameter);
    EXPECT_TRUE(byObject.getClosestPoint(MPoint(0.5, 0.5, 1), out, MSpace::kObject));
    EXPECT_TRUE(out.isEquivalent(MPoint(0.5, 0.5, 0)));
}

double polygonArea2D(const std::vector<std::array<double, 3>>& pts) {
    double a = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % pts.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return 0.5 * a;
}

TEST(Triangulation, CoversConcavePolygonsWithSameWinding) {
    struct Row {
        const char* name;
        std::vector<std::array<double, 3>> pts;
    };
    const Row rows[] = {
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"convex quad", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
        {"L shape", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}},
        {"arrow (reflex first vertex)", {{1, 0.5, 0}, {0, 0, 0}, {3, 1, 0}, {0, 2, 0}}},
        {"comb",
         {{0, 0, 0},
          {5, 0, 0},
          {5, 3, 0},
          {4, 3, 0},
          {4, 1, 0},
          {3, 1, 0},
          {3, 3, 0},
          {2, 3, 0},
          {2, 1, 0},
          {1, 1, 0},
          {1, 3, 0},
          {0, 3, 0}}},
        {"collinear points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<MPoint> pts;
        std::vector<int> ids;
        for (size_t i = 0; i < r.pts.size(); ++i)
            pts.emplace_back(r.pts[i][0], r.pts[i][1], r.pts[i][2]), ids.push_back(int(i));
        std::vector<int> tris;
        const int count = vorlanhost::triangulatePolygon(pts, ids.data(), int(ids.size()), tris);
        ASSERT_EQ(count, int(ids.size()) - 2);
        double sum = 0;
        for (int t = 0; t < count; ++t) {
            const MPoint &a = pts[tris[3 * t]], &b = pts[tris[3 * t + 1]], &c = pts[tris[3 * t + 2]];
            const double area = 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
            EXPECT_GE(area, -1e-12) << "triangle " << t << " is flipped";
            sum += area;
        }
        // Same winding everywhere and the areas add up: the triangles tile the polygon.
        EXPECT_NEAR(sum, polygonArea2D(r.pts), 1e-12);
    }
}

// A strictly convex polygon is cut as a fan from its first vertex, whatever its shape, as the
// bind tool cuts polygons it reads from a file: the two then glue samples to the same triangles.
TEST(Triangulation, ConvexPolygonsAreFansFromTheFirstVertex) {
    struct Row {
        const char* name;
        std::vector<std::array<double, 3>> pts;
        std::vector<int> expected;
    };
    const Row rows[] = {
        // The shorter diagonal runs from 1 to 3; the fan still takes 0 to 2.
        {"long quad", {{0, 0, 0}, {4, -1, 0}, {8, 0, 0}, {4, 1, 0}}, {0, 1, 2, 0, 2, 3}},
        {"tilted pentagon",
         {{0, 0, 0}, {2, 0, 1}, {3, 1, 2}, {1.5, 2, 1.5}, {0, 1, 0}},
         {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"clockwise quad", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 1, 2, 0, 2, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<MPoint> pts;
        std::vector<int> ids;
        for (size_t i = 0; i < r.pts.size(); ++i)
            pts.emplace_back(r.pts[i][0], r.pts[i][1], r.pts[i][2]), ids.push_back(int(i));
        std::vector<int> tris;
        vorlanhost::triangulatePolygon(pts, ids.data(), int(ids.size()), tris);
        EXPECT_EQ(tris, r.expected);
    }
}

}  // namespace
