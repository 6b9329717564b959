/*
 * Tests the planar outline, the orientation sign and the 3D collision hull against hand-written
 * answers and independent oracles. Tables cover shapes and inputs that give no hull, while random
 * clouds are compared with a brute-force search over all planes. Successful hulls from the
 * incremental path go through expectWellFormed, which checks closure, triangle count and index
 * order. Many comparisons are exact, so they rely on hull points being unchanged input coordinates
 * and on one canonical order of points and triangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <tuple>

#include "core/bind/ConvexHull.h"
#include "core/record/BindData.h"

namespace vorlan {
namespace {

using Triangles = std::vector<std::array<std::int32_t, 3>>;

// Leaves z at zero, which is also what the expected outlines contain, so the row with nonzero z
// passes only if the outline clears it.
Point xy(double x, double y) {
    return {x, y, 0.0};
}

// Expected outlines start at the point with the smallest x, then y, and run counter-clockwise.
// Input without area gives an empty outline rather than a segment or a point.
TEST(ConvexOutline, Shapes) {
    struct Row {
        const char* name;
        std::vector<Point> points;
        std::vector<Point> expected;
    } rows[] = {
        {"square with edge midpoints, a center and duplicates",
         {xy(1, 1), xy(0, 0), xy(1, 0), xy(0.5, 0), xy(0, 1), xy(0.5, 0.5), xy(0, 0), xy(0, 0.5), xy(1, 1)},
         {xy(0, 0), xy(1, 0), xy(1, 1), xy(0, 1)}},
        {"triangle, z dropped", {{0, 0, 5}, {2, 0, -1}, {0, 2, 3}}, {xy(0, 0), xy(2, 0), xy(0, 2)}},
        {"two points", {xy(0, 0), xy(1, 1)}, {}},
        {"one point three times", {xy(3, 3), xy(3, 3), xy(3, 3)}, {}},
        {"collinear", {xy(0, 0), xy(1, 1), xy(2, 2), xy(3, 3)}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The vectors are compared element by element, so the same polygon started at another
        // corner or wound the other way would fail.
        EXPECT_EQ(convexOutline(row.points), row.expected);
    }
}

TEST(ConvexOutline, NearlyCollinearOrientationMatchesExactSign) {
    // Points on a long, slightly bent line, at coordinates where a plain cross product loses
    // its sign. The exact sign comes from long double on integers scaled to exact values.
    std::mt19937_64 rng(5);
    std::uniform_int_distribution<std::int64_t> coordinate(-(1LL << 26), 1LL << 26);
    int disagreements = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        // Integers below 2^26 keep every product exact in a 64-bit integer.
        const std::int64_t ax = coordinate(rng), ay = coordinate(rng);
        const std::int64_t dx = coordinate(rng), dy = coordinate(rng);
        const std::int64_t bx = ax + dx, by = ay + dy;
        // With e1 = trial % 3 - 1 and e2 = trial % 5 - 2, the determinant below reduces to dx * e2
        // - dy * e1, tiny beside its two products. For trial 7 both offsets are 0, so the three
        // points are exactly collinear and the expected sign is 0.
        const std::int64_t cx = ax + 2 * dx + (trial % 3) - 1, cy = ay + 2 * dy + (trial % 5) - 2;
        // Each product can slightly exceed 2^53, where a double starts to round, but stays far
        // inside 64 bits.
        const std::int64_t exact = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
        const double scale = 1.0 / 1024.0;  // exact in binary
        // Scaling the coordinates by a power of two scales the determinant by a positive factor,
        // so its sign can be compared with the integer one.
        const double got =
            orientation2D(xy(ax * scale, ay * scale), xy(bx * scale, by * scale), xy(cx * scale, cy * scale));
        const int expectedSign = (exact > 0) - (exact < 0);
        const int gotSign = (got > 0) - (got < 0);
        // Mismatches are counted and checked once after the loop, so a broken predicate gives one
        // failure instead of thousands.
        if (expectedSign != gotSign) ++disagreements;
    }
    EXPECT_EQ(disagreements, 0);
}

// Independent oracle: the hull's vertices are the points through which some plane has all
// other points strictly on one side (points in general position).
std::set<std::tuple<double, double, double>> bruteForceHullVertices(const std::vector<Point>& p) {
    std::set<std::tuple<double, double, double>> out;
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            for (std::size_t k = j + 1; k < n; ++k) {
                const Vec3 normal = cross(p[j] - p[i], p[k] - p[i]);
                int above = 0, below = 0;
                for (std::size_t m = 0; m < n; ++m) {
                    // The plane's own corners are skipped because rounding could put them slightly
                    // off it and spoil the one-sided test.
                    if (m == i || m == j || m == k) continue;
                    const double s = dot(normal, p[m] - p[i]);
                    above += s > 0;
                    below += s < 0;
                }
                // A point with s equal to 0 counts for neither side, which is why the input must
                // have no four coplanar points. With n = 4 each triple has a single other point,
                // so all four faces qualify.
                if (above == 0 || below == 0) {
                    for (std::size_t v : {i, j, k}) out.insert({p[v].x, p[v].y, p[v].z});
                }
            }
        }
    }
    return out;
}

void expectWellFormed(const CollisionHull& hull) {
    EXPECT_TRUE(hull.built);
    EXPECT_TRUE(isClosedConvexHull(hull.points, hull.triangles));
    // Euler's formula for a closed triangle mesh: V - E + F = 2 with E = 3F / 2 gives F = 2V - 4,
    // so 8 corners need 12 triangles.
    EXPECT_EQ(hull.triangles.size(), 2 * hull.points.size() - 4);
    // Starting each triangle at its smallest index fixes its rotation without changing its
    // winding, so triangle lists can be compared directly.
    for (const auto& t : hull.triangles) EXPECT_TRUE(t[0] < t[1] && t[0] < t[2]);
}

TEST(CollisionHull, NoHull) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        std::vector<Point> points;
    } rows[] = {
        {"three points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"four points, two equal", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}}},
        {"NaN coordinate", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, nan}}},
        {"infinite coordinate", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, inf}}},
        {"on one line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {-1, -1, -1}}},
        // A zero-thickness plate: no volume, and the box fallback is not tried either.
        {"flat plate", {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0.5, 0.2, 1}, {0.3, 0.9, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A failed build must leave both lists empty, not partly filled.
        const CollisionHull hull = buildCollisionHull(row.points);
        EXPECT_FALSE(hull.built);
        EXPECT_TRUE(hull.points.empty());
        EXPECT_TRUE(hull.triangles.empty());
    }
}

TEST(CollisionHull, Tetrahedron) {
    const CollisionHull hull = buildCollisionHull({{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    expectWellFormed(hull);
    // The input starts with (0, 0, 1), but the hull lists its points by x, then y, then z.
    EXPECT_EQ(hull.points, (std::vector<Point>{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
    EXPECT_EQ(hull.triangles.size(), 4u);
}

TEST(CollisionHull, CubeCornersWithInteriorAndFacePoints) {
    std::vector<Point> points;
    // Bits 0, 1 and 2 of k choose the sign of x, y and z: k = 5 gives (2, -2, 2).
    for (int k = 0; k < 8; ++k)
        points.emplace_back(k & 1 ? 2.0 : -2.0, k & 2 ? 2.0 : -2.0, k & 4 ? 2.0 : -2.0);
    const CollisionHull corners = buildCollisionHull(points);
    expectWellFormed(corners);
    ASSERT_EQ(corners.points.size(), 8u);
    EXPECT_EQ(corners.triangles.size(), 12u);
    EXPECT_TRUE(std::is_sorted(
        corners.points.begin(), corners.points.end(),
        [](const Point& a, const Point& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); }));
    EXPECT_TRUE(std::is_sorted(corners.triangles.begin(), corners.triangles.end()));
    for (const auto& t : corners.triangles) {
        // Outward: the normal points away from the cube's center (the origin).
        const Point &a = corners.points[t[0]], &b = corners.points[t[1]], &c = corners.points[t[2]];
        // For each half face the normal has length 16 and the plane lies 2 from the origin, so an
        // outward triangle gives 32 and an inward one -32.
        EXPECT_GT(dot(cross(b - a, c - a), a.asVector()), 0.0);
    }

    // Points inside, and on faces and edges, never become hull points.
    std::vector<Point> more = points;
    for (const Point& p :
         std::vector<Point>{{0, 0, 0}, {1, -1, 0.5}, {2, 0, 0}, {0, 2, 1}, {2, 2, 0}, {-2, 0.5, -2}}) {
        more.push_back(p);
    }
    const CollisionHull withExtras = buildCollisionHull(more);
    EXPECT_EQ(withExtras.points, corners.points);
    // Equal triangles also mean the same diagonal on each square face, so the extra coplanar
    // points must not influence how a face is split.
    EXPECT_EQ(withExtras.triangles, corners.triangles);
}

TEST(CollisionHull, RandomCloudsMatchBruteForceInAnyOrder) {
    std::mt19937_64 rng(17);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        // Sizes run from 4 to 33 and repeat every 30 trials, the scale every 7, so no pair of size
        // and scale occurs twice in 200 trials.
        const int n = 4 + trial % 30;
        const double scale = std::pow(10.0, trial % 7 - 3);  // millimetres to kilometres
        std::vector<Point> points;
        for (int i = 0; i < n; ++i)
            points.emplace_back(scale * gauss(rng), scale * gauss(rng), scale * 0.3 * gauss(rng));
        const CollisionHull hull = buildCollisionHull(points);
        expectWellFormed(hull);
        std::set<std::tuple<double, double, double>> got;
        for (const Point& p : hull.points) got.insert({p.x, p.y, p.z});
        EXPECT_EQ(got, bruteForceHullVertices(points));

        // The shuffle draws from the same generator as the clouds, so removing it would change the
        // clouds of later trials.
        std::shuffle(points.begin(), points.end(), rng);
        const CollisionHull shuffled = buildCollisionHull(points);
        EXPECT_EQ(shuffled.points, hull.points);
        EXPECT_EQ(shuffled.triangles, hull.triangles);
    }
}

TEST(CollisionHull, BoxFallbackWhenTheIncrementalHullBreaks) {
    // A slab 1.6e-9 thick on the unit box: thick enough to start a tetrahedron, too thin for
    // the incremental hull to stay consistent. The island gets its bounding box.
    const std::vector<Point> slab = {
        {-0x1.42062ffa63ff6p-1, -0x1.bedf58a0e391p-1, -0x1.69eaa3b340ccap-30},
        {0x1.909baefe8f966p-1, 0x1.730943cd5ae9p-3, 0x1.250d3a6abff34p-30},
        {0x1.b614b30db6868p-3, -0x1.eb31f8303a1a3p-1, 0x1.89475f3715cdcp-30},
        {0x1.eab7999f48dd8p-2, -0x1.3a5ac947170c8p-3, 0x1.c4eaf8521e3bep-40},
        {0x1.c3becf5742b8p-7, 0x1.e6f3f688fa5cp-6, -0x1.c14425f1fd337p-31},
        {-0x1.6d9d468190d66p-1, -0x1.9d8187e77e07p-4, -0x1.e13b518940563p-34},
        {-0x1.2653e352572b8p-3, 0x1.4a66f793bee74p-2, 0x1.24b2955e7882fp-32},
        {-0x1.e9d02f02408d4p-2, 0x1.04b156a263efp-4, -0x1.4075e6244fa95p-34},
        {0x1.79f49c6f5778p-2, -0x1.eb8f1d7fa42a2p-2, 0x1.6133b95aacfbdp-30},
        {0x1.d20a72e2fd414p-1, 0x1.a96aa92b4d01ap-1, 0x1.d1be8fba9e2a3p-32},
        {-0x1.ed3c4023f8c9p-3, 0x1.9f18b7df2540cp-2, 0x1.f13a8d769c14ep-31},
        {0x1.0af446bbaf494p-2, -0x1.e54b34f466aa8p-3, -0x1.259bc9085c15bp-34},
        {-0x1.049aa17345df8p-2, 0x1.f590a30c11c3ep-1, 0x1.0fbb1b8d77084p-31},
    };
    Point lo = slab[0], hi = slab[0];
    for (const Point& p : slab) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const CollisionHull hull = buildCollisionHull(slab);
    EXPECT_TRUE(hull.built);
    ASSERT_EQ(hull.points.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        // Corner k takes the high side of x, y and z for its bits 0, 1 and 2. This order has x
        // changing fastest, unlike the sorted order of an incremental hull, so the check also
        // shows that the fallback ran.
        EXPECT_EQ(hull.points[k], Point(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z));
    }
    // Two outward triangles per side, in the order low z, high z, low x, high x, low y, high y.
    // The list is fixed and not sorted.
    const Triangles table = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 4, 6}, {0, 6, 2},
                             {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3}};
    EXPECT_EQ(hull.triangles, table);
    EXPECT_TRUE(isClosedConvexHull(hull.points, hull.triangles));
}

}  // namespace
}  // namespace vorlan
