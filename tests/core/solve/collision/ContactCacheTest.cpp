#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

#include "core/solve/Solver.h"
#include "core/solve/collision/ContactCache.h"
#include "core/solve/collision/SeparatingAxes.h"
#include "support/ConvexFixtures.h"

namespace vorlan {
namespace {

// A square plate 1 x 1 in the xy plane centred at (x, y, 0): a flat outline the ConvexHull mode
// extrudes to the collision thickness, half below and half above.
BindIsland plate(double x, double y = 0.0) {
    BindIsland island = fixtures::baseIsland();
    island.center = island.footprintCenter = Point{x, y, 0.0};
    island.samples[0].restPoint = island.center;
    island.hull = {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}};
    return island;
}

SolveSettings plateSettings() {
    SolveSettings s;
    s.collisionMode = CollisionMode::ConvexHull;
    s.collisionScale = 1.0;
    s.collisionThickness = 0.01;
    return s;
}

BindData bindOf(std::vector<BindIsland> islands) {
    BindData bind;
    bind.islands = std::move(islands);
    return bind;
}

bool near(const Vec3& a, const Vec3& b, double tolerance) {
    return (a - b).length() <= tolerance;
}

TEST(ContactCache, KeysCoverWhatShapesDependOn) {
    BindIsland deep = fixtures::unitCubeIsland();  // deeper than any thickness used here
    const BindData base = bindOf({plate(0.0), deep});
    const SolveSettings settings = plateSettings();
    IslandPose pose;
    pose.valid = true;
    pose.normal = {0, 0, 1};
    const std::vector<IslandPose> poses = {pose, pose};

    struct Row {
        const char* name;
        std::function<void(BindData&, SolveSettings&, std::vector<IslandPose>&)> change;
        bool cacheChanges;
        bool preparationChanges;
    };
    const Row rows[] = {
        {"nothing", [](BindData&, SolveSettings&, std::vector<IslandPose>&) {}, false, false},
        {"thickness of a flat plate",
         [](BindData&, SolveSettings& s, std::vector<IslandPose>&) { s.collisionThickness = 0.02; }, true,
         false},
        {"collision mode",
         [](BindData&, SolveSettings& s, std::vector<IslandPose>&) {
             s.collisionMode = CollisionMode::Capsule;
         },
         true, false},
        {"collision scale",
         [](BindData&, SolveSettings& s, std::vector<IslandPose>&) { s.collisionScale = 1.5; }, true, true},
        {"an outline point",
         [](BindData& b, SolveSettings&, std::vector<IslandPose>&) { b.islands[0].hull[2].y = 0.6; }, true,
         false},
        {"a collision triangle",
         [](BindData& b, SolveSettings&, std::vector<IslandPose>&) {
             std::swap(b.islands[1].collisionTriangles[0][1], b.islands[1].collisionTriangles[0][2]);
         },
         true, false},
        {"a sample",
         [](BindData& b, SolveSettings&, std::vector<IslandPose>&) { b.islands[1].samples[0].weight = 2.0; },
         false, true},
        {"island scale", [](BindData&, SolveSettings& s, std::vector<IslandPose>&) { s.scaleY = 0.5; }, false,
         true},
        {"a pose", [](BindData&, SolveSettings&, std::vector<IslandPose>& p) { p[1].matrix(3, 2) = 1e-9; },
         false, true},
        {"a pose turned invalid",
         [](BindData&, SolveSettings&, std::vector<IslandPose>& p) { p[1].valid = false; }, false, true},
        {"spacing and collision response settings",
         [](BindData&, SolveSettings& s, std::vector<IslandPose>&) {
             s.relaxation = 0.7;
             s.collisionStrength = 0.3;
             s.collisionSoftness = 0.9;
             s.attachmentStrength = 0.5;
         },
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindData bind = base;
        SolveSettings s = settings;
        std::vector<IslandPose> p = poses;
        row.change(bind, s, p);
        EXPECT_EQ(contactCacheKey(bind, s) != contactCacheKey(base, settings), row.cacheChanges);
        EXPECT_EQ(preparationKey(bind, p, s) != preparationKey(base, poses, settings),
                  row.preparationChanges);
    }
    // A thickness below the hull depth does not change the shapes, so it keeps the key.
    BindData cubes = bindOf({deep, deep});
    SolveSettings thin = settings, thicker = settings;
    thicker.collisionThickness = 0.5;
    EXPECT_EQ(contactCacheKey(cubes, thin), contactCacheKey(cubes, thicker));
}

TEST(ContactCache, AcquireReusesTheCacheWhileTheKeyHolds) {
    BindData bind = bindOf({plate(0.0), plate(0.8)});
    const SolveSettings settings = plateSettings();
    const auto first = acquireContactCache(bind, settings);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::atomic_load(&bind.contactCache), first);
    ASSERT_EQ(first->restShapes.size(), 2u);
    EXPECT_EQ(first->hullEdges.size(), 2u);
    EXPECT_EQ(acquireContactCache(bind, settings), first);

    const BindData copy = bind;  // copies share the cache
    EXPECT_EQ(copy.contactCache, first);

    SolveSettings thicker = settings;
    thicker.collisionThickness = 0.02;
    const auto second = acquireContactCache(bind, thicker);
    EXPECT_NE(second, first);
    EXPECT_EQ(std::atomic_load(&bind.contactCache), second);

    SolveSettings capsules = settings;
    capsules.collisionMode = CollisionMode::Capsule;
    EXPECT_TRUE(acquireContactCache(bind, capsules)->hullEdges.empty());
}

TEST(ContactCache, BindReferenceRecordsTheRestOverlap) {
    struct Record {
        Vec3 axis;
        double overlap;
        int side;
    };
    struct Row {
        const char* name;
        double xB;
        bool restOverlapping;
        std::vector<Record> expected;
    };
    const Row rows[] = {
        // Sliding apart costs 2·(0.2/2)²; along z the tangential motion cannot separate them.
        // Lifting B by the thickness 0.01 costs 0.01², so the free search picks +z.
        {"flat plates overlapping by 0.2 along +x", 0.8, true, {{{1, 0, 0}, 0.2, 1}, {{0, 0, 1}, 0.01, 0}}},
        {"flat plates overlapping by 0.2 along -x", -0.8, true, {{{-1, 0, 0}, 0.2, 1}, {{0, 0, 1}, 0.01, 0}}},
        {"touching only at rest", 1.0, false, {{{1, 0, 0}, 0.0, 1}}},
        {"apart at rest", -3.0, false, {{{-1, 0, 0}, 0.0, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindData bind = bindOf({plate(0.0), plate(row.xB)});
        const auto cache = acquireContactCache(bind, plateSettings());
        const BindReference r = bindReference(*cache, {0, 1});
        EXPECT_EQ(r.restOverlapping, row.restOverlapping);
        ASSERT_EQ(r.count, static_cast<int>(row.expected.size()));
        for (int k = 0; k < r.count; ++k) {
            const BindAxisRecord& got = r.records[static_cast<std::size_t>(k)];
            EXPECT_TRUE(near(got.axis, row.expected[k].axis, 1e-12)) << "record " << k;
            EXPECT_NEAR(got.bindOverlap, row.expected[k].overlap, 1e-12) << "record " << k;
            EXPECT_EQ(got.side, row.expected[k].side) << "record " << k;
        }
        // Cached: the second lookup is the stored copy.
        EXPECT_EQ(cache->references.size(), 1u);
        EXPECT_EQ(bindReference(*cache, {0, 1}).records[0].axis, r.records[0].axis);
    }
}

// The rest configuration reproduced by any rigid motion of the pair leaves every plane at
// excess 0; an island axis scaled to 0 drops the records that need it.
TEST(ContactCache, ContactPlanesMeasureTheExcessOverTheBindOverlap) {
    const Matrix4 turn = Quat::fromAxisAngle(0.5 * std::acos(-1.0), {0, 0, 1}).asMatrix();
    Matrix4 general = Quat::fromAxisAngle(0.8, Vec3{1, 2, 3}.normalized()).asMatrix();
    general.setTranslation({3, -2, 5});
    struct Row {
        const char* name;
        Matrix4 motion;
        double scaleZ;
        std::vector<Vec3> normals;  // expected plane normals in order
    };
    const Row rows[] = {
        {"rest pose", Matrix4::identity(), 1.0, {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}}},
        {"quarter turn about z", turn, 1.0, {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}}},
        {"general rigid motion",
         general,
         1.0,
         {Vec3{1, 0, 0} * general, Vec3{1, 0, 0} * general, Vec3{0, 0, 1} * general,
          Vec3{0, 0, 1} * general}},
        {"scaleZ 0 drops the z record", Matrix4::identity(), 0.0, {{1, 0, 0}, {1, 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindData bind = bindOf({plate(0.0), plate(0.8)});
        SolveSettings settings = plateSettings();
        settings.scaleZ = row.scaleZ;
        const auto cache = acquireContactCache(bind, settings);
        const Vec3 normal = Vec3{0, 0, 1} * row.motion;
        std::vector<Shape> shapes;
        for (const BindIsland& island : bind.islands)
            shapes.push_back(buildCollisionShape(island, row.motion, normal, settings, nullptr, false, true));
        const ContactReference r =
            contactReference(*cache, {0, 1}, shapes, row.motion, row.motion, {1.0, 1.0, row.scaleZ});
        EXPECT_TRUE(r.restOverlapping);
        EXPECT_GT(r.tolerance, 0.0);
        ASSERT_EQ(r.planeCount, static_cast<int>(row.normals.size()));
        for (int k = 0; k < r.planeCount; ++k) {
            const ContactPlane& plane = r.planes[static_cast<std::size_t>(k)];
            EXPECT_TRUE(near(plane.normal, row.normals[k], 1e-12)) << "plane " << k;
            EXPECT_NEAR(plane.excess, 0.0, 1e-12) << "plane " << k;
        }
        EXPECT_LE(linearPenetration(r, {}, {}), 1e-12);
    }
}

TEST(ContactCache, LinearPenetrationIsTheLargestPlaneExcess) {
    ContactReference r;
    r.planeCount = 2;
    r.planes[0] = {{1, 0, 0}, 0.1};
    r.planes[1] = {{0, 1, 0}, 0.05};
    struct Row {
        const char* name;
        Vec3 offsetA, offsetB;
        double expected;
    };
    const Row rows[] = {
        {"at the planes' offsets", {}, {}, 0.1},
        {"B moved along the first normal", {}, {0.04, 0, 0}, 0.06},
        {"A moved the other way counts the same", {-0.04, 0, 0}, {}, 0.06},
        {"the second plane takes over", {}, {0.09, 0, 0}, 0.05},
        {"both resolved", {}, {0.2, 0.2, 0}, 0.0},
        {"motion along neither normal", {}, {0, 0, 5}, 0.1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(linearPenetration(r, row.offsetA, row.offsetB), row.expected, 1e-15);
    }
    EXPECT_EQ(linearPenetration(ContactReference{}, {}, {1, 1, 1}), 0.0);
}

TEST(ContactCache, PairGeometriesFollowTheBudgetAndWarmStart) {
    auto previous = std::make_shared<ContactReferenceCache::Preparation>();
    previous->key = 7;
    previous->currentShapes = std::make_shared<std::vector<Shape>>();
    PairGeometry separated;
    separated.cachedAxis = {0, 1, 0};
    separated.hasCachedAxis = true;
    previous->pairGeometries[IslandPair{0, 1}] = separated;
    previous->pairGeometries[IslandPair{0, 2}] = PairGeometry{};
    previous->budgetCap = 300000;
    previous->budgetRemaining = 1234;
    ContactReferenceCache cache;
    std::atomic_store(&cache.preparation,
                      std::shared_ptr<const ContactReferenceCache::Preparation>(previous));

    // Same key: reused whole.
    PreparationState reused = loadPreparation(cache, 7);
    EXPECT_TRUE(reused.reusable);
    EXPECT_EQ(reused.currentShapes, previous->currentShapes);
    EXPECT_EQ(reused.geometries.size(), 2u);
    EXPECT_EQ(reused.budgetRemaining, 1234u);
    EXPECT_EQ(getPairGeometry({0, 1}, reused), &reused.geometries.at(IslandPair{0, 1}));

    // Another key: the map starts empty and new geometries take the old separating axis.
    PreparationState next = loadPreparation(cache, 8);
    EXPECT_FALSE(next.reusable);
    EXPECT_TRUE(next.geometries.empty());
    std::vector<Shape> shapes(3);
    shapes[0].faceAxes.resize(10);
    initialiseBudget(next, shapes);
    EXPECT_EQ(next.budgetCap, kBudgetFloor);
    EXPECT_EQ(next.budgetRemaining, kBudgetFloor);
    shapes[1].faceAxes.resize(kBudgetCeiling / kBudgetPerFaceAxis + 1);
    initialiseBudget(next, shapes);
    EXPECT_EQ(next.budgetCap, kBudgetCeiling);
    shapes[1].faceAxes.clear();

    const PairGeometry* warm = getPairGeometry({0, 1}, next);
    ASSERT_NE(warm, nullptr);
    EXPECT_TRUE(warm->hasCachedAxis && warm->warmStarted && warm->cachedIntervalsStale);
    EXPECT_EQ(warm->cachedAxis, (Vec3{0, 1, 0}));
    const PairGeometry* cold = getPairGeometry({0, 2}, next);
    ASSERT_NE(cold, nullptr);
    EXPECT_FALSE(cold->hasCachedAxis || cold->warmStarted);

    // No budget, or a full map: nothing new is created, existing entries are still found.
    PreparationState spent = next;
    spent.budgetRemaining = 0;
    EXPECT_EQ(getPairGeometry({1, 2}, spent), nullptr);
    EXPECT_NE(getPairGeometry({0, 1}, spent), nullptr);
    PreparationState full = next;
    for (std::int32_t b = 3; full.geometries.size() < kContactMapCapacity; ++b)
        full.geometries[IslandPair{0, b}];
    EXPECT_EQ(getPairGeometry({1, 2}, full), nullptr);

    // Publishing replaces the cache's preparation with this solve's state.
    const auto shapesHolder = std::make_shared<const std::vector<Shape>>(shapes);
    publishPreparation(cache, std::move(next), shapesHolder);
    const auto published = std::atomic_load(&cache.preparation);
    EXPECT_EQ(published->key, 8u);
    EXPECT_EQ(published->currentShapes, shapesHolder);
    EXPECT_EQ(published->pairGeometries.size(), 2u);
    EXPECT_EQ(previous->pairGeometries.size(), 2u);  // the old one is untouched
}

}  // namespace
}  // namespace vorlan
