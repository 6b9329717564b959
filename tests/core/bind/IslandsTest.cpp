/*
 * Tests how a mesh is split into connected islands and how each island's rest geometry is
 * measured. The partition is checked first, then most geometry tests go through measure, which
 * runs extraction, centre and radius, face normal and footprint in that order on the first island.
 * Expected values come from plates and planks small enough to work out by hand, and signs are
 * fixed only where the result defines them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/bind/Islands.h"
#include "support/MeshFixtures.h"

namespace vorlan {
namespace {

MeshSnapshot mesh(std::vector<Point> points, const std::vector<std::vector<std::int32_t>>& polygons) {
    return testing::makeSnapshot(std::move(points), polygons);
}

// Only the number of points matters to the partition test, since islands come from shared vertex
// ids and not from positions.
std::vector<Point> pointsOnX(int n) {
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) p.emplace_back(i, 0.0, 0.0);
    return p;
}

TEST(Islands, ExtractionNumbersIslandsBySmallestVertex) {
    // scaleIds maps a vertex to its island, and islandPolygons maps an island to its polygons. A
    // lone vertex therefore still has an entry, with an empty polygon list.
    struct Row {
        const char* name;
        int vertexCount;
        std::vector<std::vector<std::int32_t>> polygons;
        std::vector<std::int32_t> scaleIds;
        std::vector<std::vector<std::int32_t>> islandPolygons;
    } rows[] = {
        {"no vertices", 0, {}, {}, {}},
        {"lone vertex is its own island", 4, {{0, 1, 2}}, {0, 0, 0, 1}, {{0}, {}}},
        {"numbering follows the smallest vertex, not the polygon order",
         6,
         {{3, 4, 5}, {0, 1, 2}},
         {0, 0, 0, 1, 1, 1},
         {{1}, {0}}},
        {"pieces joined through a shared vertex",
         5,
         {{4, 2, 3}, {0, 4}, {1, 1}},
         {0, 1, 0, 0, 0},
         {{0, 1}, {2}}},
        {"one-vertex polygon joins nothing", 3, {{2}, {0, 1}}, {0, 0, 1}, {{1}, {0}}},
        {"interleaved ids", 6, {{0, 2, 4}, {1, 3, 5}}, {0, 1, 0, 1, 0, 1}, {{0}, {1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MeshSnapshot m = mesh(pointsOnX(row.vertexCount), row.polygons);
        // In the shared vertex row, {4, 2, 3} and {0, 4} meet at vertex 4 and form island 0, since
        // that group holds vertex 0. The polygon {1, 1} repeats one vertex, so it joins nothing
        // and vertex 1 becomes island 1.
        const IslandPartition part = extractIslands(m, polygonStarts(m));
        EXPECT_EQ(part.scaleIds, row.scaleIds);
        EXPECT_EQ(part.islandPolygons, row.islandPolygons);
        // A fatal check, because the loops below pair each island's vertices with its number.
        ASSERT_EQ(part.islandVertices.size(), row.islandPolygons.size());
        // Every vertex in exactly one island, lists ascending and consistent with scaleIds.
        std::vector<int> seen(row.vertexCount, 0);
        for (std::size_t i = 0; i < part.islandVertices.size(); ++i) {
            EXPECT_TRUE(std::is_sorted(part.islandVertices[i].begin(), part.islandVertices[i].end()));
            for (std::int32_t v : part.islandVertices[i]) {
                ++seen[v];
                EXPECT_EQ(part.scaleIds[v], static_cast<std::int32_t>(i));
            }
        }
        // A count of 0 would be a lost vertex, and 2 a vertex listed twice.
        for (int count : seen) EXPECT_EQ(count, 1);
    }
}

// Rest geometry of one island from its vertices, as the builder runs it with a given frame.
BindIsland measure(const MeshSnapshot& m, const Matrix4& frame = Matrix4::identity()) {
    // Only the first island is measured, so the mesh needs at least one vertex, and geometry meant
    // to be measured together must be connected.
    const std::vector<std::size_t> starts = polygonStarts(m);
    const IslandPartition part = extractIslands(m, starts);
    BindIsland island;
    // Centre and radius go in before the footprint step, which takes the island as its output and
    // may replace the 3D radius with the one measured in the plate.
    const CenterAndRadius cr = islandCenterAndRadius(part.islandVertices[0], m.points);
    island.center = cr.center;
    island.radius = cr.radius;
    // The frame's third row is the reference that decides which way the normal faces, and it
    // stands in when the polygons have no area.
    const Vec3 normal = islandFaceNormal(part.islandPolygons[0], m, starts, frame.row(2));
    computeFootprint(part.islandVertices[0], m.points, normal, frame, island);
    return island;
}

void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Islands, FootprintShapes) {
    // The footprint is a segment widened by a radius. The segment's half-length is the long half
    // extent minus the short one: 1 - 1 = 0 for the square and 5 - 1 = 4 for the plank. In both
    // cases the corners lie √2 from the nearest segment point.
    const double h2 = std::sqrt(2.0);
    struct Row {
        const char* name;
        MeshSnapshot mesh;
        Point center, footprintCenter;
        double radius, halfLength, footprintRadius;
        std::size_t hullSize;
    } rows[] = {
        {"single vertex", mesh({{1, 2, 3}}, {}), {1, 2, 3}, {1, 2, 3}, 0.0, 0.0, 0.0, 0},
        // A straight line has no width: a disc on the middle of its extent, radius half of it.
        {"two vertices on a line",
         mesh({{0, 0, 0}, {4, 0, 0}}, {{0, 1}}),
         {2, 0, 0},
         {2, 0, 0},
         2.0,
         0.0,
         2.0,
         0},
        {"square plate",
         mesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 1, 2, 3}}),
         {0, 0, 0},
         {0, 0, 0},
         h2,
         0.0,
         h2,
         4},
        // Corners (±5, ±1): core segment ±4 along the plank, the corners √2 from its ends.
        {"plank",
         mesh({{-5, -1, 0}, {5, -1, 0}, {5, 1, 0}, {-5, 1, 0}}, {{0, 1, 2, 3}}),
         {0, 0, 0},
         {0, 0, 0},
         std::sqrt(26.0),
         4.0,
         h2,
         4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BindIsland island = measure(row.mesh);
        expectNear(island.center.asVector(), row.center.asVector());
        expectNear(island.footprintCenter.asVector(), row.footprintCenter.asVector());
        EXPECT_NEAR(island.radius, row.radius, 1e-12);
        EXPECT_NEAR(island.footprintHalfLength, row.halfLength, 1e-12);
        EXPECT_NEAR(island.footprintRadius, row.footprintRadius, 1e-12);
        // The point and the line enclose no area, so their outline is empty, while each plate
        // keeps its four corners.
        EXPECT_EQ(island.hull.size(), row.hullSize);
        EXPECT_NEAR(island.footprintAxis.length(), 1.0, 1e-12);
        EXPECT_NEAR(island.footprintNormal.length(), 1.0, 1e-12);
    }
}

TEST(Islands, SingleVertexKeepsDefaults) {
    const BindIsland island = measure(mesh({{1, 2, 3}}, {}));
    // With the identity frame these defaults equal its first and third rows, so a lone vertex
    // still has usable unit directions.
    EXPECT_EQ(island.footprintAxis, Vec3(1, 0, 0));
    EXPECT_EQ(island.footprintNormal, Vec3(0, 0, 1));
    EXPECT_TRUE(island.hull.empty());
}

TEST(Islands, PlankAxisAndOutline) {
    // The plank turned 30 degrees in its plane: the axis follows it, and the outline is the four
    // corners counter-clockwise in footprint coordinates.
    const double c = std::cos(0.5235987755982988), s = std::sin(0.5235987755982988);
    std::vector<Point> corners;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{-5, -1}, {5, -1}, {5, 1}, {-5, 1}}) {
        corners.emplace_back(c * x - s * y, s * x + c * y, 7.0);
    }
    const BindIsland island = measure(mesh(corners, {{0, 1, 2, 3}}));
    // The absolute value accepts both directions along the plank, as the axis has no preferred
    // end.
    EXPECT_NEAR(std::fabs(dot(island.footprintAxis, Vec3(c, s, 0))), 1.0, 1e-12);
    EXPECT_NEAR(island.footprintHalfLength, 4.0, 1e-12);
    ASSERT_EQ(island.hull.size(), 4u);
    double area = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point& a = island.hull[i];
        const Point& b = island.hull[(i + 1) % 4];
        // The shoelace sum: each term is twice the signed area of the triangle formed by the
        // origin and one edge.
        area += a.x * b.y - b.x * a.y;
        EXPECT_NEAR(std::fabs(a.x), 5.0, 1e-12);
        EXPECT_NEAR(std::fabs(a.y), 1.0, 1e-12);
        // The plank lies at height 7, but the outline is stored in the footprint's own plane, so z
        // is exactly 0.
        EXPECT_EQ(a.z, 0.0);
    }
    EXPECT_NEAR(area / 2.0, 20.0, 1e-9);  // positive: counter-clockwise
}

TEST(Islands, SquarePlateAxisFollowsTheFrame) {
    // Equal moments: the axis is the frame's first row projected into the plate's plane.
    Matrix4 frame;
    // Removing the part along the plate's normal z from (0, 1, 0.5) leaves +y, which is the axis
    // expected below. The sign is checked too, unlike in the plank test.
    frame.setRow(0, Vec3(0.0, 1.0, 0.5).normalized());
    const BindIsland island =
        measure(mesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 1, 2, 3}}), frame);
    expectNear(island.footprintAxis, Vec3(0, 1, 0));
    EXPECT_NEAR(island.footprintHalfLength, 0.0, 1e-12);
}

TEST(Islands, RadiusIsMeasuredInThePlate) {
    // A vertex lifted along the normal does not widen the footprint, only the 3D radius.
    const MeshSnapshot m =
        mesh({{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 10}}, {{0, 3, 1, 2}, {4}});
    const std::vector<std::size_t> starts = polygonStarts(m);
    const IslandPartition part = extractIslands(m, starts);
    // The lifted vertex is its own island in this mesh; put all five in one island by hand.
    const std::vector<std::int32_t> all{0, 1, 2, 3, 4};
    BindIsland island;
    const CenterAndRadius cr = islandCenterAndRadius(all, m.points);
    island.center = cr.center;
    island.radius = cr.radius;
    // The mean of the five vertices is (0, 0, 2), so the lifted vertex is 8 away and the other
    // four √5.
    EXPECT_NEAR(island.radius, 8.0, 1e-12);
    // The normal comes from the flat polygon alone, whose corners run counter-clockwise seen from
    // +z.
    computeFootprint(all, m.points, islandFaceNormal(part.islandPolygons[0], m, starts, Vec3(0, 0, 1)),
                     Matrix4::identity(), island);
    // The footprint step has replaced the 8 with the distance in the plate, where the lifted
    // vertex falls on the centre and the rim lies at 1.
    EXPECT_NEAR(island.radius, 1.0, 1e-12);
    expectNear(island.footprintNormal, Vec3(0, 0, 1));
}

TEST(Islands, FaceNormal) {
    const Vec3 up{0, 0, 1};
    struct Row {
        const char* name;
        MeshSnapshot mesh;
        Vec3 reference, expected;
    } rows[] = {
        // Concave L-shaped hexagon, counter-clockwise: the fan from its first vertex still sums
        // to the area-weighted normal.
        {"concave polygon",
         mesh({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3, 4, 5}}), up,
         up},
        {"turned to agree with the reference", mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), -up,
         -up},
        {"polygons of two vertices add nothing", mesh({{0, 0, 0}, {1, 0, 0}}, {{0, 1}}), Vec3(0, 2, 0),
         Vec3(0, 1, 0)},
        {"no area and no reference", mesh({{0, 0, 0}, {1, 0, 0}}, {{0, 1}}), Vec3(), up},
        // Two opposite faces of equal area cancel; the reference decides.
        {"cancelling faces", mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}}), Vec3(1, 0, 0),
         Vec3(1, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::size_t> starts = polygonStarts(row.mesh);
        const IslandPartition part = extractIslands(row.mesh, starts);
        // For the L shape, the four fan triangles have doubled areas 2, 1, 1 and 2, which sum to
        // 6, twice its area of 3. Without any area the reference is returned at unit length, so
        // (0, 2, 0) becomes (0, 1, 0), and a zero reference gives +z.
        expectNear(islandFaceNormal(part.islandPolygons[0], row.mesh, starts, row.reference), row.expected);
    }
}

TEST(Islands, PerpendicularTo) {
    // The list includes both directions of x and a vector close to it, because projecting the x
    // axis onto the plane leaves nothing when n is ±x.
    const Vec3 inputs[] = {
        {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, Vec3(1, 1, 1).normalized(), Vec3(0.95, 0.1, 0.3).normalized(),
        {-1, 0, 0}};
    for (const Vec3& n : inputs) {
        const Vec3 p = perpendicularTo(n);
        EXPECT_NEAR(p.length(), 1.0, 1e-12);
        EXPECT_NEAR(dot(p, n), 0.0, 1e-12);
    }
    // These two fix which perpendicular is picked, not just that it is one: +x for a normal along
    // z, and +y for a normal along x.
    expectNear(perpendicularTo(Vec3(0, 0, 1)), Vec3(1, 0, 0));
    expectNear(perpendicularTo(Vec3(1, 0, 0)), Vec3(0, 1, 0));
}

}  // namespace
}  // namespace vorlan
