#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "core/SeparatingAxes.h"
#include "support/ConvexFixtures.h"

namespace vorlan {
namespace {

using fixtures::PlainResult;

constexpr std::size_t kLargeBudget = 1u << 20;
// Depths computed by different projection orders agree to rounding of unit-sized coordinates.
constexpr double kDepthTolerance = 1e-9;

enum class Kind { Hull, ThinHull, RadiusPrism, CapsulePrism, OutlinePrism };

const char* kindName(Kind k) {
    switch (k) {
        case Kind::Hull:
            return "hull";
        case Kind::ThinHull:
            return "thin hull";
        case Kind::RadiusPrism:
            return "radius prism";
        case Kind::CapsulePrism:
            return "capsule prism";
        case Kind::OutlinePrism:
            return "outline prism";
    }
    return "";
}

// A shape of the given kind with a random pose, scale and collision scale, about unit size.
Shape randomShape(std::mt19937_64& rng, Kind kind, int hullPoints) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    BindIsland island = fixtures::baseIsland();
    SolveSettings settings;
    settings.collisionScale = 0.8 + 0.4 * unit(rng);
    settings.scaleX = 0.6 + 0.8 * unit(rng);
    settings.scaleY = 0.6 + 0.8 * unit(rng);
    settings.scaleZ = 0.6 + 0.8 * unit(rng);
    settings.rotationStrength = unit(rng) < 0.5 ? 1.0 : 0.5;
    settings.normalOffset = 0.05;
    settings.collisionThickness = 0.01;
    switch (kind) {
        case Kind::Hull:
            island = fixtures::hullIsland(fixtures::ellipsoidPoints(rng, hullPoints, {0.6, 0.45, 0.35}));
            settings.collisionMode = 2;
            break;
        case Kind::ThinHull:  // shallower than the thickness: extruded
            island = fixtures::hullIsland(fixtures::ellipsoidPoints(rng, hullPoints, {0.6, 0.45, 0.02}));
            settings.collisionMode = 2;
            settings.collisionThickness = 0.15;
            break;
        case Kind::RadiusPrism:
            island.radius = 0.5;
            settings.collisionMode = 0;
            settings.collisionThickness = 0.2;
            break;
        case Kind::CapsulePrism:
            island.footprintRadius = 0.3;
            island.footprintHalfLength = 0.3;
            settings.collisionMode = 1;
            settings.collisionThickness = 0.1;
            break;
        case Kind::OutlinePrism:
            island.hull = fixtures::ellipseOutline(rng, 7, 0.6, 0.4);
            settings.collisionMode = 2;
            settings.collisionThickness = 0.1;
            break;
    }
    return buildCollisionShape(island, fixtures::randomPose(rng, 0.3), fixtures::randomUnit(rng), settings,
                               nullptr, false, true);
}

Vec3 randomOffset(std::mt19937_64& rng, double range) {
    std::uniform_real_distribution<double> d(-range, range);
    return {d(rng), d(rng), d(rng)};
}

double penetration(const Shape& a, const Vec3& oa, const Shape& b, const Vec3& ob, PairGeometry& g,
                   std::size_t budget) {
    return pairPenetration(a, oa, b, ob, g, budget);
}

// Whether a reference answer is too close to the separation threshold for two summation orders
// to agree on the side.
bool ambiguous(const PlainResult& r) {
    return std::fabs(r.minOverlap - r.threshold) < kDepthTolerance;
}

// Every way of running the query - no budget, a large one, replaying a fully stored pair, a pair
// carried through many offsets with its cache and partial storage, a trickle of a few entries per
// call with the incomplete flags cleared in between, and warm and own cached axes - gives the
// depth of the plain all-axes test.
TEST(SeparatingAxes, PenetrationMatchesThePlainAllAxesTest) {
    std::mt19937_64 rng(2024);
    const Kind kinds[] = {Kind::Hull, Kind::ThinHull, Kind::RadiusPrism, Kind::CapsulePrism,
                          Kind::OutlinePrism};
    int penetrating = 0, separated = 0;
    for (int pair = 0; pair < 40; ++pair) {
        const Kind kindA = pair < 10 ? Kind::Hull : kinds[pair % 5];
        const Kind kindB = pair < 10 ? Kind::Hull : kinds[(pair / 5) % 5];
        const Shape a = randomShape(rng, kindA, 24);
        const Shape b = randomShape(rng, kindB, 24);
        const std::string pairName = std::to_string(pair) + " " + kindName(kindA) + "/" + kindName(kindB);

        PairGeometry full;
        std::size_t fullBudget = kLargeBudget;
        visitSeparatingAxes(a, b, full, fullBudget, PrecomputeVisitor{});
        ASSERT_TRUE(isPairComplete(a, b, full)) << pairName;

        PairGeometry carried, trickle;
        for (int step = 0; step < 8; ++step) {
            const Vec3 oa = randomOffset(rng, 0.3), ob = randomOffset(rng, 0.9);
            const PlainResult plain = fixtures::plainPenetration(a, oa, b, ob);
            if (ambiguous(plain)) continue;
            (plain.depth > 0 ? penetrating : separated) += 1;

            PairGeometry none, large, replay = full, warm, own;
            const Vec3 axis = fixtures::randomUnit(rng);
            warm.cachedAxis = axis;
            warm.hasCachedAxis = warm.warmStarted = warm.cachedIntervalsStale = true;
            own.cachedAxis = axis;
            own.hasCachedAxis = own.cachedIntervalsStale = true;

            struct Row {
                const char* name;
                PairGeometry* geometry;
                std::size_t budget;
            } rows[] = {
                {"budget 0", &none, 0},       {"large budget", &large, kLargeBudget},
                {"replay", &replay, 0},       {"carried", &carried, 64},
                {"trickle", &trickle, 3},     {"warm cached axis", &warm, kLargeBudget},
                {"own cached axis", &own, 0},
            };
            for (const Row& row : rows) {
                SCOPED_TRACE(pairName + " step " + std::to_string(step) + " " + row.name);
                EXPECT_NEAR(penetration(a, oa, b, ob, *row.geometry, row.budget), plain.depth,
                            kDepthTolerance);
            }
            EXPECT_TRUE(storedFaceEntries(none).empty());
            EXPECT_TRUE(storedEdgeEntries(none).empty());
            // What the solver does between calls so that a starved pair keeps filling up.
            trickle.edgeIncomplete = false;
            if (trickle.faceIncomplete) trickle.faceIncomplete = trickle.reserved = false;
        }
    }
    // The fixture exercises both answers.
    EXPECT_GT(penetrating, 40);
    EXPECT_GT(separated, 40);
}

// The shapes' axis lists themselves are complete: a reference that takes every vertex triple's
// normal and every cross product of vertex differences finds the same depth.
TEST(SeparatingAxes, ShapeAxesMatchAVertexOnlyReference) {
    std::mt19937_64 rng(99);
    const Kind kinds[] = {Kind::Hull, Kind::ThinHull, Kind::RadiusPrism, Kind::CapsulePrism,
                          Kind::OutlinePrism};
    int penetrating = 0;
    for (int pair = 0; pair < 15; ++pair) {
        const Kind kindA = kinds[pair % 5], kindB = kinds[(pair + pair / 5) % 5];
        const Shape a = randomShape(rng, kindA, 8);
        const Shape b = randomShape(rng, kindB, 8);
        for (int step = 0; step < 3; ++step) {
            const Vec3 oa = randomOffset(rng, 0.2), ob = randomOffset(rng, 0.6);
            const PlainResult reference = fixtures::vertexPenetration(a, oa, b, ob);
            if (ambiguous(reference)) continue;
            penetrating += reference.depth > 0;
            SCOPED_TRACE(std::to_string(pair) + " " + kindName(kindA) + "/" + kindName(kindB) + " step " +
                         std::to_string(step));
            PairGeometry g;
            EXPECT_NEAR(penetration(a, oa, b, ob, g, kLargeBudget), reference.depth, kDepthTolerance);
        }
    }
    EXPECT_GT(penetrating, 10);
}

// Two flat plates of thickness 0.01 side by side: their rim edges must separate them.
TEST(SeparatingAxes, FlatPlatesSideBySide) {
    BindIsland plate = fixtures::baseIsland();
    plate.collisionHull = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    plate.collisionTriangles = {{0, 1, 2}, {0, 2, 3}, {1, 0, 3}, {1, 3, 2}};
    SolveSettings settings;
    settings.collisionMode = 2;
    settings.collisionScale = 1.0;
    settings.collisionThickness = 0.01;
    const Matrix4 tilt = Quat::fromAxisAngle(0.3, Vec3{1, 2, 3}).asMatrix();
    const Shape a = buildCollisionShape(plate, tilt, {0, 0, 1}, settings, nullptr, false, true);
    struct Row {
        const char* name;
        Vec3 offset;  // before the tilt
        double depth;
    } rows[] = {
        {"apart by 0.1", {1.1, 0.3, 0}, 0.0},
        {"apart diagonally", {1.05, 1.05, 0}, 0.0},
        {"overlapping by 0.2", {0.8, 0.3, 0}, 0.01},
        {"stacked, overlapping by 0.004", {0.3, 0.3, 0.006}, 0.004},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Vec3 offset = row.offset * tilt;
        PairGeometry g;
        EXPECT_NEAR(penetration(a, {}, a, offset, g, kLargeBudget), row.depth, 1e-12);
        EXPECT_NEAR(fixtures::vertexPenetration(a, {}, a, offset).depth, row.depth, 1e-12);
    }
}

TEST(SeparatingAxes, UnitCubesAlongX) {
    SolveSettings settings;
    settings.collisionMode = 2;
    settings.collisionScale = 1.0;
    const Shape cube =
        buildCollisionShape(fixtures::unitCubeIsland(), Matrix4{}, {0, 0, 1}, settings, nullptr, false, true);
    const double eps = cube.epsilon;
    struct Row {
        const char* name;
        double offset;
        double depth;
    } rows[] = {
        {"half overlapping", 0.5, 0.5},
        {"apart by 2 epsilon", 1.0 + 2 * eps, 0.0},
        {"touching within epsilon", 1.0 - 0.5 * eps, 0.0},
        {"overlapping by 2 epsilon", 1.0 - 2 * eps, 2 * eps},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t budget : {std::size_t{0}, kLargeBudget}) {
            PairGeometry g;
            EXPECT_NEAR(penetration(cube, {}, cube, {row.offset, 0, 0}, g, budget), row.depth, 1e-15);
            EXPECT_NEAR(penetration(cube, {}, cube, {-row.offset, 0, 0}, g, budget), row.depth, 1e-15);
        }
    }
}

