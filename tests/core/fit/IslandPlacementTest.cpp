/*
 * Checks how a fitted island is put into place: its rotation is blended by a strength about a
 * pivot, its scale is taken about the weighted centroid of its samples, and an offset is added
 * along the normal. The first tests pin blendIslandRotation and sampleCentroid to numbers worked
 * out by hand, and the next checks how placeIsland joins them. The last one moves a single island
 * rigidly, fits it, and compares the solver's work, the collision shape and the deformer's vertex
 * pass with what placeIsland gives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/deform/DeformPipeline.h"
#include "core/fit/IslandPlacement.h"
#include "core/solve/Solver.h"
#include "core/solve/collision/CollisionShape.h"
#include "core/solve/detail/SolverWork.h"
#include "support/ConvexFixtures.h"
#include "support/IslandFixtures.h"

namespace vorlan {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The vector part of a rotation's quaternion is the axis times sin(angle / 2) and w is cos(angle /
// 2), so atan2 of the two, doubled, gives the angle with its sign. An acos of w alone would lose
// the sign that the -0.25 pi row needs. The axis may have any length but zero.
double rotationAngleAbout(const Matrix4& m, const Vec3& axis) {
    const Quat q = Quat::fromMatrix(m);
    const Vec3 v{q.x, q.y, q.z};
    return 2.0 * std::atan2(dot(v, axis.normalized()), q.w);
}

TEST(IslandPlacement, BlendIslandRotationKeepsThePivot) {
    struct Row {
        const char* name;
        double angle;
        double strength;
        double expectedAngle;
    };
    // A turn of 1.5 pi is the same rotation as one of -0.5 pi, so half of it is expected at -0.25
    // pi and not at 0.75 pi.
    const Row rows[] = {
        {"strength 0 drops the rotation", 1.2, 0.0, 0.0},
        {"negative strength acts as 0", 1.2, -3.0, 0.0},
        {"half strength halves the angle", 1.2, 0.5, 0.6},
        {"three quarter turn blends the short way", 1.5 * kPi, 0.5, -0.25 * kPi},
        {"strength 0.9999 nearly keeps it", 1.2, 0.9999, 1.2 * 0.9999},
    };
    const Vec3 axis = Vec3{0.2, -0.4, 0.9}.normalized();
    const Point pivot{1, 2, 3};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Matrix4 m = Quat::fromAxisAngle(row.angle, axis).asMatrix();
        // The translation makes the check of the pivot below a real one: once the rotation is
        // weakened, keeping (4, -5, 6) as it is would put the pivot elsewhere than m does.
        m.setTranslation({4, -5, 6});
        const Matrix4 blended = blendIslandRotation(m, pivot, row.strength);
        EXPECT_NEAR(rotationAngleAbout(blended, axis), row.expectedAngle, 1e-9);
        const Matrix4 expectedRotation = Quat::fromAxisAngle(row.expectedAngle, axis).asMatrix();
        // The angle about the axis does not show a tilt of the axis itself, so the rotation rows
        // are compared too.
        for (int r = 0; r < 3; ++r) EXPECT_LT((blended.row(r) - expectedRotation.row(r)).length(), 1e-9);
        EXPECT_LT((pivot * blended).distanceTo(pivot * m), 1e-12);
    }
    Matrix4 m = Quat::fromAxisAngle(0.7, axis).asMatrix();
    m.setTranslation({1, 1, 1});
    // From strength 1 upwards m is expected back as it is, so there is no tolerance here; a trip
    // through a quaternion could move the last digits.
    for (double strength : {1.0, 2.0}) EXPECT_EQ(blendIslandRotation(m, pivot, strength), m);
}

TEST(IslandPlacement, SampleCentroidWeighsPositiveSamples) {
    struct Row {
        const char* name;
        std::vector<double> weights;  // of samples at (0, 0, 0), (2, 0, 0), (0, 4, 0)
        double minWeightSum;
        Point expected;
    };
    const Point center{9, 9, 9};
    // With weights 1 and 3 the x is 3 * 2 / 4 = 1.5. In the limit rows 5e-10 + 5e-10 equals 1e-9
    // exactly, since doubling a double does not round: the sum has to be above the limit, not at
    // it, to be used.
    const Row rows[] = {
        {"equal weights", {1, 1, 1}, 1e-9, {2.0 / 3.0, 4.0 / 3.0, 0}},
        {"weights weigh", {1, 3, 0}, 1e-9, {1.5, 0, 0}},
        {"zero and negative weights are left out", {0, 2, -5}, 1e-9, {2, 0, 0}},
        {"a sum at the solver's limit gives the center", {5e-10, 5e-10, 0}, 1e-9, center},
        {"the same sum passes the deformer's limit", {5e-10, 5e-10, 0}, 1e-10, {1, 0, 0}},
        {"no samples", {}, 1e-9, center},
    };
    const Point at[3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindIsland island;
        island.center = center;
        // The weights index the three points of at, so a row may have fewer than three weights but
        // not more.
        for (std::size_t k = 0; k < row.weights.size(); ++k) {
            DriverSample s;
            s.restPoint = at[k];
            s.weight = row.weights[k];
            island.samples.push_back(s);
        }
        EXPECT_LT(sampleCentroid(island, row.minWeightSum).distanceTo(row.expected), 1e-15);
    }
}

TEST(IslandPlacement, ScalesAboutTheSampleCentroidAndKeepsThePivotWhereThePoseIs) {
    std::vector<Point> body;
    BindIsland island = testing::islandOnTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, body);
    island.center = {0.5, 0.5, 0.2};  // off the samples' plane and centroid
    const Matrix4 pose = testing::rigidMotion(Quat::fromAxisAngle(0.8, Vec3{1, 2, 3}), {1, -2, 0.5});
    const Vec3 normal = Vec3{0, 0, 1} * pose;

    PlacementSettings settings;
    settings.scale = {2.0, 0.5, 1.0};
    settings.rotationStrength = 0.3;
    settings.normalOffset = 0.25;
    const IslandPlacement placed = placeIsland(island, pose, normal, settings);
    const Point c = sampleCentroid(island, settings.minWeightSum);
    EXPECT_EQ(placed.scaleOrigin, c);
    const Vec3 d = island.center - c;
    // The pivot is the rest center scaled about the centroid: its offset d is stretched by 2 in x,
    // halved in y and kept in z.
    EXPECT_LT(placed.pivot.distanceTo(c + Vec3{2.0 * d.x, 0.5 * d.y, d.z}), 1e-15);
    // The weakened rotation turns about the pivot: it lands where the full pose puts it.
    EXPECT_LT(placed.position().distanceTo(placed.pivot * pose + normal * 0.25), 1e-12);
    // Scaling takes the rest center to the pivot, so placing the center and asking for the
    // position must agree.
    EXPECT_EQ(placed.place(island.center), placed.position());
    // Scaled per bind-space axis, then moved rigidly: a unit step along x becomes 2 long.
    EXPECT_NEAR(placed.place(c + Vec3{1, 0, 0}).distanceTo(placed.place(c)), 2.0, 1e-12);
    EXPECT_NEAR(placed.place(c + Vec3{0, 1, 0}).distanceTo(placed.place(c)), 0.5, 1e-12);

    // settings.scale still holds (2, 0.5, 1), so this shows that the switch alone turns the scale
    // off: the pivot is then the rest center itself.
    settings.scaled = false;
    const IslandPlacement unscaled = placeIsland(island, pose, normal, settings);
    EXPECT_EQ(unscaled.pivot, island.center);
    EXPECT_EQ(unscaled.scale, Vec3(1, 1, 1));
    EXPECT_EQ(unscaled.matrix, blendIslandRotation(pose, island.center, 0.3));
}

// The solver, the collision shapes and the deformer all put an island where placeIsland does.
TEST(IslandPlacement, SolverShapesAndDeformerAgree) {
    BindData bind;
    std::vector<Point> body;
    bind.islands.push_back(
        testing::islandOnTriangles({{-0.4, -0.4, -0.5}, {0.4, -0.3, -0.5}, {0, 0.4, -0.5}}, body));
    BindIsland& island = bind.islands[0];
    const BindIsland cube = fixtures::unitCubeIsland();
    // The island is still fitted by its triangle's samples; the cube only supplies the points
    // whose placement is compared.
    island.collisionHull = cube.collisionHull;
    island.collisionTriangles = cube.collisionTriangles;
    island.footprintNormal = {0, 0, 1};
    // Each hull point doubles as a mesh vertex of island 0, so the vertex pass and the collision
    // shape can be compared index by index.
    bind.scaleIds.assign(island.collisionHull.size(), 0);
    bind.vertexCount = static_cast<std::int32_t>(bind.scaleIds.size());
    const Matrix4 motion = testing::rigidMotion(Quat::fromAxisAngle(0.6, Vec3{0.3, -1, 0.4}), {2, 1, -1});

    DeformSettings deform;
    deform.scaleX = 1.5;
    deform.scaleZ = 0.8;
    deform.rotationStrength = 0.4;
    deform.normalOffset = 0.2;
    deform.collisionMode = CollisionMode::ConvexHull;
    // With zero thickness the shape's vertices can be held directly against the placed hull
    // points.
    deform.collisionThickness = 0.0;
    const SolveSettings settings = solveSettingsFrom(deform);
    const std::vector<IslandPose> poses = fitAllIslands(bind, testing::transformed(body, motion), 1.0);
    ASSERT_TRUE(poses[0].valid);
    const IslandPlacement placed =
        placeIsland(island, poses[0].matrix, poses[0].normal, placementSettings(settings));

    const SolverWork work = makeSolverWork(bind, poses, settings, 0.0, Execution::Serial);
    EXPECT_EQ(work.islands[0].pivot, placed.pivot);
    EXPECT_EQ(work.islands[0].matrix, placed.matrix);
    EXPECT_EQ(work.islands[0].position, placed.position());

    const Shape shape =
        buildCollisionShape(island, poses[0].matrix, poses[0].normal, settings, nullptr, false, true);
    ASSERT_EQ(shape.vertices.size(), island.collisionHull.size());

    const DeformFlags flags = deformFlags(deform, bind);
    // The deformer gets the moved body and not the poses fitted above, so its own way from points
    // to transforms is tested as well.
    const IslandTransforms transforms =
        prepareIslandTransforms(bind, testing::transformed(body, motion), deform, flags, nullptr);
    const VertexPassContext context = makeVertexPassContext(bind, transforms, deform, flags, Matrix4{});
    // The vertex pass writes in place, so it works on a copy; the rest points are needed again for
    // the expected places.
    std::vector<Point> moved(island.collisionHull.begin(), island.collisionHull.end());
    VertexArrays arrays;
    arrays.points = moved.data();
    arrays.count = moved.size();
    runVertexPass(context, arrays);
    for (std::size_t i = 0; i < moved.size(); ++i) {
        SCOPED_TRACE(i);
        const Point expected = placed.place(island.collisionHull[i]);
        EXPECT_LT(shape.vertices[i].distanceTo(expected), 1e-12);
        EXPECT_LT(moved[i].distanceTo(expected), 1e-12);
    }
}

}  // namespace
}  // namespace vorlan
