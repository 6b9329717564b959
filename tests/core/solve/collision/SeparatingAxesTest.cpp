#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/solve/collision/SeparatingAxes.h"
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
            settings.collisionMode = CollisionMode::ConvexHull;
            break;
        case Kind::ThinHull:  // shallower than the thickness: extruded
            island = fixtures::hullIsland(fixtures::ellipsoidPoints(rng, hullPoints, {0.6, 0.45, 0.02}));
            settings.collisionMode = CollisionMode::ConvexHull;
            settings.collisionThickness = 0.15;
            break;
        case Kind::RadiusPrism:
            island.radius = 0.5;
            settings.collisionMode = CollisionMode::Radius;
            settings.collisionThickness = 0.2;
            break;
        case Kind::CapsulePrism:
            island.footprintRadius = 0.3;
            island.footprintHalfLength = 0.3;
            settings.collisionMode = CollisionMode::Capsule;
            settings.collisionThickness = 0.1;
            break;
        case Kind::OutlinePrism:
            island.hull = fixtures::ellipseOutline(rng, 7, 0.6, 0.4);
            settings.collisionMode = CollisionMode::ConvexHull;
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
    settings.collisionMode = CollisionMode::ConvexHull;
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
    settings.collisionMode = CollisionMode::ConvexHull;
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
    settings.collisionMode = CollisionMode::ConvexHull;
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

// The Gauss-map candidate test of one edge axis with x = eA × eB, written out from its definition
// with no prefilter: 3 (accept) unless the shape is an exact hull whose axis has only valid
// cones; bit 1 when x lies within 1e-10 of one of the arcs, bit 2 when -x does.
int definedArcBits(const Shape& s, std::size_t axis, const Vec3& x) {
    if (!s.exactHull || conesOf(s, axis).empty()) return 3;
    int bits = 0;
    for (const EdgeCone& cone : conesOf(s, axis)) {
        if (!cone.valid) return 3;
        const double p = dot(x, cone.u1), q = dot(x, cone.u2);
        if (p >= -1e-10 && q >= -1e-10) bits |= 1;
        if (p <= 1e-10 && q <= 1e-10) bits |= 2;
        if (bits == 3) return 3;
    }
    return bits;
}

bool definedCandidate(const Shape& a, std::size_t k, const Shape& b, std::size_t j) {
    const Vec3 x = cross(a.edgeAxes[k], b.edgeAxes[j]);
    if (!(x.lengthSquared() > 1e-24)) return false;
    const int fa = definedArcBits(a, k, x), fb = definedArcBits(b, j, x);
    return ((fa & 1) && (fb & 2)) || ((fa & 2) && (fb & 1));
}

// Every candidate edge pair (k, j) in enumeration order: A's axes outer, B's inner.
std::vector<std::array<std::size_t, 2>> definedEdgePairs(const Shape& a, const Shape& b) {
    std::vector<std::array<std::size_t, 2>> pairs;
    for (std::size_t k = 0; k < a.edgeAxes.size(); ++k)
        for (std::size_t j = 0; j < b.edgeAxes.size(); ++j)
            if (definedCandidate(a, k, b, j)) pairs.push_back({k, j});
    return pairs;
}

// Stops the walk at the given edge entry (counted from 0), after the face entries.
struct StopAtEdgeEntry {
    std::size_t faces, stopAt, seen = 0;
    AxisVisit operator()(const ProjectionEntry&) {
        return seen++ == faces + stopAt ? AxisVisit::Stop : AxisVisit::Continue;
    }
};

Shape hullShape(const std::vector<Point>& points, const Matrix4& pose) {
    SolveSettings settings;
    settings.collisionMode = CollisionMode::ConvexHull;
    settings.collisionScale = 1.0;
    return buildCollisionShape(fixtures::hullIsland(points), pose, {0, 0, 1}, settings, nullptr, false, true);
}

// Pairs whose edge entries are checked against the candidates from the definition. Hulls of 40
// points have more than 64 edge axes (several words of prefilter bits); a copy turned by 3e-11
// rad has near-parallel edge pairs that only the slack of the arc test accepts; a shape without
// its arc arrays takes the path that makes them per call.
struct CandidatePair {
    std::string name;
    Shape a, b;
};

std::vector<CandidatePair> candidatePairs() {
    std::mt19937_64 rng(31);
    std::vector<CandidatePair> pairs;
    for (int points : {24, 40}) {
        const Shape a = hullShape(fixtures::ellipsoidPoints(rng, points, {0.6, 0.45, 0.35}),
                                  fixtures::randomPose(rng, 0.1));
        const Shape b = hullShape(fixtures::ellipsoidPoints(rng, points, {0.5, 0.5, 0.3}),
                                  fixtures::randomPose(rng, 0.1));
        pairs.push_back({std::to_string(points) + "-point hulls", a, b});
    }
    const std::vector<Point> points = fixtures::ellipsoidPoints(rng, 24, {0.6, 0.45, 0.35});
    const Matrix4 pose = fixtures::randomPose(rng, 0.0);
    pairs.push_back({"copy turned by 3e-11 rad", hullShape(points, pose),
                     hullShape(points, Quat::fromAxisAngle(3e-11, Vec3{0.3, -1, 0.5}).asMatrix() * pose)});
    CandidatePair bare = pairs[1];
    bare.name = "40-point hulls without arc arrays";
    bare.a.edgeArcs.clear();
    bare.b.edgeArcs.clear();
    pairs.push_back(bare);
    pairs.push_back({"hull and thin hull", pairs[0].a, randomShape(rng, Kind::ThinHull, 24)});
    pairs.push_back({"hull and prism", pairs[0].a, randomShape(rng, Kind::RadiusPrism, 0)});
    return pairs;
}

