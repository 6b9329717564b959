/*
 * Checks the geometry that bind data rests on and the way a BindData record is copied and moved.
 * The hull test feeds isClosedConvexHull closed volumes at several scales and variants that each
 * break one condition. The distance test holds segmentDistance against a separately written
 * reference on random segments, then against degenerate and parallel cases with known answers. The
 * last two cover the shared contact cache, the emptied source of a move, and the axis of a
 * footprint segment.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/record/BindData.h"
#include "core/record/Topology.h"
#include "core/solve/collision/ContactCache.h"

namespace vorlan {
namespace {

using Triangles = std::vector<std::array<std::int32_t, 3>>;

// The bits of the corner number choose the coordinates: 4 is x, 2 is y and 1 is z, so corner 5 is
// (scale, 0, scale). The cube's triangle list relies on this order.
std::vector<Point> cubePoints(double scale, Vec3 offset = {}) {
    std::vector<Point> p;
    for (int k = 0; k < 8; ++k)
        p.push_back(Point{(k & 4 ? scale : 0.0), (k & 2 ? scale : 0.0), (k & 1 ? scale : 0.0)} + offset);
    return p;
}

// The cube's six quads, each split in two, wound outward.
const Triangles kCubeTriangles = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
const std::vector<Point> kTetra = {Point{0, 0, 0}, Point{1, 0, 0}, Point{0, 1, 0}, Point{0, 0, 1}};
// Wound so that the normals point outward: for {1, 2, 3} the cross product of (-1, 1, 0) and (-1,
// 0, 1) is (1, 1, 1), away from the origin corner.
const Triangles kTetraTriangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// A closed triangle mesh around n points has 2n - 4 triangles, 4 for the tetrahedron and 12 for
// the cube. The "three points" row also meets that count with its 2 triangles and must still fail.
TEST(ClosedConvexHull, AcceptsClosedOutwardConvexVolumesAtAnyScale) {
    struct Row {
        const char* name;
        std::vector<Point> points;
        Triangles triangles;
        bool expected;
    } rows[] = {
        {"no hull at all", {}, {}, true},
        {"tetrahedron", kTetra, kTetraTriangles, true},
        {"unit cube", cubePoints(1.0), kCubeTriangles, true},
        {"tiny cube far away", cubePoints(1e-6, {1e3, -2e3, 5e2}), kCubeTriangles, true},
        {"huge cube", cubePoints(1e6), kCubeTriangles, true},
        {"three points", {kTetra[0], kTetra[1], kTetra[2]}, {{0, 1, 2}, {0, 2, 1}}, false},
        {"wrong triangle count", kTetra, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}}, false},
        {"one face wound inward", kTetra, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 3, 2}}, false},
        {"all faces wound inward", kTetra, {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}, false},
        {"index out of range", kTetra, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 4}}, false},
        {"repeated index", kTetra, {{0, 2, 1}, {0, 1, 3}, {0, 3, 3}, {1, 2, 3}}, false},
        {"same triangle twice", kTetra, {{0, 2, 1}, {0, 1, 3}, {2, 1, 0}, {1, 2, 3}}, false},
        {"flat hull",
         {Point{0, 0, 0}, Point{1, 0, 0}, Point{0, 1, 0}, Point{1, 1, 0}},
         {{0, 1, 2}, {1, 3, 2}, {0, 2, 1}, {1, 2, 3}},
         false},
        {"non-finite point",
         {kTetra[0], kTetra[1], kTetra[2], Point{0, 0, INFINITY}},
         kTetraTriangles,
         false},
    };
    // A dented cube: one corner pulled inside makes two faces non-convex.
    std::vector<Point> dented = cubePoints(1.0);
    // Corners 3, 5 and 6 span the plane x + y + z = 2. The moved corner has the sum 1.8, so it
    // lies behind that plane, while the triangle list is still closed.
    dented[7] = Point{0.6, 0.6, 0.6};
    // A cube whose diagonal split disagrees between the two triangles of a face is not closed.
    Triangles openCube = kCubeTriangles;
    // The new triangle is outward and in the plane x = 0, and the count stays 12. Only the edges
    // give it away: the diagonals 0-3 and 1-2 now belong to one triangle each.
    openCube[1] = {1, 2, 0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isClosedConvexHull(row.points, row.triangles), row.expected);
    }
    EXPECT_FALSE(isClosedConvexHull(dented, kCubeTriangles));
    EXPECT_FALSE(isClosedConvexHull(cubePoints(1.0), openCube));
}

// Independent reference: the closest pair of two segments is either an interior critical point
// of both or involves an endpoint of one of them.
double pointSegment(const Point& p, const Point& a, const Point& b) {
    const Vec3 d = b - a;
    const double l = dot(d, d);
    // Clamping moves a foot point beyond the segment back to its nearer end. A segment of zero
    // length takes t = 0, which avoids the division and measures to a.
    const double t = l > 0.0 ? std::clamp(dot(p - a, d) / l, 0.0, 1.0) : 0.0;
    return (p - (a + d * t)).length();
}

// Takes the smallest of the four endpoint distances first, then lets an interior critical point
// lower it.
double referenceSegmentDistance(const Point& p1, const Point& q1, const Point& p2, const Point& q2) {
    double best = std::min({pointSegment(p1, p2, q2), pointSegment(q1, p2, q2), pointSegment(p2, p1, q1),
                            pointSegment(q2, p1, q1)});
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const double a = dot(d1, d1), b = dot(d1, d2), e = dot(d2, d2), c = dot(d1, r), f = dot(d2, r);
    const double denom = a * e - b * b;
    // denom is a * e times the squared sine of the angle between the segments, so the limit is
    // relative to their lengths. Parallel or zero-length segments stop here, which loses nothing:
    // their smallest distance is also reached at an endpoint.
    if (denom > 1e-12 * a * e) {
        const double s = (b * f - c * e) / denom, t = (a * f - b * c) / denom;
        if (s > 0 && s < 1 && t > 0 && t < 1) best = std::min(best, ((p1 + d1 * s) - (p2 + d2 * t)).length());
    }
    return best;
}

TEST(SegmentDistance, MatchesEndpointAndInteriorReference) {
    // The fixed seed repeats the same 2000 cases on each run, so the index printed on failure
    // finds the case again.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    auto point = [&] { return Point{u(rng), u(rng), u(rng)}; };
    for (int i = 0; i < 2000; ++i) {
        const Point p1 = point(), q1 = point(), p2 = point(), q2 = point();
        EXPECT_NEAR(segmentDistance(p1, q1, p2, q2), referenceSegmentDistance(p1, q1, p2, q2), 1e-9) << i;
    }
    struct Row {
        const char* name;
        Point p1, q1, p2, q2;
        double expected;
    } rows[] = {
        {"two points", Point{0, 0, 0}, Point{0, 0, 0}, Point{3, 4, 0}, Point{3, 4, 0}, 5.0},
        {"point and segment", Point{0, 1, 0}, Point{0, 1, 0}, Point{-1, 0, 0}, Point{1, 0, 0}, 1.0},
        {"segment and point", Point{-1, 0, 0}, Point{1, 0, 0}, Point{2, 1, 0}, Point{2, 1, 0},
         std::sqrt(2.0)},
        {"parallel overlapping", Point{0, 0, 0}, Point{2, 0, 0}, Point{1, 1, 0}, Point{3, 1, 0}, 1.0},
        {"parallel apart", Point{0, 0, 0}, Point{1, 0, 0}, Point{3, 1, 0}, Point{4, 1, 0}, std::sqrt(5.0)},
        {"crossing", Point{-1, 0, 0}, Point{1, 0, 0}, Point{0, -1, 0.5}, Point{0, 1, 0.5}, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // For "parallel apart" the gap is 3 - 1 = 2 along x and 1 along y, hence sqrt(5).
        EXPECT_NEAR(segmentDistance(row.p1, row.q1, row.p2, row.q2), row.expected, 1e-15);
    }
}

TEST(BindData, CopySharesTheCacheAndMoveEmptiesTheSource) {
    BindData bind;
    bind.vertexCount = 3;
    bind.targetTopology = computeTopologySignature(3, {3}, {0, 1, 2});
    bind.scaleIds = {0, 0, 0};
    bind.islands.resize(1);
    bind.contactCache = std::make_shared<ContactReferenceCache>();
    const BindData copy = bind;
    EXPECT_EQ(copy.contactCache, bind.contactCache);
    EXPECT_EQ(copy.scaleIds, bind.scaleIds);

    // Moving a plain integer only copies it, so a vertexCount of 0 in the source needs a move that
    // resets it on purpose.
    BindData moved = std::move(bind);
    EXPECT_EQ(moved.vertexCount, 3);
    EXPECT_EQ(moved.contactCache, copy.contactCache);
    EXPECT_EQ(bind.vertexCount, 0);  // NOLINT(bugprone-use-after-move): the moved-from state is the contract
    EXPECT_EQ(bind.targetTopology, TopologySignature{});
    EXPECT_TRUE(bind.scaleIds.empty() && bind.islands.empty());
    EXPECT_EQ(bind.contactCache, nullptr);
}

TEST(BindData, FootprintSegmentFallsBackToX) {
    BindIsland island;
    island.footprintCenter = Point{1, 0, 0};
    island.footprintHalfLength = 2.0;
    island.footprintAxis = Vec3{0, 3, 0};
    // The axis of length 3 counts only as a direction: the end is 1 + 0 in x and 0 + 2 in y, where
    // using it unnormalised would give y = 6. A zero axis is replaced by x, so the start becomes 1
    // - 2 = -1.
    EXPECT_EQ(footprintSegment(island).end, Point(1, 2, 0));
    island.footprintAxis = Vec3{};
    EXPECT_EQ(footprintSegment(island).start, Point(-1, 0, 0));
}

}  // namespace
}  // namespace vorlan
