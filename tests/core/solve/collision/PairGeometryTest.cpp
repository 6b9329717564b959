/*
 * Checks how a pair's projection entries are stored, shared between copies and filled up over
 * several calls. Two overlapping hulls are queried under a budget that the walk spends as it
 * stores entries; a small budget leaves the pair incomplete, a large one completes it. The tests
 * then compare the stored lists, the storage pointers and the remaining budget to tell whether a
 * call wrote, replayed or resumed.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/solve/collision/PairGeometry.h"
#include "core/solve/collision/SeparatingAxes.h"
#include "support/ConvexFixtures.h"

namespace vorlan {
namespace {

// Far more than the entries of one hull pair, so a walk with it ends complete, which the tests
// assert.
constexpr std::size_t kLargeBudget = 1u << 20;

struct HullPair {
    Shape a, b;
};

// Two overlapping 24-point hulls, so that a penetration test walks every axis.
HullPair overlappingHulls(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    SolveSettings settings;
    settings.collisionScale = 1.0;
    HullPair p;
    p.a = buildCollisionShape(fixtures::hullIsland(fixtures::ellipsoidPoints(rng, 24, {0.6, 0.5, 0.4})),
                              fixtures::randomPose(rng, 0.1), {0, 0, 1}, settings, nullptr, false, true);
    p.b = buildCollisionShape(fixtures::hullIsland(fixtures::ellipsoidPoints(rng, 24, {0.5, 0.4, 0.3})),
                              fixtures::randomPose(rng, 0.1), {0, 0, 1}, settings, nullptr, false, true);
    return p;
}

std::vector<ProjectionEntry> copyOf(EntryList list) {
    return {list.begin(), list.end()};
}

// Compares with exact equality, order included, because both lists should hold the very same
// computed values. A size mismatch returns from this helper before any indexing, but the calling
// test goes on.
void expectSameEntries(const std::vector<ProjectionEntry>& x, const std::vector<ProjectionEntry>& y) {
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(x[i].axis, y[i].axis);
        EXPECT_EQ(x[i].c, y[i].c);
        EXPECT_EQ(x[i].g, y[i].g);
    }
}

TEST(PairGeometry, CopiesShareStorageUntilTheirFirstWrite) {
    const HullPair p = overlappingHulls(11);
    PairGeometry original;
    // Small enough to run out among the face axes: the asserts below confirm ten stored entries
    // and an unfinished face list.
    std::size_t budget = 10;
    ASSERT_GT(pairPenetration(p.a, {}, p.b, {}, original, budget), 0.0);
    ASSERT_EQ(storedFaceEntries(original).size(), 10u);
    ASSERT_TRUE(original.faceIncomplete);
    // A raw pointer, so that it adds no owner and the use count checked later covers the
    // geometries alone.
    const ProjectionStorage* shared = original.storage.get();
    // Capacity is recorded too, since a reservation made in the shared storage would leave the
    // entries themselves unchanged.
    const std::size_t capacity = original.storage->faceEntries.capacity();
    const std::vector<ProjectionEntry> faces = copyOf(storedFaceEntries(original));
    const std::vector<ProjectionEntry> edges = copyOf(storedEdgeEntries(original));

    PairGeometry copy = original;
    EXPECT_EQ(copy.storage.get(), shared);
    // As the solver does before topping a starved pair up.
    copy.faceIncomplete = copy.reserved = copy.edgeIncomplete = false;
    // The budget is passed by reference and the first query has spent it, so it must be refilled
    // before the copy can grow.
    budget = kLargeBudget;
    ASSERT_GT(pairPenetration(p.a, {}, p.b, {}, copy, budget), 0.0);

    EXPECT_NE(copy.storage.get(), shared);
    EXPECT_EQ(original.storage.get(), shared);
    // The copy has moved to its own storage, which leaves the original as sole owner of the old
    // one.
    EXPECT_EQ(original.storage.use_count(), 1);
    EXPECT_EQ(original.storage->faceEntries.capacity(), capacity);
    expectSameEntries(copyOf(storedFaceEntries(original)), faces);
    expectSameEntries(copyOf(storedEdgeEntries(original)), edges);
    const std::vector<ProjectionEntry> copyFaces = copyOf(storedFaceEntries(copy));
    // The copy must keep the ten entries it inherited as its prefix and append the rest after
    // them.
    expectSameEntries({copyFaces.begin(), copyFaces.begin() + 10}, faces);
    EXPECT_TRUE(isPairComplete(p.a, p.b, copy));
    EXPECT_FALSE(isPairComplete(p.a, p.b, original));
}

TEST(PairGeometry, ReplayingACompleteCopyKeepsSharing) {
    const HullPair p = overlappingHulls(12);
    PairGeometry complete;
    std::size_t budget = kLargeBudget;
    const double depth = pairPenetration(p.a, {}, p.b, {}, complete, budget);
    ASSERT_TRUE(isPairComplete(p.a, p.b, complete));
    const std::size_t stored = kLargeBudget - budget;
    // Storing costs one unit of budget per entry, face or edge.
    EXPECT_EQ(stored, storedFaceEntries(complete).size() + storedEdgeEntries(complete).size());

    PairGeometry copy = complete;
    budget = kLargeBudget;
    // Exact equality holds because the replay reads the same stored numbers. The untouched budget
    // shows that nothing new was stored, and without a write the copy has no cause to detach.
    EXPECT_EQ(pairPenetration(p.a, {}, p.b, {}, copy, budget), depth);
    EXPECT_EQ(budget, kLargeBudget);
    EXPECT_EQ(copy.storage.get(), complete.storage.get());
}

// Filling a pair a few entries at a time, with the incomplete flags cleared in between as the
// solver does, stores exactly what one unlimited walk stores, in the same order: the resume
// points neither skip nor repeat an axis.
TEST(PairGeometry, ResumedFillingEqualsOneWalk) {
    const HullPair p = overlappingHulls(13);
    PairGeometry once;
    std::size_t budget = kLargeBudget;
    visitSeparatingAxes(p.a, p.b, once, budget, PrecomputeVisitor{});
    ASSERT_TRUE(isPairComplete(p.a, p.b, once));

    // A slice of 1 interrupts the walk after each stored entry; 7 and 50 cut it at other places in
    // the face and edge lists.
    for (std::size_t slice : {std::size_t{1}, std::size_t{7}, std::size_t{50}}) {
        SCOPED_TRACE(slice);
        PairGeometry resumed;
        int walks = 0;
        // The cap on walks turns a resume that makes no progress into a failed assertion below
        // instead of an endless loop.
        while (!isPairComplete(p.a, p.b, resumed) && walks < 100000) {
            std::size_t counter = slice;
            visitSeparatingAxes(p.a, p.b, resumed, counter, PrecomputeVisitor{});
            // Only the flags are reset; the entries and resume points stay, so the next walk
            // continues where this one ran out.
            resumed.edgeIncomplete = false;
            if (resumed.faceIncomplete) resumed.faceIncomplete = resumed.reserved = false;
            ++walks;
        }
        ASSERT_TRUE(isPairComplete(p.a, p.b, resumed));
        expectSameEntries(copyOf(storedFaceEntries(resumed)), copyOf(storedFaceEntries(once)));
        expectSameEntries(copyOf(storedEdgeEntries(resumed)), copyOf(storedEdgeEntries(once)));
    }
}

}  // namespace
}  // namespace vorlan
