#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/bind/BindBuilder.h"
#include "core/fit/IslandFit.h"
#include "core/solve/Solver.h"
#include "core/solve/collision/ContactCache.h"
#include "core/solve/collision/detail/SlidePreference.h"
#include "core/solve/detail/SolverWork.h"
#include "support/ContactOracle.h"
#include "support/ConvexFixtures.h"
#include "support/SyntheticCreature.h"

namespace vorlan {
namespace {

// Unit cubes: island i is the cube [-0.5, 0.5]^3 moved to `rest`, and the fit moved it by `move`.
struct CubeSpec {
    Vec3 rest;
    Vec3 move;
    Vec3 normal{0, 0, 1};
    bool valid = true;
};

struct Scene {
    BindData bind;
    std::vector<IslandPose> poses;
};

BindIsland cubeAt(const Vec3& p) {
    BindIsland island = fixtures::unitCubeIsland();
    for (Point& q : island.collisionHull) q += p;
    island.center = island.footprintCenter = Point(p);
    island.samples[0].restPoint = Point(p);
    return island;
}

Scene cubes(const std::vector<CubeSpec>& specs, const std::vector<std::pair<int, int>>& collisionEdges,
            const std::vector<std::pair<int, int>>& spacingEdges = {}) {
    Scene s;
    for (const CubeSpec& c : specs) {
        s.bind.islands.push_back(cubeAt(c.rest));
        IslandPose pose;
        pose.valid = c.valid;
        pose.matrix = Matrix4::translation(c.move);
        pose.normal = c.normal;
        s.poses.push_back(pose);
    }
    for (const auto& [a, b] : collisionEdges) s.bind.collisionEdges.push_back({a, b, 0.0, 0.0});
    for (const auto& [a, b] : spacingEdges) {
        const std::size_t ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        const double d = (specs[ia].rest - specs[ib].rest).length();
        s.bind.spacingEdges.push_back({a, b, d, d});
    }
    return s;
}

SolveSettings cubeSettings() {
    SolveSettings s;
    s.collisionMode = CollisionMode::ConvexHull;
    s.collisionScale = 1.0;
    s.collisionSoftness = 0.0;
    return s;
}

// The reference tolerance of two unit cubes: twice the circumradius times 1e-6. Pairs are pushed
// down to it and check out within 1.01 times it.
const double kCubeTolerance = 2.0 * std::sqrt(0.75) * 1e-6;

// A model of one contact between two cubes whose push is not limited by anything else: every
// pass removes the fraction `removed` of the overlap in excess of the tolerance (damping/2 when
// each island moves by half its push), and the contacts are checked after every second pass.
struct Resolution {
    int iterations = 0;
    double overlap = 0.0;
    bool resolved = false;
};
Resolution modelResolution(double overlap, double removed, int iterations) {
    Resolution r;
    r.overlap = overlap;
    for (int i = 0; i < iterations; ++i) {
        for (int pass = 0; pass < 2; ++pass)
            r.overlap = kCubeTolerance + (r.overlap - kCubeTolerance) * (1.0 - removed);
        r.iterations = i + 1;
        if (r.overlap <= 1.01 * kCubeTolerance) {
            r.resolved = true;
            break;
        }
    }
    return r;
}

TEST(CollisionResolve, CubePairs) {
    enum class Motion { None, Split, SecondOnly };
    struct Row {
        const char* name;
        Vec3 restB, moveB;
        double softness, lift;
        Motion motion;
        Vec3 axis;  // direction from A to B of the contact
    };
    const Row rows[] = {
        {"overlap 0.1 along x after the fit", {1.2, 0, 0}, {-0.3, 0, 0}, 0.0, 0.0, Motion::Split, {1, 0, 0}},
        {"softness 1 halves every push", {1.2, 0, 0}, {-0.3, 0, 0}, 1.0, 0.0, Motion::Split, {1, 0, 0}},
        {"overlap 0.2 at rest and still 0.2", {0.8, 0, 0}, {}, 0.0, 0.0, Motion::None, {1, 0, 0}},
        {"lift 0 with normals along the contact",
         {0, 0, 1.2},
         {0, 0, -0.3},
         0.0,
         0.0,
         Motion::None,
         {0, 0, 1}},
        {"lift 1 with normals along the contact",
         {0, 0, 1.2},
         {0, 0, -0.3},
         0.0,
         1.0,
         Motion::SecondOnly,
         {0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene s = cubes({{{0, 0, 0}, {}}, {row.restB, row.moveB}}, {{0, 1}});
        SolveSettings settings = cubeSettings();
        settings.collisionSoftness = row.softness;
        settings.collisionLift = row.lift;
        SolveDiagnostics diagnostics;
        const std::vector<Vec3> d = solveIslands(s.bind, s.poses, settings, {}, {}, {}, &diagnostics);
        ASSERT_EQ(d.size(), 2u);

        const double overlapNow = 1.0 - dot(row.restB + row.moveB, row.axis);
        const double restOverlap = std::max(1.0 - dot(row.restB, row.axis), 0.0);
        if (row.motion == Motion::None) {
            EXPECT_EQ(d[0], Vec3{});
            EXPECT_EQ(d[1], Vec3{});
            EXPECT_TRUE(diagnostics.contactPairs.empty());
            EXPECT_EQ(diagnostics.iterationsUsed, 1);  // nothing moved and nothing pulls back
            const bool stuck = overlapNow > restOverlap;
            EXPECT_EQ(diagnostics.converged, !stuck);
            ASSERT_EQ(diagnostics.unresolvedContacts.size(), stuck ? 1u : 0u);
            if (stuck) {
                EXPECT_NEAR(diagnostics.unresolvedContacts[0].penetration, overlapNow, 1e-12);
            }
            continue;
        }
        const Resolution expected = modelResolution(overlapNow, 0.5 / (1.0 + row.softness), 16);
        const double moved = overlapNow - expected.overlap;
        const Vec3 expectedA = row.motion == Motion::Split ? row.axis * (-0.5 * moved) : Vec3{};
        const Vec3 expectedB = row.axis * (row.motion == Motion::Split ? 0.5 * moved : moved);
        EXPECT_LT((d[0] - expectedA).length(), 1e-12);
        EXPECT_LT((d[1] - expectedB).length(), 1e-12);
        EXPECT_EQ(diagnostics.iterationsUsed, expected.iterations);
        EXPECT_EQ(diagnostics.converged, expected.resolved);
        EXPECT_EQ(diagnostics.contactPairs, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}}));
        ASSERT_EQ(diagnostics.unresolvedContacts.size(), expected.resolved ? 0u : 1u);
        if (!expected.resolved) {
            EXPECT_NEAR(diagnostics.unresolvedContacts[0].penetration, expected.overlap, 1e-12);
        }
    }
}

// Without any contact the collision stage applies the attachment pull as the plain path does:
// one iteration, then the pull of the remaining ones at once.
TEST(CollisionResolve, AttachmentWithoutContacts) {
    struct Row {
        const char* name;
        double attachment;
        int iterations;
    };
    const Row rows[] = {{"no attachment", 0.0, 1}, {"half attachment", 0.5, 1}, {"full attachment", 1.0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Spacing pulls the cubes toward their rest distance 3 without bringing them into contact.
        const Scene base = cubes({{{0, 0, 0}, {-0.5, 0, 0}}, {{3, 0, 0}, {0.5, 0, 0}}}, {{0, 1}}, {{0, 1}});
        SolveSettings settings = cubeSettings();
        settings.relaxation = 1.0;
        settings.attachmentStrength = row.attachment;
        SolveSettings plain = settings;
        plain.collisionScale = 0.0;
        Scene s = base, t = base;
        SolveDiagnostics diagnostics;
        const std::vector<Vec3> d = solveIslands(s.bind, s.poses, settings, {}, {}, {}, &diagnostics);
        const std::vector<Vec3> expected = solveIslands(t.bind, t.poses, plain, {}, {}, {});
        EXPECT_EQ(diagnostics.iterationsUsed, row.iterations);
        EXPECT_TRUE(diagnostics.converged);
        EXPECT_TRUE(diagnostics.contactPairs.empty());
        if (row.attachment < 1.0) {
            EXPECT_GT(expected[0].length(), 0.1);
        }
        for (std::size_t i = 0; i < 2; ++i) EXPECT_LT((d[i] - expected[i]).length(), 1e-15);
    }
}

// Spacing has moved B out of contact; pulling half of that back at once would push it into A
// again, so the shortcut is refused and the iterations go on, keeping the pair apart.
TEST(CollisionResolve, AttachmentShortcutIsRefusedWhenItRecreatesAContact) {
    Scene s = cubes({{{0, 0, 0}, {}}, {{1.2, 0, 0}, {-0.5, 0, 0}}}, {{0, 1}}, {{0, 1}});
    SolveSettings settings = cubeSettings();
    settings.relaxation = 1.0;
    settings.relaxationIterations = 8;
    settings.attachmentStrength = 0.5;
    SolveDiagnostics diagnostics;
    const std::vector<Vec3> d = solveIslands(s.bind, s.poses, settings, {}, {}, {}, &diagnostics);
    const double spread = 2.0 * (diagnostics.offsets[1].x - diagnostics.offsets[0].x);  // before the pull
    ASSERT_GT(spread, 0.3);                                                             // apart after spacing
    ASSERT_LT(0.5 * spread, 0.3);  // ... but not after the plain half pull
    EXPECT_GT(diagnostics.iterationsUsed, 1);
    const double overlap = 1.0 - (0.7 + d[1].x - d[0].x);
    EXPECT_LT(overlap, 0.01);
}

TEST(CollisionResolve, PairsComeFromValidEdgesOnce) {
    // A row of cubes 0-1-2, each overlapping the next by 0.1; island 3 (invalid pose) and island 4
    // (collision weight 0) overlap island 0 but must never be pushed.
    Scene s =
        cubes({{{0, 0, 0}, {}},
               {{1.2, 0, 0}, {-0.3, 0, 0}},
               {{2.4, 0, 0}, {-0.6, 0, 0}},
               {{0, 1.2, 0}, {0, -0.3, 0}, {0, 0, 1}, false},
               {{0, -1.2, 0}, {0, 0.3, 0}}},
              {{1, 0}, {0, 1}, {2, 1}, {1, 2}, {0, 1}, {-1, 0}, {0, 0}, {1, 7}, {0, 2}, {0, 3}, {4, 0}});
    const std::vector<double> collisionWeights = {1.0, 1.0, 1.0, 1.0, 0.0};
    SolveSettings settings = cubeSettings();
    settings.collisionIterations = 32;
    SolveDiagnostics diagnostics;
    const std::vector<Vec3> d =
        solveIslands(s.bind, s.poses, settings, {}, collisionWeights, {}, &diagnostics);
    EXPECT_EQ(diagnostics.contactPairs,
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}, {1, 2}}));
    // The middle cube is pushed equally both ways and stays; with two contacts its pushes share
    // one half, so each outer cube alone removes a quarter of its pair's excess per pass.
    const Resolution expected = modelResolution(0.1, 0.25, 32);
    ASSERT_TRUE(expected.resolved);
    EXPECT_TRUE(diagnostics.converged);
    EXPECT_EQ(diagnostics.iterationsUsed, expected.iterations);
    const Vec3 moved{0.1 - expected.overlap, 0, 0};
    const std::vector<Vec3> expectedOffsets = {-moved, {}, moved, {}, {}};
    for (std::size_t i = 0; i < d.size(); ++i) EXPECT_LT((d[i] - expectedOffsets[i]).length(), 1e-12) << i;
}