// Cube A turned 45 degrees about z and cube B turned 45 degrees about y, B a little beyond A along
// x: no face separates them, only the cross product of A's z edge with B's y edge. The whole scene
// is turned so that the bounds overlap.
TEST(SeparatingAxes, EdgeEdgeSeparationIsCachedAndAnsweredFromTheCache) {
    const double pi = std::acos(-1.0);
    const Matrix4 scene = Quat::fromAxisAngle(0.5, Vec3{1, 1, 1}).asMatrix();
    SolveSettings settings;
    settings.collisionMode = 2;
    settings.collisionScale = 1.0;
    const BindIsland cube = fixtures::unitCubeIsland();
    const Shape a = buildCollisionShape(cube, Quat::fromAxisAngle(pi / 4, {0, 0, 1}).asMatrix() * scene,
                                        {0, 0, 1}, settings, nullptr, false, true);
    const Shape b = buildCollisionShape(cube, Quat::fromAxisAngle(pi / 4, {0, 1, 0}).asMatrix() * scene,
                                        {0, 0, 1}, settings, nullptr, false, true);
    const Vec3 offsetB = Vec3{std::sqrt(2.0) + 0.01, 0, 0} * scene;
    ASSERT_TRUE(boundsOverlap(a, {}, b, offsetB));

    struct Row {
        const char* name;
        std::size_t budget;
    } rows[] = {{"budget 0", 0}, {"large budget", kLargeBudget}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PairGeometry g;
        EXPECT_EQ(penetration(a, {}, b, offsetB, g, row.budget), 0.0);
        ASSERT_TRUE(g.hasCachedAxis);
        EXPECT_NEAR(std::fabs(dot(g.cachedAxis, Vec3{1, 0, 0} * scene)), 1.0, 1e-12);
        EXPECT_FALSE(g.warmStarted);

        // B's vertices moved onto A's, bounds left alone: anything projected now overlaps, so
        // only the cached axis can still answer 0.
        Shape collapsed = b;
        collapsed.soaReady = false;
        for (std::size_t i = 0; i < collapsed.vertices.size(); ++i)
            collapsed.vertices[i] = a.vertices[i % a.vertices.size()] - offsetB;
        ASSERT_GT(fixtures::plainPenetration(a, {}, collapsed, offsetB).depth, 0.1);
        const std::size_t storedBefore = storedFaceEntries(g).size() + storedEdgeEntries(g).size();
        std::size_t budget = row.budget;
        EXPECT_EQ(pairPenetration(a, {}, collapsed, offsetB, g, budget), 0.0);
        EXPECT_EQ(budget, row.budget);
        EXPECT_EQ(storedFaceEntries(g).size() + storedEdgeEntries(g).size(), storedBefore);
    }
}