// The stored edge entries are exactly the candidates of the definition, in enumeration order:
// the prefilter drops no candidate and adds none. The resume point is the candidate the budget
// could not take, the pair after the one the visitor stopped at, or the end.
TEST(SeparatingAxes, EdgeEntriesAreTheDefinedCandidatesInOrder) {
    for (const CandidatePair& pair : candidatePairs()) {
        SCOPED_TRACE(pair.name);
        const std::vector<std::array<std::size_t, 2>> expected = definedEdgePairs(pair.a, pair.b);
        ASSERT_GT(expected.size(), 2u);
        const std::size_t faces = pair.a.faceAxes.size() + pair.b.faceAxes.size();
        const std::size_t edgesB = pair.b.edgeAxes.size();

        PairGeometry g;
        std::size_t budget = kLargeBudget;
        visitSeparatingAxes(pair.a, pair.b, g, budget, PrecomputeVisitor{});
        ASSERT_TRUE(isPairComplete(pair.a, pair.b, g));
        EXPECT_EQ(g.nextEdgeA, pair.a.edgeAxes.size());
        EXPECT_EQ(g.nextEdgeB, 0u);
        const EntryList stored = storedEdgeEntries(g);
        ASSERT_EQ(stored.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Vec3 x = cross(pair.a.edgeAxes[expected[i][0]], pair.b.edgeAxes[expected[i][1]]);
            EXPECT_EQ(stored[i].axis, x / x.length()) << i;
        }

        for (std::size_t m : {std::size_t{0}, std::size_t{1}, expected.size() / 2, expected.size() - 1}) {
            SCOPED_TRACE(m);
            PairGeometry starved;
            std::size_t counter = faces + m;
            visitSeparatingAxes(pair.a, pair.b, starved, counter, PrecomputeVisitor{});
            EXPECT_TRUE(starved.edgeIncomplete);
            EXPECT_EQ(storedEdgeEntries(starved).size(), m);
            EXPECT_EQ(starved.nextEdgeA, expected[m][0]);
            EXPECT_EQ(starved.nextEdgeB, expected[m][1]);

            PairGeometry stopped;
            counter = kLargeBudget;
            EXPECT_FALSE(visitSeparatingAxes(pair.a, pair.b, stopped, counter, StopAtEdgeEntry{faces, m}));
            const std::size_t next = expected[m][1] + 1;
            EXPECT_EQ(stopped.nextEdgeA, expected[m][0] + (next == edgesB ? 1 : 0));
            EXPECT_EQ(stopped.nextEdgeB, next == edgesB ? 0 : next);
        }
    }
}

// One row of the prefilter: the SSE2 and plain forms set the same bits, nothing below the first
// pair, and every candidate of the definition is kept, from any starting pair (even or odd, at
// and across word boundaries).
TEST(SeparatingAxes, PrefilterRowKeepsEveryCandidate) {
    for (const CandidatePair& pair : candidatePairs()) {
        if (!pair.a.exactHull || !pair.b.exactHull) continue;
        SCOPED_TRACE(pair.name);
        const std::vector<double> arcsA = edgeArcArrays(pair.a), arcsB = edgeArcArrays(pair.b);
        const std::size_t nA = pair.a.edgeAxes.size(), nB = pair.b.edgeAxes.size();
        const std::size_t words = (nB + 63) / 64;
        int kept = 0, candidates = 0;
        for (std::size_t k = 0; k < nA; ++k) {
            const EdgeArcRow row = edgeArcRow(arcsA.data(), nA, k);
            for (std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64},
                                      std::size_t{65}, nB - 1}) {
                if (first >= nB) continue;
                std::vector<std::uint64_t> fast(words, ~std::uint64_t{0}), plain(words, ~std::uint64_t{0});
                edgeArcPrefilterRow(row, arcsB.data(), nB, first, fast.data());
                edgeArcPrefilterRowPlain(row, arcsB.data(), nB, first, plain.data());
                ASSERT_EQ(fast, plain) << "row " << k << " from " << first;
                for (std::size_t j = 0; j < nB; ++j) {
                    const bool bit = (fast[j / 64] >> (j % 64)) & 1;
                    if (j < first) {
                        ASSERT_FALSE(bit) << k << ", " << j;
                    } else if (first == 0) {
                        kept += bit;
                        const bool candidate = definedCandidate(pair.a, k, pair.b, j);
                        candidates += candidate;
                        if (candidate) {
                            ASSERT_TRUE(bit) << k << ", " << j;
                        }
                    }
                }
            }
        }
        // The prefilter does prune: it keeps a small part of the pairs.
        EXPECT_GT(candidates, 0);
        EXPECT_LT(kept, static_cast<int>(nA * nB) / 4);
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