// Cube A is pressed 0.1 into by cubes B and C, each of which has no other contact. Contacts at
// right angles do not oppose each other: A meets both pushes in full, so each pair loses 3/4 of
// its excess per pass (A's half in full, the lone cube's half of its half). Two equal contacts
// from one side ask A for the same motion, and A moves by it once, not twice.
TEST(CollisionResolve, SeveralContactsAreMetWithoutOvershoot) {
    struct Row {
        const char* name;
        Vec3 axisB, axisC;  // from A toward B and C
        Vec3 motionA;       // A's motion per unit of motion of B
    };
    const Row rows[] = {{"at right angles", {1, 0, 0}, {0, 1, 0}, {-2, -2, 0}},
                        {"both from one side", {1, 0, 0}, {1, 0, 0}, {-2, 0, 0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene s =
            cubes({{{0, 0, 0}, {}}, {row.axisB * 1.2, row.axisB * -0.3}, {row.axisC * 1.2, row.axisC * -0.3}},
                  {{0, 1}, {0, 2}});
        SolveDiagnostics diagnostics;
        const std::vector<Vec3> d = solveIslands(s.bind, s.poses, cubeSettings(), {}, {}, {}, &diagnostics);
        const Resolution expected = modelResolution(0.1, 0.75, 16);
        ASSERT_TRUE(expected.resolved);
        EXPECT_EQ(diagnostics.iterationsUsed, expected.iterations);
        EXPECT_TRUE(diagnostics.converged);
        const double movedB = (0.1 - expected.overlap) / 3.0;
        EXPECT_LT((d[0] - row.motionA * movedB).length(), 1e-12);
        EXPECT_LT((d[1] - row.axisB * movedB).length(), 1e-12);
        EXPECT_LT((d[2] - row.axisC * movedB).length(), 1e-12);
    }
}

// A solve reuses the previous solve's pair list only while the edges, pose validities and
// collision weights it was made of are the same: each change gives what a fresh bind gives.
TEST(CollisionResolve, PairListFollowsItsInputs) {
    const Scene base =
        cubes({{{0, 0, 0}, {}}, {{1.2, 0, 0}, {-0.3, 0, 0}}, {{2.4, 0, 0}, {-0.6, 0, 0}}}, {{0, 1}, {1, 2}});
    struct Row {
        const char* name;
        std::function<void(Scene&, std::vector<double>&)> change;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> pushed;
    };
    const Row rows[] = {
        {"unchanged", [](Scene&, std::vector<double>&) {}, {{0, 1}, {1, 2}}},
        {"a weight set to 0", [](Scene&, std::vector<double>& w) { w[2] = 0.0; }, {{0, 1}}},
        {"a pose invalid", [](Scene& s, std::vector<double>&) { s.poses[0].valid = false; }, {{1, 2}}},
        {"an edge moved",
         [](Scene& s, std::vector<double>&) {
             s.bind.collisionEdges[1] = {0, 2, 0.0, 0.0};
         },
         {{0, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene reused = base;
        std::vector<double> weights(3, 1.0);
        solveIslands(reused.bind, reused.poses, cubeSettings(), {}, weights, {});
        row.change(reused, weights);
        Scene fresh = reused;
        fresh.bind.contactCache.reset();
        SolveDiagnostics got, expected;
        const std::vector<Vec3> d =
            solveIslands(reused.bind, reused.poses, cubeSettings(), {}, weights, {}, &got);
        EXPECT_EQ(d, solveIslands(fresh.bind, fresh.poses, cubeSettings(), {}, weights, {}, &expected));
        EXPECT_EQ(got.contactPairs, row.pushed);
        EXPECT_EQ(got.contactPairs, expected.contactPairs);
    }
}

TEST(CollisionResolve, RepeatedEvaluationReusesThePreparation) {
    Scene s = cubes({{{0, 0, 0}, {}}, {{1.2, 0, 0}, {-0.3, 0, 0}}}, {{0, 1}});
    const SolveSettings settings = cubeSettings();
    const std::vector<Vec3> first = solveIslands(s.bind, s.poses, settings, {}, {}, {});
    const auto cache = std::atomic_load(&s.bind.contactCache);
    ASSERT_TRUE(cache);
    const auto before = std::atomic_load(&cache->preparation);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->pairGeometries.size(), 1u);

    const std::vector<Vec3> again = solveIslands(s.bind, s.poses, settings, {}, {}, {});
    EXPECT_EQ(std::atomic_load(&s.bind.contactCache), cache);
    const auto after = std::atomic_load(&cache->preparation);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->currentShapes, before->currentShapes);  // no shape rebuilt
    EXPECT_EQ(0, std::memcmp(again.data(), first.data(), first.size() * sizeof(Vec3)));

    s.poses[1].matrix(3, 1) = 0.01;
    solveIslands(s.bind, s.poses, settings, {}, {}, {});
    EXPECT_NE(std::atomic_load(&cache->preparation)->currentShapes, before->currentShapes);
}

TEST(CollisionResolve, SlideAxesFollowTheOutline) {
    const auto outline = [](double halfX, double halfY) {
        return std::vector<Point>{
            {-halfX, -halfY, 0}, {halfX, -halfY, 0}, {halfX, halfY, 0}, {-halfX, halfY, 0}};
    };
    std::vector<Point> disc;
    for (int i = 0; i < 32; ++i) {
        const double a = 2.0 * std::acos(-1.0) * i / 32;
        disc.push_back({std::cos(a), std::sin(a), 0});
    }
    const Matrix4 turn = Quat::fromAxisAngle(0.5 * std::acos(-1.0), {0, 0, 1}).asMatrix();
    struct Row {
        const char* name;
        std::vector<Point> outline;
        double bias;
        bool valid;
        double expectedStrength;
        Vec3 expectedLong;
    };
    const Row rows[] = {
        {"long thin outline", outline(1.0, 0.02), 1.0, true, 1.0, {0, 1, 0}},
        {"half bias", outline(1.0, 0.02), 0.5, true, 0.5, {0, 1, 0}},
        {"slightly elongated: anisotropy below full",
         outline(1.0, 0.9),
         1.0,
         true,
         // second moments a²/3 and b²/3: (a² - b²)/(a² + b²) over 0.2
         (1.0 - 0.81) / (1.0 + 0.81) / 0.2,
         {0, 1, 0}},
        {"disc", disc, 1.0, true, 0.0, {}},
        {"no bias", outline(1.0, 0.02), 0.0, true, 0.0, {}},
        {"invalid pose", outline(1.0, 0.02), 1.0, false, 0.0, {}},
        {"no outline", {}, 1.0, true, 0.0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindIsland island = fixtures::baseIsland();
        island.hull = row.outline;
        IslandPose pose;
        pose.valid = row.valid;
        pose.matrix = turn;
        pose.normal = {0, 0, 2};  // not unit: normalised where a direction is needed
        SolveSettings settings;
        settings.collisionSlideBias = row.bias;
        const SlideAxes axes = computeSlideAxes(island, pose, settings, turn);
        EXPECT_NEAR(axes.strength, row.expectedStrength, 1e-7);
        if (row.expectedStrength == 0.0) continue;
        EXPECT_LT((axes.longAxis - row.expectedLong).length(), 1e-12);
        EXPECT_LT((axes.crossAxis - Vec3{-1, 0, 0}).length(), 1e-12);
    }
}

TEST(CollisionResolve, SlidePreferenceDampsDrift) {
    SlideAxes axes;
    axes.longAxis = {1, 0, 0};
    axes.crossAxis = {0, 1, 0};
    axes.strength = 1.0;
    const Vec3 anchor{0.5, -0.25, 2};
    struct Row {
        const char* name;
        Vec3 drift;
        Vec3 kept;
    };
    const Row rows[] = {
        {"across the long axis keeps 1/1.25", {0, 1, 0}, {0, 1 / 1.25, 0}},
        {"along the long axis keeps 1/1.01", {1, 0, 0}, {1 / 1.01, 0, 0}},
        {"along the normal is untouched", {0, 0, 1}, {0, 0, 1}},
        {"a mix splits", {1, 1, 1}, {1 / 1.01, 1 / 1.25, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_LT((preferSlide(axes, anchor + row.drift, anchor) - (anchor + row.kept)).length(), 1e-15);
    }
    EXPECT_LT((dampAcrossSlide(axes, {1, 1, 1}) - Vec3{1, 0.2, 1}).length(), 1e-15);
    axes.strength = 0.0;
    EXPECT_EQ(dampAcrossSlide(axes, {1, 1, 1}), (Vec3{1, 1, 1}));
}

// Two thin plates (1 x 1 x 0.1 boxes, footprints in the xy plane) side by side, overlapping by 0.2
// along x at rest: thin plates laid like that keep an overlap of their thickness, and pressing
// them further together in the plane or tilting one away does not deepen it. Only what the
// exact depth gains beyond the rest depth may be pushed away and reported.
BindIsland plateAt(const Vec3& p) {
    std::vector<Point> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(Point(p + Vec3{(i & 1) - 0.5, ((i >> 1) & 1) - 0.5, 0.1 * (((i >> 2) & 1) - 0.5)}));
    BindIsland island = fixtures::unitCubeIsland();
    island.collisionHull = corners;
    island.center = island.footprintCenter = Point(p);
    island.samples[0].restPoint = Point(p);
    island.radius = std::sqrt(0.5);
    island.footprintRadius = 0.5;
    return island;
}

// Rotation by `angle` about +y through `pivot`, as a pose.
IslandPose tiltedAbout(const Vec3& pivot, double angle) {
    IslandPose pose;
    pose.valid = true;
    pose.matrix = Quat::fromAxisAngle(angle, {0, 1, 0}).asMatrix();
    pose.matrix.setTranslation(pivot - pivot * pose.matrix);
    pose.normal = Vec3{0, 0, 1} * pose.matrix;
    return pose;
}

TEST(CollisionResolve, PairsOverlappingAtRestKeepTheirRestDepth) {
    struct Row {
        const char* name;
        Vec3 restB;        // A rests at the origin
        IslandPose poseB;  // A keeps the identity pose
        double lift;
        bool pushed;  // the exact depth exceeds the rest depth: B must be pushed out
    };
    const auto moved = [](const Vec3& by) {
        IslandPose pose;
        pose.valid = true;
        pose.matrix = Matrix4::translation(by);
        pose.normal = {0, 0, 1};
        return pose;
    };
    const Row rows[] = {
        {"side by side, pressed 0.1 further together", {0.8, 0, 0}, moved({-0.1, 0, 0}), 0.0, false},
        {"side by side, pulled apart a little", {0.8, 0, 0}, moved({0.05, 0, 0}), 0.0, false},
        {"stacked, the upper one tilted away", {0.8, 0, 0.08}, tiltedAbout({0.8, 0, 0.08}, 0.1), 0.0, false},
        {"stacked, pressed 0.03 down (lift allowed)", {0.8, 0, 0.08}, moved({0, 0, -0.03}), 1.0, true},
    };
    const CollisionMode modes[] = {CollisionMode::Radius, CollisionMode::Capsule, CollisionMode::ConvexHull};
    for (const Row& row : rows) {
        for (CollisionMode mode : modes) {
            SCOPED_TRACE(std::string(row.name) + ", mode " + std::to_string(static_cast<int>(mode)));
            Scene s;
            s.bind.islands = {plateAt({}), plateAt(row.restB)};
            s.bind.collisionEdges.push_back({0, 1, 0.0, 0.0});
            IslandPose still;
            still.valid = true;
            still.normal = {0, 0, 1};
            s.poses = {still, row.poseB};
            SolveSettings settings = cubeSettings();
            settings.collisionMode = mode;
            settings.collisionLift = row.lift;

            const std::vector<Vec3> none(2);
            const std::vector<fixtures::PairExcess> before =
                fixtures::exactPairExcess(s.bind, s.poses, settings, none);
            ASSERT_EQ(before.size(), 1u);
            EXPECT_EQ(before[0].excess > 1e-3, row.pushed) << before[0].excess;

            SolveDiagnostics diagnostics;
            const std::vector<Vec3> d = solveIslands(s.bind, s.poses, settings, {}, {}, {}, &diagnostics);
            const std::vector<fixtures::PairExcess> after =
                fixtures::exactPairExcess(s.bind, s.poses, settings, d);
            EXPECT_EQ(fixtures::reportMismatches(diagnostics.unresolvedContacts, after), 0u);
            EXPECT_LE(after[0].excess, before[0].excess);
            if (!row.pushed) {
                EXPECT_EQ(d, none);
                EXPECT_TRUE(diagnostics.contactPairs.empty());
                EXPECT_TRUE(diagnostics.converged);
                EXPECT_TRUE(diagnostics.unresolvedContacts.empty());
                continue;
            }
            // B rises out of A, which may not sink into its own surface, and every bit it rises is
            // excess removed. The pushes ramp down as the depth nears the rest depth, so a little
            // is left after the 16 iterations.
            EXPECT_LT(after[0].excess, 0.05 * before[0].excess);
            EXPECT_EQ(d[0], Vec3{});
            EXPECT_LT(std::hypot(d[1].x, d[1].y), 1e-12);
            EXPECT_NEAR(before[0].excess - d[1].z, after[0].excess, 1e-9);
        }
    }
}

// A row of thin plates pressed 0.1 into each other (0.1 apart at rest): the inner ones are pushed
// from both sides and only the ends can give way, so the excess has to travel along the row. An
// island with several contacts moves by the mean of their pushes, and that never pushes a pair
// apart: the plates end up touching, not spread out.
TEST(CollisionResolve, SqueezedRowSpreadsWithoutOvershoot) {
    constexpr int kPlates = 4;
    Scene s;
    for (int i = 0; i < kPlates; ++i) {
        s.bind.islands.push_back(plateAt({1.1 * i, 0, 0}));
        IslandPose pose;
        pose.valid = true;
        pose.matrix = Matrix4::translation({-0.2 * i, 0, 0});
        pose.normal = {0, 0, 1};
        s.poses.push_back(pose);
        if (i > 0) s.bind.collisionEdges.push_back({i - 1, i, 0.0, 0.0});
    }
    SolveSettings settings = cubeSettings();
    settings.collisionIterations = 32;
    const std::vector<Vec3> d = solveIslands(s.bind, s.poses, settings, {}, {}, {});
    double total = 0.0;
    for (const fixtures::PairExcess& p : fixtures::exactPairExcess(s.bind, s.poses, settings, d))
        total += p.excess;
    EXPECT_LT(total, 0.01 * 0.1 * (kPlates - 1));
    for (std::size_t i = 1; i < kPlates; ++i) {
        SCOPED_TRACE(i);
        const double gap = 0.9 + d[i].x - d[i - 1].x - 1.0;
        EXPECT_LT(gap, 1e-6);
        EXPECT_GT(gap, -1e-3);
        EXPECT_EQ(d[i].y, 0.0);
        EXPECT_EQ(d[i].z, 0.0);
    }
}

// A synthetic creature: 2400 plates on a bent tube, bound as the bind command would, then the
// tube bent further so that plates on the inside of the bend are pressed together. Thousands of
// pairs collide, enough for every bulk path (bulk preparation, completion sweeps, parallel
// contact precomputation).
class CreatureCollision : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::Tube tube;
        testing::Plates plates;
        plates.count = 2400;
        plates.radius = 0.6 * std::sqrt(2.0 * 3.14159 * 12.0 / plates.count);
        plates.thickness = 0.1 * plates.radius;
        plates.lift = 0.05 * plates.radius;
        const MeshSnapshot body = testing::makeTubeBody(tube);
        BuildResult built = buildBindRecord(testing::makePlates(tube, plates), body, {}, {});
        ASSERT_TRUE(built.ok) << built.error;
        bind_ = new BindData(std::move(built.bind));
        restPoses_ = fitAllIslands(*bind_, body.points, 1.0);
        for (double bend : {1.3, 1.31}) {
            testing::Tube moved = tube;
            moved.bend = bend;
            poses_[bend == 1.3 ? 0 : 1] = fitAllIslands(*bind_, testing::makeTubeBody(moved).points, 1.0);
        }
    }
    static void TearDownTestSuite() {
        delete bind_;
        bind_ = nullptr;
    }

    static SolveSettings settings() {
        SolveSettings s;
        s.collisionScale = 1.0;
        s.collisionSlideBias = 0.5;
        s.collisionLift = 0.3;
        s.relaxation = 0.5;
        return s;
    }

    // A copy of the bind without its cache.
    static BindData fresh() {
        BindData b = *bind_;
        b.contactCache.reset();
        return b;
    }

    static std::vector<Vec3> solve(BindData& bind, int poseSet, Execution execution = Execution::Automatic,
                                   SolveDiagnostics* diagnostics = nullptr) {
        return solveIslands(bind, poses_[poseSet], settings(), {}, {}, {}, diagnostics, execution);
    }

    static bool sameBits(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
    }

    static double largestDifference(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
        double worst = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, (a[i] - b[i]).length());
        return worst;
    }

    // Replaces the cache's latest preparation by one with the same key and shapes, no stored
    // projections and the given budget, so the next solve of the same inputs reuses it.
    static void setBudget(BindData& bind, std::size_t budget, std::size_t cap) {
        const auto cache = std::atomic_load(&bind.contactCache);
        auto changed =
            std::make_shared<ContactReferenceCache::Preparation>(*std::atomic_load(&cache->preparation));
        changed->pairGeometries.clear();
        changed->budgetRemaining = budget;
        changed->budgetCap = cap;
        std::atomic_store(&cache->preparation,
                          std::shared_ptr<const ContactReferenceCache::Preparation>(changed));
    }

    static BindData* bind_;
    static std::vector<IslandPose> poses_[2];
    static std::vector<IslandPose> restPoses_;
};

BindData* CreatureCollision::bind_ = nullptr;
std::vector<IslandPose> CreatureCollision::poses_[2];
std::vector<IslandPose> CreatureCollision::restPoses_;

// At the bind pose every pair has exactly its bind overlap: nothing is pushed.
TEST_F(CreatureCollision, RestPoseIsLeftAlone) {
    BindData b = fresh();
    SolveDiagnostics diagnostics;
    const std::vector<Vec3> d = solveIslands(b, restPoses_, settings(), {}, {}, {}, &diagnostics);
    EXPECT_TRUE(diagnostics.contactPairs.empty());
    EXPECT_TRUE(diagnostics.converged);
    EXPECT_EQ(diagnostics.iterationsUsed, 1);
    // Only spacing moved anything (rounding of the fit); the collision stage kept it.
    EXPECT_EQ(0, std::memcmp(d.data(), diagnostics.offsets.data(), d.size() * sizeof(Vec3)));
}

TEST_F(CreatureCollision, ResultsDependOnNeitherThreadsNorCaches) {
    BindData serialBind = fresh();
    SolveDiagnostics diagnostics;
    const std::vector<Vec3> serial = solve(serialBind, 0, Execution::Serial, &diagnostics);
    ASSERT_GE(bind_->islands.size(), 2000u);
    ASSERT_GE(bind_->collisionEdges.size(), 128u);
    // The stage had real work: many pushed pairs, and the pushes moved islands.
    ASSERT_GE(diagnostics.contactPairs.size(), 128u);
    ASSERT_GT(largestDifference(serial, diagnostics.offsets), 1e-3);

    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                  static_cast<std::size_t>(threads));
        BindData b = fresh();
        EXPECT_TRUE(sameBits(solve(b, 0), serial)) << "fresh cache";
        EXPECT_TRUE(sameBits(solve(b, 0), serial)) << "reused preparation";
        EXPECT_TRUE(sameBits(solve(b, 1), solve(serialBind, 1, Execution::Serial))) << "other poses";
        EXPECT_TRUE(sameBits(solve(b, 0), serial)) << "warm start from other poses";
    }

    struct Row {
        const char* name;
        std::size_t budget, cap;
    };
    const Row rows[] = {{"budget 0", 0, kBudgetCeiling},
                        {"large budget", std::size_t{1} << 40, std::size_t{1} << 40}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindData b = fresh();
        solve(b, 0);
        setBudget(b, row.budget, row.cap);
        EXPECT_LE(largestDifference(solve(b, 0), serial), 1e-12);
        EXPECT_EQ(std::atomic_load(&std::atomic_load(&b.contactCache)->preparation)->budgetRemaining == 0,
                  row.budget == 0);
    }
}

// Rest shapes are read only to measure bind references: a solve that leaves every pair's reference
// cached releases them, and one that must measure again rebuilds them, bit for bit, and gets the
// same offsets. A repeated solve of the same poses takes the last solve's references and measures
// nothing.
TEST_F(CreatureCollision, RestShapesLiveWhileReferencesAreMeasured) {
    BindData b = fresh();
    const auto cache = acquireContactCache(b, settings());
    const auto built = std::atomic_load(&cache->restShapes);
    ASSERT_TRUE(built);
    const std::vector<Vec3> first = solve(b, 0);
    ASSERT_EQ(std::atomic_load(&b.contactCache), cache);
    EXPECT_FALSE(std::atomic_load(&cache->restShapes));

    {
        std::unique_lock<std::shared_mutex> lock(cache->mutex);
        cache->references.clear();
    }
    const auto rebuilt = restShapesOf(*cache, b, settings());
    ASSERT_EQ(rebuilt->size(), built->size());
    for (std::size_t i = 0; i < built->size(); ++i)
        ASSERT_EQ(fixtures::shapeBits((*rebuilt)[i]), fixtures::shapeBits((*built)[i])) << "island " << i;
    std::atomic_store(&cache->restShapes, std::shared_ptr<const std::vector<Shape>>());
    EXPECT_TRUE(sameBits(solve(b, 0), first));
    EXPECT_FALSE(std::atomic_load(&cache->restShapes));  // the same poses: nothing measured
    EXPECT_FALSE(allReferencesCached(*cache, std::atomic_load(&cache->pairList)->pairs));

    BindData other = fresh();
    const std::vector<Vec3> next = solve(other, 1);
    EXPECT_TRUE(sameBits(solve(b, 1), next));
    EXPECT_FALSE(std::atomic_load(&cache->restShapes));  // every reference measured again, released again
    EXPECT_TRUE(allReferencesCached(*cache, std::atomic_load(&cache->pairList)->pairs));
}

// Every frame's shapes are the rest shapes' decisions replayed on the moved hulls: on the creature,
// in every pose, they are the built shapes bit for bit, and no island needs the full build.
TEST_F(CreatureCollision, MovedShapesAreTheBuiltOnes) {
    BindData b = fresh();
    SolveSettings s = settings();
    s.collisionMode = CollisionMode::ConvexHull;
    solveIslands(b, poses_[0], s, {}, {}, {});
    const auto cache = std::atomic_load(&b.contactCache);
    ASSERT_EQ(cache->hullTemplateList.size(), b.islands.size());
    for (const std::vector<IslandPose>* poses : {&restPoses_, &poses_[0], &poses_[1]}) {
        std::size_t moved = 0;
        for (std::size_t i = 0; i < b.islands.size(); ++i) {
            const IslandPose& pose = (*poses)[i];
            if (!pose.valid) continue;
            const CollisionShapeInput input = collisionShapeInput(b.islands[i], pose.matrix, pose.normal, s);
            Shape shape;
            if (!moveHullShape(input, cache->hullEdgesOf(i), cache->hullTemplateOf(i), shape)) continue;
            ++moved;
            ASSERT_EQ(fixtures::shapeBits(shape),
                      fixtures::shapeBits(buildCollisionShape(input, &cache->hullEdgesOf(i), false, true)))
                << "island " << i;
        }
        EXPECT_EQ(moved, b.islands.size());
    }
}

// The stage measured from outside: per pair, the exact depth of the posed shapes less their
// exact depth at rest. In every mode the report lists exactly the pairs in excess, with their
// excess, measureContacts lists the same at any offsets, and the stage never leaves more excess
// in all than spacing alone.
TEST_F(CreatureCollision, ReportsAndRemovesTheExactExcess) {
    const CollisionMode modes[] = {CollisionMode::Radius, CollisionMode::Capsule, CollisionMode::ConvexHull};
    for (CollisionMode mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        SolveSettings on = settings();
        on.collisionMode = mode;
        SolveSettings off = on;
        off.collisionStrength = 0.0;
        BindData b = fresh();
        const std::vector<Vec3> spacing = solveIslands(b, poses_[0], off, {}, {}, {});
        SolveDiagnostics diagnostics;
        const std::vector<Vec3> d = solveIslands(b, poses_[0], on, {}, {}, {}, &diagnostics);

        const auto before = fixtures::exactPairExcess(b, poses_[0], on, spacing);
        const auto after = fixtures::exactPairExcess(b, poses_[0], on, d);
        const fixtures::ExcessSummary was = fixtures::summarize(before, 1e-6);
        const fixtures::ExcessSummary is = fixtures::summarize(after, 1e-6);
        ASSERT_GT(was.count, 100u);  // the bend presses many pairs beyond their rest overlap
        EXPECT_LE(is.total, was.total);
        EXPECT_EQ(fixtures::reportMismatches(diagnostics.unresolvedContacts, after), 0u);
        EXPECT_EQ(diagnostics.converged, diagnostics.unresolvedContacts.empty());

        const std::vector<UnresolvedContact> measured = measureContacts(b, poses_[0], on, {}, d);
        ASSERT_EQ(measured.size(), diagnostics.unresolvedContacts.size());
        for (std::size_t k = 0; k < measured.size(); ++k) {
            EXPECT_EQ(measured[k].islandA, diagnostics.unresolvedContacts[k].islandA);
            EXPECT_EQ(measured[k].islandB, diagnostics.unresolvedContacts[k].islandB);
            EXPECT_EQ(measured[k].penetration, diagnostics.unresolvedContacts[k].penetration);
        }
        EXPECT_EQ(fixtures::reportMismatches(measureContacts(b, poses_[0], on, {}, spacing), before), 0u);
        EXPECT_TRUE(measureContacts(b, poses_[0], off, {}, spacing).empty());  // collision off
    }
}

// A solve gives shapes their axes only where its pair tests walk; a later measure with the same
// shapes (the preparation reused) at offsets that press other pairs together must add the
// missing axes without touching the published shapes, and answer as a bind without a cache does.
TEST_F(CreatureCollision, MeasuringElsewhereCompletesTheReusedShapes) {
    SolveSettings on = settings();
    on.collisionMode = CollisionMode::ConvexHull;
    BindData b = fresh();
    solveIslands(b, poses_[0], on, {}, {}, {});
    const auto published = std::atomic_load(&std::atomic_load(&b.contactCache)->preparation);
    const auto bitsOf = [](const std::vector<Shape>& shapes) {
        std::string bits;
        for (const Shape& shape : shapes) bits += fixtures::shapeBits(shape);
        return bits;
    };
    const std::string before = bitsOf(*published->currentShapes);
    // Every island pushed toward its neighbour along the tube by a third of its radius.
    std::vector<Vec3> pressed(b.islands.size());
    for (std::size_t i = 0; i < pressed.size(); ++i)
        pressed[i] = Vec3{0.0, 0.0, (i % 2 == 0 ? 0.33 : -0.33) * b.islands[i].radius};
    const std::vector<UnresolvedContact> measured = measureContacts(b, poses_[0], on, {}, pressed);
    BindData uncached = fresh();
    const std::vector<UnresolvedContact> expected = measureContacts(uncached, poses_[0], on, {}, pressed);
    ASSERT_GT(expected.size(), 100u);
    ASSERT_EQ(measured.size(), expected.size());
    for (std::size_t k = 0; k < measured.size(); ++k) {
        EXPECT_EQ(measured[k].islandA, expected[k].islandA);
        EXPECT_EQ(measured[k].islandB, expected[k].islandB);
        EXPECT_EQ(measured[k].penetration, expected[k].penetration);
    }
    EXPECT_EQ(fixtures::reportMismatches(measured, fixtures::exactPairExcess(b, poses_[0], on, pressed)), 0u);
    EXPECT_EQ(bitsOf(*published->currentShapes), before);  // never modified
}

// Several evaluations of one bind at once (the deformer and a debug view, say) share its cache;
// each gets what it would get alone.
TEST_F(CreatureCollision, ConcurrentSolvesShareTheCache) {
    BindData reference = fresh();
    const std::vector<Vec3> expected[2] = {solve(reference, 0, Execution::Serial),
                                           solve(reference, 1, Execution::Serial)};
    BindData shared = fresh();
    constexpr int kThreads = 4, kSolves = 3;
    std::vector<std::vector<std::vector<Vec3>>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kSolves; ++k) results[t].push_back(solve(shared, (t + k) % 2));
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kSolves; ++k)
            EXPECT_TRUE(sameBits(results[t][k], expected[(t + k) % 2])) << "thread " << t << " solve " << k;
}

}  // namespace
}  // namespace vorlan
