/*
 * Runs the island solver on small scenes and compares the returned offsets with known or reference
 * results. The first tests call limitOffset, localLengthSquared and islandWeight directly with
 * tables of inputs. The later ones run solveIslands whole and take their expectation from another
 * solve in the same test: the spacing result without attachment, or the result with the bad island
 * marked invalid. They thus pin how the passes combine, not what spacing itself yields. Where zero
 * offsets could pass by accident, an assertion first demands real motion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/solve/Solver.h"
#include "support/ConvexFixtures.h"
#include "support/SolverFixtures.h"

namespace vorlan {
namespace {

using testing::IslandSpec;
using testing::solverScene;
using testing::spacingSettings;

constexpr double kPi = 3.14159265358979323846;

// Builds a limit around the normal +z, so in the rows x and y are the slide and z is the lift. A
// negative maximum means no limit, while 0 forbids that part of the motion altogether.
MovementLimit limit(double maxSlide, double maxLift, Vec3 scale = {1, 1, 1}) {
    MovementLimit l;
    l.n = {0, 0, 1};
    l.scale = scale;
    l.maxSlide = maxSlide;
    l.maxLift = maxLift;
    // Absolute values are compared, so a mirrored axis of -1 still counts as unit scale. Deriving
    // the flag from the scale keeps the two from disagreeing in a row.
    l.unitScale = std::fabs(scale.x) == 1.0 && std::fabs(scale.y) == 1.0 && std::fabs(scale.z) == 1.0;
    return l;
}

TEST(Solver, LimitOffset) {
    struct Row {
        const char* name;
        MovementLimit limit;
        Vec3 offset;
        Vec3 expected;
    };
    // Slide and lift are limited separately: {3, 4, 7} slides by 5, so maxSlide 1 scales x and y
    // by 1/5 and leaves z at 7. The slide is measured after division by the scale: at x scale 0.5
    // an offset of 0.4 measures 0.8 and passes, while 1 measures 2 and is halved. Along an axis of
    // scale 0 the measure is infinite, so the whole slide goes, its y part included.
    const Row rows[] = {
        {"no limits", limit(-1, -1), {1, 2, 3}, {1, 2, 3}},
        {"invalid pose record", MovementLimit{}, {1, 2, 3}, {1, 2, 3}},
        {"maxSlide 0 keeps only the part along the normal", limit(0, -1), {1, 2, 3}, {0, 0, 3}},
        {"maxLift 0 keeps only the slide", limit(-1, 0), {1, 2, 3}, {1, 2, 0}},
        {"slide shortened to maxSlide", limit(1, -1), {3, 4, 7}, {0.6, 0.8, 7}},
        {"slide within maxSlide untouched", limit(10, -1), {3, 4, 7}, {3, 4, 7}},
        {"lift shortened to maxLift", limit(-1, 0.5), {3, 4, -2}, {3, 4, -0.5}},
        {"zero scale axis removes a slide along it", limit(5, -1, {0, 1, 1}), {0.1, 1, 2}, {0, 0, 2}},
        {"zero scale axis spares a slide across it", limit(5, -1, {0, 1, 1}), {0, 1, 2}, {0, 1, 2}},
        {"half scale doubles the measured slide", limit(1, -1, {0.5, 1, 1}), {0.4, 0, 0}, {0.4, 0, 0}},
        {"half scale limits earlier", limit(1, -1, {0.5, 1, 1}), {1, 0, 0}, {0.5, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The spacing of doubles near 7 is about 9e-16, so this tolerance allows little more than
        // one rounding step.
        EXPECT_LT((limitOffset(row.limit, row.offset) - row.expected).length(), 1e-15);
    }
}

TEST(Solver, LocalLengthIsMeasuredInTheRestFrame) {
    struct Row {
        const char* name;
        Vec3 scale;
        Vec3 offset;
        double expected;
    };
    // Infinity is the expected answer when an offset needs motion along an axis scaled to 0. In
    // the last row {1, 1e-10, 0} becomes {-1e-10, 1, 0} in the rest frame; so small a part along
    // the dead axis must count as none, which leaves the squared length 1.
    const double inf = std::numeric_limits<double>::infinity();
    // The inverse matrix turns world +y into rest -x.
    const Row rows[] = {
        {"unit scale", {1, 1, 1}, {0, 2, 0}, 4.0},
        {"mirrored unit scale", {-1, 1, 1}, {0, 2, 0}, 4.0},
        {"scale divides the rest axis", {2, 1, 1}, {0, 2, 0}, 1.0},
        {"zero scale with a component along it", {0, 1, 1}, {0, 2, 0}, inf},
        {"zero scale without a component along it", {0, 1, 1}, {1, 1e-10, 0}, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MovementLimit l = limit(1, 1, row.scale);
        // The turn makes the axes differ between world and rest: {0, 2, 0} becomes {-2, 0, 0}, so
        // it is the x scale that counts. With x scale 2 the length is 1, where dividing in world
        // axes would give a squared length of 4.
        l.inverseMatrix = Quat::fromAxisAngle(kPi / 2, Vec3{0, 0, 1}).asMatrix();
        const double got = localLengthSquared(l, row.offset);
        // The difference of two infinities is NaN, so a tolerance cannot compare them and this
        // case needs plain equality.
        if (std::isinf(row.expected))
            EXPECT_EQ(got, row.expected);
        else
            EXPECT_NEAR(got, row.expected, 1e-12);
    }
}

TEST(Solver, IslandWeight) {
    // Four entries, so index 4 is the first one past the end and must give the fallback 0.25
    // passed below. The NaN entry exists but reads as 0, not as the fallback.
    const std::vector<double> list = {0.3, 1.5, -0.5, std::nan("")};
    struct Row {
        const char* name;
        std::size_t index;
        double expected;
    };
    const Row rows[] = {
        {"in range", 0, 0.3},       {"clamped high", 1, 1.0},  {"clamped low", 2, 0.0},
        {"NaN reads as 0", 3, 0.0}, {"past the end", 4, 0.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(islandWeight(list, row.index, 0.25), row.expected);
    }
}

// Two islands drifted apart, with normals tilted so that spacing pushes have a lift part.
testing::SolverScene driftedPair(const std::vector<std::pair<int, int>>& collisionEdges = {}) {
    // The first normal has a part along the line between the islands, the second has none. The
    // centres start 1.2 apart against 1 at rest.
    const Vec3 tilted = Vec3{1, 0, 1}.normalized();
    return solverScene({{{0, 0, 0}, {-0.1, 0, 0}, tilted}, {{1, 0, 0}, {0.1, 0, 0}, {0, 0, 1}}}, {{0, 1}},
                       collisionEdges);
}

TEST(Solver, PassOrderAndFailureHandling) {
    const testing::SolverScene base = driftedPair();
    testing::SolverScene scene = base;
    const std::vector<Vec3> relaxed =
        solveIslands(scene.bind, scene.poses, spacingSettings(1, 4), {}, {}, {});
    // The rows below expect this result whole, halved or replaced by zero; if it were near zero
    // they could not be told apart.
    ASSERT_GT(relaxed[0].length(), 0.05);

    struct Row {
        const char* name;
        SolveSettings settings;
        bool dropOnePose;
        std::vector<Vec3> expected;
    };
    SolveSettings defaults;
    // Attachment acts on the finished spacing result as a factor of 1 minus its strength, so 0.5
    // leaves half of each offset and 1 leaves nothing.
    SolveSettings halfAttached = spacingSettings(1, 4);
    halfAttached.attachmentStrength = 0.5;
    SolveSettings fullyAttached = spacingSettings(1, 4);
    fullyAttached.attachmentStrength = 1.0;
    SolveSettings collisionWithoutPairs = spacingSettings(1, 4);
    collisionWithoutPairs.collisionScale = 1.0;
    const Row rows[] = {
        {"record defaults: no spacing, no collision", defaults, false, {{}, {}}},
        {"poses one short of the islands", spacingSettings(1, 4), true, {{}, {}}},
        {"half attachment halves the offsets", halfAttached, false, {relaxed[0] * 0.5, relaxed[1] * 0.5}},
        {"full attachment", fullyAttached, false, {{}, {}}},
        {"collision on without collision edges", collisionWithoutPairs, false, relaxed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::SolverScene s = base;
        // One pose for two islands makes the solve give up, yet it must still return one zero
        // offset per island, which the size check below confirms.
        if (row.dropOnePose) s.poses.pop_back();
        const std::vector<Vec3> d = solveIslands(s.bind, s.poses, row.settings, {}, {}, {});
        ASSERT_EQ(d.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_LT((d[i] - row.expected[i]).length(), 1e-15);
    }
}

TEST(Solver, DiagnosticsAreResetAndFilled) {
    struct Row {
        const char* name;
        double attachment;
        double keep;     // expected diagnostics offsets as a fraction of the free spacing result
        int iterations;  // nothing collides: the first check passes and ends the loop
    };
    const Row rows[] = {
        {"no attachment", 0.0, 1.0, 1}, {"half attachment", 0.5, 0.5, 1}, {"full attachment", 1.0, 0.0, 0}};
    testing::SolverScene free = driftedPair();
    const std::vector<Vec3> relaxed = solveIslands(free.bind, free.poses, spacingSettings(1, 4), {}, {}, {});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The collision edge makes the pair a candidate for contact, unlike in the reference solve
        // above, which has none.
        testing::SolverScene s = driftedPair({{0, 1}});
        SolveSettings settings = spacingSettings(1, 4);
        settings.attachmentStrength = row.attachment;
        settings.collisionScale = 1.0;
        SolveDiagnostics diagnostics;
        // Each field starts with a stale value that no row expects, so a field the solve failed to
        // reset shows up. The five old offsets must also shrink to two.
        diagnostics.iterationsUsed = 7;
        diagnostics.converged = false;
        diagnostics.offsets.assign(5, Vec3{1, 1, 1});
        diagnostics.contactPairs.emplace_back(3, 4);
        diagnostics.unresolvedContacts.push_back({0, 1, 0.5});
        const std::vector<Vec3> d = solveIslands(s.bind, s.poses, settings, {}, {}, {}, &diagnostics);
        EXPECT_EQ(diagnostics.iterationsUsed, row.iterations);
        EXPECT_TRUE(diagnostics.converged);
        EXPECT_TRUE(diagnostics.contactPairs.empty());
        EXPECT_TRUE(diagnostics.unresolvedContacts.empty());
        ASSERT_EQ(diagnostics.offsets.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            // The reported offsets already include the attachment pull, so they match the returned
            // ones here: at strength 0.5 both are half the free result.
            EXPECT_LT((diagnostics.offsets[i] - relaxed[i] * row.keep).length(), 1e-15);
            EXPECT_LT((d[i] - relaxed[i] * row.keep).length(), 1e-15);
        }
    }
}

// maxSlide 0 with unlimited lift: whatever spacing does, every island only moves along its
// own pose normal.
TEST(Solver, MaxSlideZeroMovesAlongTheNormalOnly) {
    testing::SolverScene s = driftedPair();
    SolveSettings settings = spacingSettings(1, 4);
    settings.maxSlide = 0.0;
    const std::vector<Vec3> d = solveIslands(s.bind, s.poses, settings, {}, {}, {});
    // A zero offset would pass the parallel test below as well. Island 0 is the one to check
    // because its tilted normal turns part of the spacing push into lift.
    EXPECT_GT(d[0].length(), 0.01);
    for (std::size_t i = 0; i < d.size(); ++i)
        EXPECT_LT(cross(d[i], s.poses[i].normal).length(), 1e-15) << "island " << i;
}

// A pose marked valid but holding a NaN or an infinity takes part in nothing: through spacing
// and collision, every other island gets exactly what it gets when that island is invalid.
TEST(Solver, NonFinitePoseIsTreatedAsInvalid) {
    // Five unit cubes in a row, 1.1 apart at rest; the fit pushed the middle ones into their
    // neighbours. Neighbours share spacing and collision edges.
    BindData bind;
    std::vector<IslandPose> poses;
    // The centres end up at 0, 1.3, 2, 3.45 and 4.4, so cubes 1 and 2 overlap by 0.3. Without
    // island 2 the pairs 0-1 and 3-4 are still 1.3 and 0.95 apart instead of 1.1, which keeps both
    // its neighbours moving.
    const double moves[] = {0.0, 0.2, -0.2, 0.15, 0.0};
    for (int i = 0; i < 5; ++i) {
        BindIsland island = fixtures::unitCubeIsland();
        const Vec3 rest{1.1 * i, 0, 0};
        // Hull, centres and sample point must shift together, or the island's rest data would
        // contradict itself.
        for (Point& q : island.collisionHull) q += rest;
        island.center = island.footprintCenter = island.samples[0].restPoint = Point(rest);
        bind.islands.push_back(island);
        IslandPose pose;
        pose.valid = true;
        pose.matrix = Matrix4::translation({moves[i], 0, 0});
        pose.normal = {0, 0, 1};
        poses.push_back(pose);
        if (i > 0) {
            bind.spacingEdges.push_back({i - 1, i, 1.1, 1.1});
            bind.collisionEdges.push_back({i - 1, i, 1.1, 1.1});
        }
    }
    SolveSettings settings = spacingSettings(0.5, 4);
    settings.collisionScale = 1.0;
    settings.maxSlide = 0.5;  // the movement limits read the pose too

    // The middle island has an edge on either side, so a bad value could spread in both
    // directions.
    constexpr std::size_t kBad = 2;
    std::vector<IslandPose> invalid = poses;
    invalid[kBad].valid = false;
    BindData reference = bind;
    const std::vector<Vec3> expected = solveIslands(reference, invalid, settings, {}, {}, {});
    ASSERT_GT(expected[kBad - 1].length(), 0.01);  // the neighbours do move
    ASSERT_GT(expected[kBad + 1].length(), 0.01);

    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
    struct Row {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, so the two bad values
        // are passed in as arguments.
        void (*poison)(IslandPose&, double nan, double inf);
    } rows[] = {
        {"NaN in the rotation", [](IslandPose& p, double n, double) { p.matrix(0, 1) = n; }},
        {"infinite translation", [](IslandPose& p, double, double i) { p.matrix(3, 0) = i; }},
        {"NaN normal", [](IslandPose& p, double n, double) { p.normal.z = n; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<IslandPose> poisoned = poses;
        row.poison(poisoned[kBad], nan, inf);
        // Solves run on copies and never on bind itself, so nothing a solve stores in its bind
        // reaches the next row.
        BindData b = bind;
        const std::vector<Vec3> d = solveIslands(b, poisoned, settings, {}, {}, {});
        ASSERT_EQ(d.size(), expected.size());
        // Equality is exact because the bad pose must drop out completely, not just have little
        // effect. A NaN that leaked into an offset would fail too, as it equals nothing.
        for (std::size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], expected[i]) << "island " << i;
    }
}

}  // namespace
}  // namespace vorlan