// A scratch geometry stores and caches nothing, and its answers equal a fresh geometry's.
TEST(SeparatingAxes, ScratchGeometryKeepsNothing) {
    std::mt19937_64 rng(5);
    const Shape a = randomShape(rng, Kind::Hull, 24), b = randomShape(rng, Kind::Hull, 24);
    PairGeometry scratch = scratchPairGeometry();
    for (int step = 0; step < 20; ++step) {
        const Vec3 ob = randomOffset(rng, 1.0);
        PairGeometry fresh;
        const double expected = penetration(a, {}, b, ob, fresh, kLargeBudget);
        std::size_t budget = kLargeBudget;
        EXPECT_EQ(pairPenetration(a, {}, b, ob, scratch, budget), expected);
        EXPECT_EQ(budget, kLargeBudget);
    }
    EXPECT_FALSE(scratch.hasCachedAxis);
    EXPECT_FALSE(scratch.storage);
    EXPECT_FALSE(isPairComplete(a, b, scratch));
}

TEST(SeparatingAxes, EmptyShapesNeverPenetrate) {
    SolveSettings settings;
    settings.collisionScale = 1.0;
    const Shape cube =
        buildCollisionShape(fixtures::unitCubeIsland(), Matrix4{}, {0, 0, 1}, settings, nullptr, false, true);
    PairGeometry g;
    EXPECT_EQ(penetration(cube, {}, Shape{}, {}, g, kLargeBudget), 0.0);
    EXPECT_EQ(penetration(Shape{}, {}, cube, {}, g, kLargeBudget), 0.0);
    std::size_t budget = kLargeBudget;
    EXPECT_FALSE(visitSeparatingAxes(Shape{}, cube, g, budget, PrecomputeVisitor{}));
    EXPECT_EQ(budget, kLargeBudget);
}

}  // namespace
}  // namespace vorlan
