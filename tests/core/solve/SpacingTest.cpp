/*
 * Pins the arithmetic of the spacing pass by solving rows of two or three islands whose offsets
 * can be worked out by hand. Each row gives rest positions, drifts, edges and settings;
 * solverScene turns them into a bind with poses, and solveIslands returns the offsets to add to
 * the drifted positions. The scenes list no collision edges, so spacing and the movement limits
 * alone decide the result. A second test follows the remaining error over several iteration
 * counts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/solve/Solver.h"
#include "support/SolverFixtures.h"

namespace vorlan {
namespace {

using testing::IslandSpec;
using testing::solverScene;
using testing::spacingSettings;

constexpr double kDelta = 0.1;

// Empty weights let each pair act in full, and an empty bias leaves the target at the rest
// distance. The expected offsets are relative to the drifted pose, not to the rest position.
struct SpacingRow {
    const char* name;
    std::vector<IslandSpec> islands;
    std::vector<std::pair<int, int>> edges;
    SolveSettings settings;
    std::vector<double> weights;  // spacing weights per island
    std::vector<double> bias;     // spacing bias per island
    std::vector<Vec3> expected;   // offsets
};

// Takes the settings by value and returns the changed copy, so a row can wrap spacingSettings in a
// single expression.
SolveSettings withMaxSlide(SolveSettings s, double maxSlide) {
    s.maxSlide = maxSlide;
    return s;
}

SolveSettings withScaleX(SolveSettings s, double scaleX) {
    s.scaleX = scaleX;
    return s;
}

TEST(Spacing, RelaxesPairsTowardTheirTarget) {
    // Two islands one unit apart at rest, drifted apart by 2·delta along the rest line.
    const IslandSpec a{{0, 0, 0}, {-kDelta, 0, 0}};
    // The pair is now 1.2 apart, and each island takes half of the 0.2 error, which is exactly
    // kDelta.
    const IslandSpec b{{1, 0, 0}, {kDelta, 0, 0}};
    const IslandSpec aAtRest{{0, 0, 0}, {}};
    const IslandSpec bAtRest{{1, 0, 0}, {}};
    const Vec3 tilted = Vec3{1, 0, 1}.normalized();
    // With both normals tilted by 45 degrees, a push along x splits into equal slide and lift
    // parts. That shows whether tangentBlend flattens the push before maxSlide cuts it: at 1 no
    // lift is left to survive.
    const IslandSpec aTilted{{0, 0, 0}, {-kDelta, 0, 0}, tilted};
    const IslandSpec bTilted{{1, 0, 0}, {kDelta, 0, 0}, tilted};
    const Vec3 x{1, 0, 0};
    const Vec3 liftPart = Vec3{0.5, 0, 0.5} * kDelta;  // the part of delta·x along the tilted normal
    // Relaxation 0.5 takes the error from 0.2 to 0.1 to 0.05, so each island has moved 0.075. Bias
    // 1 sets the target to 1.25, which is 0.125 per island. In the rows of three, pair 1-2 is 0.2
    // too long and asks each end for 0.1; island 1 averages that with the zero from pair 0-1 and
    // moves 0.05. With weights of 0.5 the weight sum of island 2 is only 0.5; dividing by it would
    // restore the full 0.1, so the divisor stays at 1 and the island moves 0.05.
    const SpacingRow rows[] = {
        {"already at the target", {aAtRest, bAtRest}, {{0, 1}}, spacingSettings(1, 4), {}, {}, {{}, {}}},
        {"drift of 2 delta closed in one iteration",
         {a, b},
         {{0, 1}},
         spacingSettings(1, 1),
         {},
         {},
         {x * kDelta, x * -kDelta}},
        {"relaxation 0.5 halves the error per iteration",
         {a, b},
         {{0, 1}},
         spacingSettings(0.5, 2),
         {},
         {},
         {x * (0.75 * kDelta), x * (-0.75 * kDelta)}},
        {"bias 1 widens to 1.25 times",
         {aAtRest, bAtRest},
         {{0, 1}},
         spacingSettings(1, 1),
         {},
         {1, 1},
         {x * -0.125, x * 0.125}},
        {"bias 0 narrows to 0.75 times",
         {aAtRest, bAtRest},
         {{0, 1}},
         spacingSettings(1, 1),
         {},
         {0, 0},
         {x * 0.125, x * -0.125}},
        {"spacing weight 0 contributes nothing",
         {a, b},
         {{0, 1}},
         spacingSettings(1, 1),
         {0, 1},
         {},
         {{}, {}}},
        {"duplicate and reversed edges count once",
         {a, b},
         {{0, 1}, {1, 0}, {0, 1}},
         spacingSettings(1, 1),
         {},
         {},
         {x * kDelta, x * -kDelta}},
        {"invalid edges are ignored",
         {a, b},
         {{0, 1}, {0, 0}, {-1, 1}, {0, 5}},
         spacingSettings(1, 1),
         {},
         {},
         {x * kDelta, x * -kDelta}},
        {"maxSlide 0 keeps the lift of an untangented push",
         {aTilted, bTilted},
         {{0, 1}},
         withMaxSlide(spacingSettings(1, 1, 0.0), 0.0),
         {},
         {},
         {liftPart, liftPart * -1.0}},
        {"maxSlide 0 with tangentBlend 1 leaves nothing",
         {aTilted, bTilted},
         {{0, 1}},
         withMaxSlide(spacingSettings(1, 1, 1.0), 0.0),
         {},
         {},
         {{}, {}}},
        {"scaleX 2 doubles the rest distance",
         {aAtRest, bAtRest},
         {{0, 1}},
         withScaleX(spacingSettings(1, 1), 2.0),
         {},
         {},
         {x * -0.5, x * 0.5}},
        // Island 2 drifted by 2·delta from island 1; island 1 sits in two pairs.
        {"corrections are averaged over the pair weights",
         {{{0, 0, 0}, {}}, {{1, 0, 0}, {}}, {{2, 0, 0}, {2 * kDelta, 0, 0}}},
         {{0, 1}, {1, 2}},
         spacingSettings(1, 1),
         {},
         {},
         {{}, x * (kDelta / 2), x * -kDelta}},
        {"weight sums below 1 do not amplify",
         {{{0, 0, 0}, {}}, {{1, 0, 0}, {}}, {{2, 0, 0}, {2 * kDelta, 0, 0}}},
         {{0, 1}, {1, 2}},
         spacingSettings(1, 1),
         {0.5, 0.5, 0.5},
         {},
         {{}, x * (kDelta / 2), x * (-kDelta / 2)}},
        {"pairs with an invalid island are dropped",
         {a, b, {{2, 0, 0}, {5, 0, 0}, {0, 0, 1}, false}},
         {{0, 1}, {1, 2}},
         spacingSettings(1, 1),
         {},
         {},
         {x * kDelta, x * -kDelta, {}}},
    };
    for (const SpacingRow& row : rows) {
        SCOPED_TRACE(row.name);
        testing::SolverScene scene = solverScene(row.islands, row.edges);
        const std::vector<Vec3> offsets =
            solveIslands(scene.bind, scene.poses, row.settings, row.weights, {}, row.bias);
        // A wrong count must stop the test here, since the loop indexes the expected offsets by
        // the same i.
        ASSERT_EQ(offsets.size(), row.expected.size());
        for (std::size_t i = 0; i < offsets.size(); ++i)
            EXPECT_LT((offsets[i] - row.expected[i]).length(), 1e-12) << "island " << i;
    }
}

// The iterations are Jacobi style: a pair's result does not depend on where it sits in the
// edge list, and relaxation r leaves (1 - r)^k of the error after k iterations.
TEST(Spacing, ErrorDecaysGeometrically) {
    for (int iterations : {1, 3, 8}) {
        SCOPED_TRACE(iterations);
        // The edge is listed as 1 to 0, so the result must not depend on which end comes first
        // either.
        testing::SolverScene scene =
            solverScene({{{0, 0, 0}, {-kDelta, 0, 0}}, {{1, 0, 0}, {kDelta, 0, 0}}}, {{1, 0}});
        const std::vector<Vec3> d =
            solveIslands(scene.bind, scene.poses, spacingSettings(0.3, iterations), {}, {}, {});
        // The drifted distance is 1.2, and the difference of the offsets closes it. With
        // relaxation 0.3 the excess over 1 falls from 0.2 to 0.14 after one iteration and to
        // 0.0686 after three.
        const double separation = 1.0 + 2 * kDelta + d[1].x - d[0].x;
        EXPECT_NEAR(separation - 1.0, 2 * kDelta * std::pow(0.7, iterations), 1e-12);
    }
}

}  // namespace
}  // namespace vorlan
