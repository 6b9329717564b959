/*
 * Checks the convex shapes built from a bind island, a pose, a normal and solve settings, and the
 * helpers around them: hull edges, unique axes, bounds overlap and projection. The shape tests go
 * through build() and settingsFor(), so their expected numbers depend on a scale of 1 and a
 * thickness of 0.01. Expected values come from closed-form geometry, from a plain second
 * implementation inside the test, or from another route through the library that must give equal
 * results. Random cases use fixed seeds, and one generator feeds a whole test, so adding or
 * reordering rows changes the data that later rows get.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "core/solve/collision/CollisionShape.h"
#include "core/solve/collision/ContactCache.h"
#include "support/ConvexFixtures.h"

namespace vorlan {
namespace {

using fixtures::baseIsland;
using fixtures::unitCubeIsland;

const double kPi = std::acos(-1.0);

// Passes no ready-made edge list and fixes both trailing flags. Tests that hand over their own
// edges, or read shape.edges, call buildCollisionShape directly instead.
Shape build(const BindIsland& island, const SolveSettings& settings, const Matrix4& pose = Matrix4{},
            const Vec3& normal = {0.0, 0.0, 1.0}) {
    return buildCollisionShape(island, pose, normal, settings, nullptr, false, true);
}

// The literals 0.005, 0.01, 0.295 and 0.305 in the tests below follow from this thickness: half of
// it lies on each side of the middle plane. Change it and those expectations must change too.
SolveSettings settingsFor(CollisionMode mode) {
    SolveSettings s;
    s.collisionMode = mode;
    s.collisionScale = 1.0;
    s.collisionThickness = 0.01;
    return s;
}

// The profile is a regular 16-gon drawn around the circle, not inside it, so the prism covers the
// whole island radius. Two rings of 16 corners make the 32 vertices.
TEST(CollisionShape, RadiusPrismCircumscribesTheIslandRadius) {
    BindIsland island = baseIsland();
    island.center = {1.0, 2.0, 3.0};
    island.samples[0].restPoint = island.center;
    island.radius = 0.4;
    const Shape shape = build(island, settingsFor(CollisionMode::Radius));

    ASSERT_EQ(shape.vertices.size(), 32u);
    // In a regular 16-gon the angle between a side's midpoint and its corner is pi/16, so a side
    // distance of 0.4 puts the corners at 0.4 / cos(pi/16), about 0.4078.
    const double corner = 0.4 / std::cos(kPi / 16);
    for (std::size_t i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        const Vec3 d = shape.vertices[i] - island.center;
        EXPECT_NEAR(std::hypot(d.x, d.y), corner, 1e-12);
        // Vertices 0 to 15 form the lower ring and 16 to 31 the upper one; the neighbour lookup
        // below relies on this order.
        EXPECT_NEAR(d.z, i < 16 ? -0.005 : 0.005, 1e-15);
        // Every side's midpoint touches the circle of the island radius.
        const Vec3 m = (shape.vertices[i] - island.center) +
                       (shape.vertices[i % 16 == 15 ? i - 15 : i + 1] - island.center);
        // m is the sum of two neighbouring corners, hence the division by 2. The neighbour index
        // wraps within its own ring: 15 goes back to 0 and 31 to 16.
        EXPECT_NEAR(std::hypot(m.x, m.y) / 2, 0.4, 1e-12);
    }
    EXPECT_NEAR(shape.boundsMax.z - shape.boundsMin.z, 0.01, 1e-15);
    EXPECT_NEAR(shape.worldCentroid.distanceTo(island.center), 0.0, 1e-12);
    // Opposite sides are parallel, so 8 side normals and the cap; 8 side directions and the height.
    EXPECT_EQ(shape.faceAxes.size(), 9u);
    EXPECT_EQ(shape.edgeAxes.size(), 9u);
    // The width across the sides is at least 0.8, so the thickness is the smallest width.
    EXPECT_NEAR(shape.minWidth, 0.01, 1e-15);
    EXPECT_FALSE(shape.exactHull);
    EXPECT_TRUE(shape.soaReady);
}

// Each row builds one island in two ways, under the mode being tested and as the simpler kind it
// should reduce to, and compares the results.
TEST(CollisionShape, ProfilesThatFallBackToOtherKinds) {
    BindIsland capsule = baseIsland();
    capsule.footprintCenter = {0.5, -1.0, 2.0};
    capsule.footprintAxis = Vec3{1.0, 1.0, 0.0}.normalized();
    capsule.footprintRadius = 0.3;
    capsule.footprintHalfLength = 0.0;
    // Differs from the footprint radius of 0.3 on purpose: a capsule that took its size from the
    // island radius would not match the reference circle.
    capsule.radius = 0.9;

    BindIsland circle = capsule;  // a Radius shape of the footprint circle
    circle.center = capsule.footprintCenter;
    circle.radius = capsule.footprintRadius;

    BindIsland stadium = capsule;
    stadium.footprintHalfLength = 0.25;
    BindIsland twoPointOutline = stadium;  // too short an outline: the capsule profile
    twoPointOutline.hull = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}};

    struct Row {
        const char* name;
        BindIsland island;
        CollisionMode mode;
        BindIsland reference;
        CollisionMode referenceMode;
    } rows[] = {
        {"capsule of half length 0 is the circle", capsule, CollisionMode::Capsule, circle,
         CollisionMode::Radius},
        {"hull without triangles, 2-point outline", twoPointOutline, CollisionMode::ConvexHull, stadium,
         CollisionMode::Capsule},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Shape shape = build(row.island, settingsFor(row.mode));
        const Shape reference = build(row.reference, settingsFor(row.referenceMode));
        ASSERT_EQ(shape.vertices.size(), 32u);
        // Compared exactly, without a tolerance, so the fallback has to reach the same arithmetic
        // as the reference mode and not just a similar outline.
        EXPECT_EQ(shape.vertices, reference.vertices);
        EXPECT_EQ(shape.faceAxes, reference.faceAxes);
        EXPECT_EQ(shape.edgeAxes, reference.edgeAxes);
    }
}

TEST(CollisionShape, FlatHullIsExtrudedByTheThickness) {
    BindIsland island = baseIsland();
    island.footprintCenter = {0.0, 0.0, 0.3};
    island.collisionHull = {{0, 0, 0.3}, {1, 0, 0.3}, {1, 1, 0.3}, {0, 1, 0.3}};
    // Both triangles of the square appear twice with opposite winding, so the flat hull is a
    // closed, two-sided surface.
    island.collisionTriangles = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    SolveSettings settings = settingsFor(CollisionMode::ConvexHull);
    const Shape shape = buildCollisionShape(island, Matrix4{}, {0, 0, 1}, settings, nullptr, true, true);

    ASSERT_EQ(shape.vertices.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Point& p = island.collisionHull[i];
        // The lower copies come first in hull order and the upper copies follow, so hull point i
        // is found at vertices i and 4 + i.
        EXPECT_NEAR(shape.vertices[i].distanceTo({p.x, p.y, 0.295}), 0.0, 1e-15);
        EXPECT_NEAR(shape.vertices[4 + i].distanceTo({p.x, p.y, 0.305}), 0.0, 1e-15);
    }
    EXPECT_FALSE(shape.exactHull);  // its faces pass through its centroid
    EXPECT_NEAR(shape.minWidth, 0.01, 1e-15);
    // The extruded square is a box: its rim edges give the side faces.
    for (const Vec3& normal : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        // Tells the rows apart in a failure message: 1 for the x normal, 2 for y and 3 for z.
        SCOPED_TRACE(normal.x + 2 * normal.y + 3 * normal.z);
        bool found = false;
        // An axis stands for both of its directions, so the sign of the dot product is dropped.
        for (const Vec3& axis : shape.faceAxes) found = found || std::fabs(dot(axis, normal)) > 1 - 1e-12;
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(shape.edges.size(), 2u * 5u + 4u);  // 5 hull edges (one diagonal) twice, 4 uprights
}

TEST(CollisionShape, CubeExtrasAndExactness) {
    const SolveSettings unit = settingsFor(CollisionMode::ConvexHull);
    SolveSettings flattened = unit;
    // Squashes the cube to a square with no height, so the shape no longer has the hull's own
    // faces and cannot count as exact.
    flattened.scaleZ = 0.0;
    struct Row {
        const char* name;
        BindIsland island;
        SolveSettings settings;
        bool exact;
    } rows[] = {
        {"unit cube", unitCubeIsland(), unit, true},
        {"scale 0 on z", unitCubeIsland(), flattened, false},
        {"radius prism", unitCubeIsland(), settingsFor(CollisionMode::Radius), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(build(row.island, row.settings).exactHull, row.exact);
    }

    const Shape cube = build(unitCubeIsland(), unit);
    EXPECT_EQ(cube.faceAxes.size(), 3u);
    EXPECT_EQ(cube.edgeAxes.size(), 3u);  // face diagonals are flat edges
    EXPECT_DOUBLE_EQ(cube.minWidth, 1.0);
    // The corners lie at (±0.5, ±0.5, ±0.5), so the squared distance from the centre is 3 * 0.25 =
    // 0.75. The cube's diagonal is sqrt(3), which the epsilon below multiplies by 1e-12.
    EXPECT_DOUBLE_EQ(cube.radiusSquared, 0.75);
    EXPECT_DOUBLE_EQ(cube.epsilon, std::sqrt(3.0) * 1e-12);
    EXPECT_EQ(cube.boundsMin, (Vec3{-0.5, -0.5, -0.5}));
    EXPECT_EQ(cube.boundsMax, (Vec3{0.5, 0.5, 0.5}));
    // One entry more than there are directions, so that the last direction's range has an end as
    // well. This must hold before the loop asks for any range.
    ASSERT_EQ(cube.edgeConeStart.size(), cube.edgeAxes.size() + 1);
    for (std::size_t k = 0; k < cube.edgeAxes.size(); ++k) {
        const ConeRange cones = conesOf(cube, k);
        // The cube's 12 edges fall into 3 directions, which leaves 4 cones for each.
        ASSERT_EQ(cones.size(), 4u);  // four parallel cube edges per direction
        for (const EdgeCone& cone : cones) EXPECT_TRUE(cone.valid);
    }
}

// A pose turning by 90 degrees about z around the origin, then moving by (1, 0, 0): with a weaker
// rotation strength the island turns less about its (scaled) center, which still lands where the
// pose puts it.
TEST(CollisionShape, RotationStrengthTurnsAboutThePivot) {
    BindIsland island = unitCubeIsland();
    // Off the origin, so that turning about the centre and turning about the origin give different
    // vertices.
    island.center = {0.25, 0.0, 0.0};
    Matrix4 pose = Quat::fromAxisAngle(kPi / 2, {0, 0, 1}).asMatrix();
    pose.setTranslation({1.0, 0.0, 0.0});
    struct Row {
        const char* name;
        double strength;
        double angle;
    } rows[] = {{"full", 1.0, kPi / 2}, {"half", 0.5, kPi / 4}, {"none", 0.0, 0.0}, {"negative", -1.0, 0.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SolveSettings settings = settingsFor(CollisionMode::ConvexHull);
        settings.rotationStrength = row.strength;
        settings.normalOffset = 0.5;
        // The normal has length 2 and is used as given: an offset of 0.5 lifts the shape by (0, 1,
        // 0), not by (0, 0.5, 0).
        const Shape shape = build(island, settings, pose, {0.0, 2.0, 0.0});
        const Matrix4 turn = Quat::fromAxisAngle(row.angle, {0, 0, 1}).asMatrix();
        // The full pose applies to the pivot whatever the strength is: (0.25, 0, 0) turns to (0,
        // 0.25, 0) and moves to (1, 0.25, 0) in every row.
        const Point pivotTarget = island.center * pose;
        for (std::size_t i = 0; i < island.collisionHull.size(); ++i) {
            const Vec3 expected = (island.collisionHull[i] - island.center) * turn + pivotTarget.asVector() +
                                  Vec3{0.0, 1.0, 0.0};
            EXPECT_NEAR((shape.vertices[i].asVector() - expected).length(), 0.0, 1e-12) << i;
        }
    }
}

// A hull moved rigidly from its rest shape, with the rest shape's de-duplication decisions
// replayed, is the shape the builder makes for that pose, bit for bit; anything but a rigid
// motion of an unscaled hull is refused.
TEST(CollisionShape, MovedHullIsTheBuiltOne) {
    std::mt19937_64 rng(7);
    Matrix4 shear;
    // Adds 0.3 of y to x, which changes lengths and angles, so the combined pose is no longer a
    // rigid motion.
    shear(1, 0) = 0.3;
    struct Row {
        const char* name;
        BindIsland island;
        CollisionMode mode;
        double scaleX, rotationStrength, normalOffset;
        bool sheared;
        bool moved;
    };
    // The last flag says whether the move is accepted. A weakened rotation with a lift is still a
    // rigid motion, so that row passes, while scale, shear and a mode other than the hull are
    // refused.
    const Row rows[] = {
        {"round hull", fixtures::hullIsland(fixtures::ellipsoidPoints(rng, 24, {0.6, 0.5, 0.4})),
         CollisionMode::ConvexHull, 1.0, 1.0, 0.0, false, true},
        {"flat hull, extruded", fixtures::hullIsland(fixtures::ellipsoidPoints(rng, 16, {0.05, 0.04, 1e-4})),
         CollisionMode::ConvexHull, 1.0, 1.0, 0.0, false, true},
        {"cube: coplanar triangles merged, flat edges skipped", unitCubeIsland(), CollisionMode::ConvexHull,
         1.0, 1.0, 0.0, false, true},
        {"rotation weakened, lifted", unitCubeIsland(), CollisionMode::ConvexHull, 1.0, 0.5, 0.1, false,
         true},
        {"island scaled", unitCubeIsland(), CollisionMode::ConvexHull, 2.0, 1.0, 0.0, false, false},
        {"pose sheared", unitCubeIsland(), CollisionMode::ConvexHull, 1.0, 1.0, 0.0, true, false},
        {"capsule", unitCubeIsland(), CollisionMode::Capsule, 1.0, 1.0, 0.0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SolveSettings settings = settingsFor(row.mode);
        settings.scaleX = row.scaleX;
        settings.rotationStrength = row.rotationStrength;
        settings.normalOffset = row.normalOffset;
        // Made once from the rest island and shared by all the poses, since a rigid motion leaves
        // the triangles' connectivity alone.
        const std::vector<HullEdge> edges = buildHullEdges(row.island);
        HullTemplate recorded;
        // This overload also fills the template with the decisions that later moves replay. The
        // check below shows that recording leaves the shape itself unchanged.
        const Shape rest = buildCollisionShape(restShapeInput(row.island, settings), edges, recorded);
        EXPECT_EQ(fixtures::shapeBits(rest), fixtures::shapeBits(buildCollisionShape(
                                                 restShapeInput(row.island, settings), &edges, false, true)));
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(trial);
            // Far from the origin too, where rounding of the moved vertices is largest.
            const Matrix4 pose =
                row.sheared ? shear * fixtures::randomPose(rng, 20.0) : fixtures::randomPose(rng, 20.0);
            const CollisionShapeInput input =
                collisionShapeInput(row.island, pose, fixtures::randomUnit(rng), settings);
            Shape moved;
            // A refusal is reported by the return value, and the output shape is not looked at in
            // that case.
            ASSERT_EQ(moveHullShape(input, edges, recorded, moved), row.moved);
            if (!row.moved) continue;
            const Shape built = buildCollisionShape(input, &edges, false, true);
            EXPECT_EQ(fixtures::shapeBits(moved), fixtures::shapeBits(built));
            // The first step alone: what the bounds tests and contact planes read is already the
            // built shape's, and the second step completes it to the whole.
            Shape placed;
            ASSERT_TRUE(placeMovedHull(input, recorded, placed));
            // Removes from the built shape what only the second step supplies. Until
            // completeMovedHull has run, a placed shape has no axes, cones or arcs, its tolerance
            // and minimum width read 0, and exactHull is false even for an exact hull.
            Shape withoutAxes = built;
            withoutAxes.faceIntervals.clear();
            withoutAxes.faceAxes.clear();
            withoutAxes.edgeAxes.clear();
            withoutAxes.edgeCones.clear();
            withoutAxes.edgeConeStart.clear();
            withoutAxes.edgeArcs.clear();
            withoutAxes.contactTolerance = withoutAxes.minWidth = 0.0;
            withoutAxes.exactHull = false;
            EXPECT_EQ(fixtures::shapeBits(placed), fixtures::shapeBits(withoutAxes));
            // Completes the same object in place and needs the input and template that placed it,
            // together with the edges.
            ASSERT_TRUE(completeMovedHull(input, edges, recorded, placed));
            EXPECT_EQ(fixtures::shapeBits(placed), fixtures::shapeBits(built));
        }
    }
}

// Four triangles have 12 sides, and each edge of a closed surface is shared by two of them, which
// gives 6 edges.
TEST(CollisionShape, HullEdgesAreSortedWithTheirTriangles) {
    BindIsland tetrahedron = baseIsland();
    tetrahedron.collisionHull = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    tetrahedron.collisionTriangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    const std::vector<HullEdge> edges = buildHullEdges(tetrahedron);
    // Each entry holds the two vertices, lower first, then the two triangles. Edge 0-1 is a side
    // of triangle 0, {0, 2, 1}, and of triangle 1, {0, 1, 3}, hence {0, 1, 0, 1}.
    const std::vector<std::vector<std::int32_t>> expected{{0, 1, 0, 1}, {0, 2, 0, 2}, {0, 3, 1, 2},
                                                          {1, 2, 0, 3}, {1, 3, 1, 3}, {2, 3, 2, 3}};
    ASSERT_EQ(edges.size(), expected.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((std::vector<std::int32_t>{edges[i].a, edges[i].b}),
                  (std::vector<std::int32_t>{expected[i][0], expected[i][1]}));
        EXPECT_EQ(edges[i].triangleCount, 2);
        EXPECT_EQ(edges[i].triangles, (std::array<std::int32_t, 2>{{expected[i][2], expected[i][3]}}));
    }
}

// Any triangle list, well formed or not: every side keyed by its undirected edge, in key order,
// each edge's triangles in triangle order (the first two kept, all counted).
TEST(CollisionShape, HullEdgesOfAnyTriangleList) {
    // A slow but simple reference: list every side, sort by edge, then merge equal neighbours. A
    // triangle with a repeated index is not dropped: {2, 2, 3} gives edge 2-2 once and edge 2-3
    // twice, with the same triangle in both slots.
    const auto expected = [](const std::vector<std::array<std::int32_t, 3>>& triangles) {
        std::vector<std::array<std::int32_t, 3>> sides;  // a, b, triangle
        for (std::size_t t = 0; t < triangles.size(); ++t)
            for (std::size_t k = 0; k < 3; ++k) {
                const std::int32_t i = triangles[t][k], j = triangles[t][(k + 1) % 3];
                sides.push_back({std::min(i, j), std::max(i, j), static_cast<std::int32_t>(t)});
            }
        // Sides are listed in triangle order, and a stable sort keeps that order among equal keys.
        // With a plain sort, the two triangles kept for an edge could be any of those sharing it.
        std::stable_sort(sides.begin(), sides.end(), [](const auto& x, const auto& y) {
            return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1];
        });
        std::vector<std::array<std::int32_t, 5>> edges;  // a, b, count, first two triangles
        for (const auto& side : sides) {
            if (edges.empty() || edges.back()[0] != side[0] || edges.back()[1] != side[1])
                edges.push_back({side[0], side[1], 0, -1, -1});
            auto& edge = edges.back();
            // Slots 3 and 4 take the first two triangles, and an unused slot stays -1. The count
            // goes on past 2, so an edge with five sides reports 5 but names two triangles.
            if (edge[2] < 2) edge[static_cast<std::size_t>(3 + edge[2])] = side[2];
            ++edge[2];
        }
        return edges;
    };
    std::mt19937_64 rng(11);
    // A closed triangulated hull of 24 points has 2 * 24 - 4 = 44 triangles. In the second row, 90
    // sides fall on just 10 possible keys, 6 real edges and 4 of the form i-i, so many triangles
    // share an edge.
    struct Row {
        const char* name;
        std::int32_t lowest, highest;
        int triangles;
    } rows[] = {
        {"a closed hull's range", 0, 23, 44},
        {"edges shared by many triangles", 0, 3, 30},
        {"negative indices", -5, 10, 20},
        {"indices far beyond the list", 0, 1 << 30, 10},
        {"no triangles", 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::uniform_int_distribution<std::int32_t> index(row.lowest, row.highest);
        std::vector<std::array<std::int32_t, 3>> triangles(static_cast<std::size_t>(row.triangles));
        // Braces evaluate their elements from left to right, which fixes the order of the three
        // draws.
        for (auto& t : triangles) t = {index(rng), index(rng), index(rng)};
        std::vector<std::array<std::int32_t, 5>> got;
        for (const HullEdge& e : buildHullEdges({triangles.data(), triangles.size()}))
            got.push_back({e.a, e.b, e.triangleCount, e.triangles[0], e.triangles[1]});
        EXPECT_EQ(got, expected(triangles));
    }
}

// The result is the index of the axis that now represents the direction, whether it was already
// there or was just appended, or kNoAxis for a vector without a usable direction, which leaves the
// list as it was.
TEST(CollisionShape, AddUniqueAxis) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Length and sign do not matter for a match: {0, 0, 7} finds axis 1 and {-3, 0, 0} finds axis
    // 0. The tiny vector is kept because its squared length, 2e-300, is still above the smallest
    // normal double.
    struct Row {
        const char* name;
        Vec3 v;
        std::size_t index;
        std::size_t sizeAfter;
    } rows[] = {
        {"zero", {0, 0, 0}, kNoAxis, 2},       {"not a number", {nan, 1, 0}, kNoAxis, 2},
        {"infinite", {inf, 0, 0}, kNoAxis, 2}, {"parallel, longer", {0, 0, 7}, 1, 2},
        {"antiparallel", {-3, 0, 0}, 0, 2},    {"within 1e-6 rad", {1, 1e-6, 0}, 0, 2},
        {"new direction", {0, 2, 0}, 2, 3},    {"tiny but valid", {1e-150, 1e-150, 0}, 2, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Vec3> axes{{1, 0, 0}, {0, 0, 1}};
        EXPECT_EQ(addUniqueAxis(axes, row.v), row.index);
        EXPECT_EQ(axes.size(), row.sizeAfter);
        // Rows that append must store a unit vector: {0, 2, 0} goes in with length 1.
        if (row.sizeAfter == 3 && row.index == 2) {
            EXPECT_NEAR(axes[2].length(), 1.0, 1e-15);
        }
    }
}

// The cube reaches 0.5 from its centre, so two copies touch at an offset of exactly 1. The rows
// bracket the margin: a gap of half an epsilon still overlaps, and one of four epsilons does not.
TEST(CollisionShape, BoundsOverlapUsesTheEpsilonMargin) {
    const Shape cube = build(unitCubeIsland(), settingsFor(CollisionMode::ConvexHull));
    const double eps = cube.epsilon;
    struct Row {
        const char* name;
        Vec3 offsetB;
        bool overlap;
    } rows[] = {
        {"overlapping", {0.5, 0.2, 0}, true},
        {"touching", {1.0, 0, 0}, true},
        {"apart within the margin", {1.0 + 0.5 * eps, 0, 0}, true},
        {"apart beyond the margin", {1.0 + 4 * eps, 0, 0}, false},
        {"apart along -z", {0, 0, -1.1}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(boundsOverlap(cube, {}, cube, row.offsetB), row.overlap);
        // Swapping the offsets reverses the direction between the shapes, so both sides of the
        // interval comparison are exercised.
        EXPECT_EQ(boundsOverlap(cube, row.offsetB, cube, {}), row.overlap);
    }
    // A default shape has no vertices and overlaps nothing, even at the same offset as the cube.
    EXPECT_FALSE(boundsOverlap(Shape{}, {}, cube, {}));
}

TEST(CollisionShape, VectorisedProjectionMatchesThePlainForm) {
    std::mt19937_64 rng(7);
    // Covers multiples of four and counts with one point left over, so that both full blocks and a
    // remainder are projected.
    for (int count : {4, 5, 24, 25}) {
        SCOPED_TRACE(count);
        const BindIsland island =
            fixtures::hullIsland(fixtures::ellipsoidPoints(rng, count, {0.7, 0.4, 0.2}));
        SolveSettings settings = settingsFor(CollisionMode::ConvexHull);
        const Shape arrays = build(island, settings, fixtures::randomPose(rng, 100.0));
        ASSERT_TRUE(arrays.soaReady);
        ASSERT_EQ(arrays.coordinateArrays[0].size(), arrays.vertices.size());
        Shape plain = arrays;
        // Both copies hold the same vertices and arrays, so this flag is the sole difference
        // between the two projections.
        plain.soaReady = false;
        for (int trial = 0; trial < 50; ++trial) {
            const Vec3 axis = fixtures::randomUnit(rng);
            // The origin lies one unit from a vertex, so the projections stay small even when the
            // pose has put the hull far from the world origin.
            const Point origin = arrays.vertices[trial % arrays.vertices.size()] + fixtures::randomUnit(rng);
            const Interval a = projectInterval(arrays, axis, origin);
            const Interval b = projectInterval(plain, axis, origin);
            // Exact equality is intended: the two forms have to round alike for each vertex, so
            // reordering the arithmetic in one of them would break this.
            EXPECT_EQ(a.min, b.min);
            EXPECT_EQ(a.max, b.max);
        }
    }
    const Interval empty = projectInterval(Shape{}, {1, 0, 0}, {});
    // With no vertices the interval stays inverted, its minimum above its maximum. The limits are
    // the largest finite doubles, not infinities.
    EXPECT_EQ(empty.min, std::numeric_limits<double>::max());
    EXPECT_EQ(empty.max, -std::numeric_limits<double>::max());
}

}  // namespace
}  // namespace vorlan
