/*
 * Builds small binds from plates, cubes and an ellipsoid and checks that the collision code
 * recomputes exactly when it has to. The key tests change inputs at random or from a table and
 * compare the key with the bits of the data it stands for, so a change of data under an equal key
 * fails. The later tests follow the contact data in the order a solve uses it: the cache is
 * acquired from the bind, rest overlaps are recorded per island pair, contact planes measure the
 * excess over them, and preparations are loaded, budgeted and published. Random engines have fixed
 * seeds, so a failing trial can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/solve/Solver.h"
#include "core/solve/collision/ContactCache.h"
#include "core/solve/collision/SeparatingAxes.h"
#include "support/ConvexFixtures.h"
#include "support/IslandFixtures.h"

namespace vorlan {
namespace {

// A square plate 1 x 1 in the xy plane centred at (x, y, 0): a flat outline the ConvexHull mode
// extrudes to the collision thickness, half below and half above.
BindIsland plate(double x, double y = 0.0) {
    BindIsland island = fixtures::baseIsland();
    island.center = island.footprintCenter = Point{x, y, 0.0};
    // The first sample moves with the centre because rest shapes are placed through the sample
    // centroid; left at its old place, it would no longer agree with the plate's position.
    island.samples[0].restPoint = island.center;
    // The corners are written about the origin whatever x and y are; the centre alone places the
    // plate. Plates at 0 and 0.8 therefore span -0.5 to 0.5 and 0.3 to 1.3 and overlap by 0.2.
    island.hull = {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}};
    return island;
}

// The expected numbers below rest on these values: scale 1 keeps the plate 1 wide, so centres a
// distance d apart overlap by 1 - d along x, and two plates in the same plane overlap by the
// thickness 0.01 along z.
SolveSettings plateSettings() {
    SolveSettings s;
    s.collisionMode = CollisionMode::ConvexHull;
    s.collisionScale = 1.0;
    s.collisionThickness = 0.01;
    return s;
}

// Takes the islands by value and moves them in. The bind starts without a contact cache, so the
// first acquire on it has to build one.
BindData bindOf(std::vector<BindIsland> islands) {
    BindData bind;
    bind.islands = std::move(islands);
    return bind;
}

// The bound is inclusive, and a NaN in either vector makes the comparison false, so it fails the
// expectation instead of slipping through.
bool near(const Vec3& a, const Vec3& b, double tolerance) {
    return (a - b).length() <= tolerance;
}

// A random change of x: a few units in the last place, or a relative change of up to 10%.
double nudge(double x, std::mt19937_64& rng) {
    // Draws 0 to 3 inclusive, so the two tiny steps come up in about a quarter of the calls each
    // and the relative change in the remaining half.
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_real_distribution<double> relative(-0.1, 0.1);
    double y = x;
    switch (pick(rng)) {
        case 0:
            // One step to the next larger double: a key that rounded its input or compared with a
            // tolerance would miss this change.
            y = std::nextafter(x, 1e300);
            break;
        case 1:
            for (int k = 0; k < 3; ++k) y = std::nextafter(y, -1e300);
            break;
        default:
            // A relative change of zero would stay zero, so 0.05 stands in for it and the result
            // lies between -0.005 and 0.005.
            y = x + (x == 0.0 ? 0.05 : x) * relative(rng);
    }
    return y;
}

// Changes one component picked at random. A unit vector is not normalised again afterwards, so
// directions reach the shape builder slightly off unit length.
void nudge(Vec3& v, std::mt19937_64& rng) {
    const int k = std::uniform_int_distribution<int>(0, 2)(rng);
    v[k] = nudge(v[k], rng);
}

void nudge(Point& p, std::mt19937_64& rng) {
    const int k = std::uniform_int_distribution<int>(0, 2)(rng);
    p[k] = nudge(p[k], rng);
}

// Replaces a listed field by a changed copy kept in `store`: one element nudged, or the last one
// dropped.
template <class T, class Change>
void nudgeList(ArrayView<T>& view, std::vector<T>& store, std::mt19937_64& rng, Change change) {
    // The view still refers to the elements of the unchanged input, so they are copied before
    // anything is written; editing them in place would alter the base that later trials compare
    // with.
    store.assign(view.begin(), view.end());
    // An empty list stays as it is. The return also protects the index draw below, where size() -
    // 1 would wrap around for an empty vector.
    if (store.empty()) return;
    // One time in four the list gets shorter, which checks that the key depends on the length and
    // not just on the elements. A list of one becomes empty.
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
        store.pop_back();
    } else {
        change(store[std::uniform_int_distribution<std::size_t>(0, store.size() - 1)(rng)]);
    }
    // The view is set last, once the size is final, and from here on it is valid only while
    // `store` lives and is not resized.
    view = {store.data(), store.size()};
}

// The islands and settings the key tests start from: an outline plate, a cube hull, an
// ellipsoid hull with unequal sample weights, each in every collision mode, at rest and placed
// by a scaled, weakened, lifted pose.
struct KeyScene {
    // The order matters to the tests: index 2 is the ellipsoid, whose sample weights are changed
    // by index further down.
    std::vector<BindIsland> islands;
    KeyScene() {
        std::mt19937_64 rng(7);
        islands.push_back(plate(0.2, -0.1));
        islands.push_back(fixtures::unitCubeIsland());
        BindIsland ellipsoid = fixtures::hullIsland(fixtures::ellipsoidPoints(rng, 16, {0.6, 0.4, 0.2}));
        ellipsoid.center = {0.05, -0.02, 0.01};
        ellipsoid.radius = 0.6;
        ellipsoid.footprintRadius = 0.45;
        ellipsoid.footprintHalfLength = 0.15;
        ellipsoid.footprintAxis = Vec3{1, 0.2, 0}.normalized();
        // This island gets an outline besides its hull points, and footprint values that differ
        // from one another, so that nudging any of them has something to act on in one mode or
        // another.
        ellipsoid.hull = {{-0.6, -0.3, 0}, {0.6, -0.3, 0}, {0.5, 0.4, 0}, {-0.5, 0.4, 0}};
        // Three copies of the first sample, which share its triangle and barycentric data; the
        // lines below give the second and third their own rest points and weights. Unequal weights
        // pull the centroid away from the plain average of the points.
        ellipsoid.samples = {ellipsoid.samples[0], ellipsoid.samples[0], ellipsoid.samples[0]};
        ellipsoid.samples[1].restPoint = {0.3, 0.1, -0.2};
        ellipsoid.samples[1].weight = 0.5;
        ellipsoid.samples[2].restPoint = {-0.2, 0.3, -0.2};
        ellipsoid.samples[2].weight = 2.0;
        islands.push_back(ellipsoid);
    }
};

// Every field of the shape input is something a shape depends on: random changes of any of them
// that change the shape's bits change the input's key, and equal keys mean equal shapes.
TEST(ContactCache, ShapeInputKeyCoversEveryField) {
    // The scene is declared before the inputs and stays alive throughout the test, because the
    // list fields of an input are views that do not own their elements.
    const KeyScene scene;
    std::vector<CollisionShapeInput> inputs;
    const Matrix4 pose = testing::rigidMotion(Quat::fromAxisAngle(0.7, Vec3{1, -2, 0.5}), {0.3, 2, -1});
    for (CollisionMode mode : {CollisionMode::Radius, CollisionMode::Capsule, CollisionMode::ConvexHull}) {
        SolveSettings s = plateSettings();
        s.collisionMode = mode;
        for (const BindIsland& island : scene.islands) {
            // Each mode and island gives two inputs, one at rest and one placed, so the list ends
            // up with 3 x 3 x 2 = 18 entries.
            inputs.push_back(restShapeInput(island, s));
            // Scales, rotation strength, offset and collision scale all take values other than 1
            // or 0, so that no placement step reduces to the identity and hides a field it reads.
            SolveSettings placed = s;
            placed.scaleX = 1.3;
            placed.scaleY = 0.8;
            placed.rotationStrength = 0.6;
            placed.normalOffset = 0.1;
            placed.collisionScale = 1.2;
            // Vectors multiply matrices from the left here, so the driver normal z is turned by
            // the same pose that moves the island.
            inputs.push_back(collisionShapeInput(island, pose, Vec3{0, 0, 1} * pose, placed));
        }
    }

    // Holds the changed copies of the list fields. Outline and collision hull can share `points`
    // because one trial changes a single field.
    struct Storage {
        std::vector<Point> points;
        std::vector<std::array<std::int32_t, 3>> triangles;
    };
    using Change = std::function<void(CollisionShapeInput&, Storage&, std::mt19937_64&)>;
    // One row per field of the input. The table is written by hand, so a field added to the shape
    // input is not tested until it gets a row here.
    struct Field {
        const char* name;
        Change change;
        bool shapesDependOnIt;  // the pivot reaches a shape only through the matrix
    };
    const Field fields[] = {
        {"center", [](auto& in, auto&, auto& rng) { nudge(in.center, rng); }, true},
        {"radius", [](auto& in, auto&, auto& rng) { in.radius = nudge(in.radius, rng); }, true},
        {"footprintCenter", [](auto& in, auto&, auto& rng) { nudge(in.footprintCenter, rng); }, true},
        {"footprintAxis", [](auto& in, auto&, auto& rng) { nudge(in.footprintAxis, rng); }, true},
        {"footprintNormal", [](auto& in, auto&, auto& rng) { nudge(in.footprintNormal, rng); }, true},
        {"footprintHalfLength",
         [](auto& in, auto&, auto& rng) { in.footprintHalfLength = nudge(in.footprintHalfLength, rng); },
         true},
        {"footprintRadius",
         [](auto& in, auto&, auto& rng) { in.footprintRadius = nudge(in.footprintRadius, rng); }, true},
        {"hull",
         [](auto& in, Storage& store, auto& rng) {
             nudgeList(in.hull, store.points, rng, [&rng](Point& p) { nudge(p, rng); });
         },
         true},
        {"collisionHull",
         [](auto& in, Storage& store, auto& rng) {
             nudgeList(in.collisionHull, store.points, rng, [&rng](Point& p) { nudge(p, rng); });
         },
         true},
        {"collisionTriangles",
         [](auto& in, Storage& store, auto& rng) {
             // New indices are drawn from 0 to vertices - 1, so a changed triangle still names
             // existing hull points. The draw may repeat the old index, which leaves the shape as
             // it was and is counted as no change.
             const auto vertices = static_cast<std::int32_t>(in.collisionHull.size());
             nudgeList(in.collisionTriangles, store.triangles, rng, [&](std::array<std::int32_t, 3>& t) {
                 t[std::uniform_int_distribution<int>(0, 2)(rng)] =
                     std::uniform_int_distribution<std::int32_t>(0, vertices - 1)(rng);
             });
         },
         true},
        {"collisionMode",
         [](auto& in, auto&, auto& rng) {
             // Adds 1 or 2 modulo 3, so the mode differs from the old one in every trial: from 2,
             // adding 2 gives 4 % 3 = 1. This relies on the modes being numbered 0 to 2.
             in.collisionMode =
                 static_cast<CollisionMode>((static_cast<int>(in.collisionMode) + 1 + rng() % 2) % 3);
         },
         true},
        {"collisionScale",
         [](auto& in, auto&, auto& rng) { in.collisionScale = nudge(in.collisionScale, rng); }, true},
        {"thickness", [](auto& in, auto&, auto& rng) { in.thickness = nudge(in.thickness, rng); }, true},
        {"placement.scaleOrigin", [](auto& in, auto&, auto& rng) { nudge(in.placement.scaleOrigin, rng); },
         true},
        {"placement.scale", [](auto& in, auto&, auto& rng) { nudge(in.placement.scale, rng); }, true},
        {"placement.pivot", [](auto& in, auto&, auto& rng) { nudge(in.placement.pivot, rng); }, false},
        {"placement.matrix",
         [](auto& in, auto&, auto& rng) {
             // Rows 0 to 3 but only columns 0 to 2: the translation sits in the last row and is
             // included, while the last column is left alone so that the matrix stays affine.
             const int r = std::uniform_int_distribution<int>(0, 3)(rng);
             const int c = std::uniform_int_distribution<int>(0, 2)(rng);
             in.placement.matrix(r, c) = nudge(in.placement.matrix(r, c), rng);
         },
         true},
        {"placement.lift", [](auto& in, auto&, auto& rng) { nudge(in.placement.lift, rng); }, true},
    };
    // One engine serves the whole table, so inserting or moving a row changes the random draws of
    // the rows after it.
    std::mt19937_64 rng(11);
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        int shapeChanges = 0;
        for (const CollisionShapeInput& base : inputs) {
            // The reference bits are built with the same trailing arguments as the changed shape
            // below; otherwise the two could differ for a reason other than the field.
            const std::string baseBits = fixtures::shapeBits(buildCollisionShape(base, nullptr, false, true));
            const std::uint64_t baseKey = shapeInputKey(base);
            for (int trial = 0; trial < 8; ++trial) {
                CollisionShapeInput changed = base;
                // Must outlive both the shape build and the key computation below, since the
                // changed input may point into it. A new one for each trial keeps the trials
                // independent.
                Storage store;
                field.change(changed, store, rng);
                const bool sameShape =
                    fixtures::shapeBits(buildCollisionShape(changed, nullptr, false, true)) == baseBits;
                const bool sameKey = shapeInputKey(changed) == baseKey;
                shapeChanges += sameShape ? 0 : 1;
                // The check runs one way. A new key for an unchanged shape costs a needless
                // rebuild and is allowed; an equal key for a different shape would hand out stale
                // data.
                EXPECT_TRUE(sameShape || !sameKey) << "equal keys, different shapes in trial " << trial;
                // For the pivot row this is the strict part: any trial in which the shape moves
                // fails, because the row says the shape does not read that field.
                EXPECT_TRUE(sameShape || field.shapesDependOnIt) << "trial " << trial;
            }
        }
        // The changes are not idle: each field that shapes read moved some shape.
        EXPECT_TRUE(shapeChanges > 0 || !field.shapesDependOnIt);
    }
}

// The cache key follows the rest shapes, rest normals and hull edges of the whole bind: random
// changes of an island's fields or of the settings that change any of them change the key, and
// changes that keep the key keep them bit for bit. Sample weights matter: the rest shapes are
// placed through the sample centroid.
TEST(ContactCache, CacheKeyFollowsTheCachedRestData) {
    const KeyScene scene;
    const BindData base = bindOf(scene.islands);
    using Change = std::function<void(BindData&, SolveSettings&, std::mt19937_64&)>;
    // Returns a reference into the bind it is given, which is the copy made for one trial, so the
    // base bind is not touched.
    const auto island = [](std::mt19937_64& rng, BindData& b) -> BindIsland& {
        return b.islands[std::uniform_int_distribution<std::size_t>(0, b.islands.size() - 1)(rng)];
    };
    // Needs an island with at least one sample, since size() - 1 would wrap for none.
    const auto sample = [&island](std::mt19937_64& rng, BindData& b) -> DriverSample& {
        BindIsland& i = island(rng, b);
        return i.samples[std::uniform_int_distribution<std::size_t>(0, i.samples.size() - 1)(rng)];
    };
    struct Row {
        const char* name;
        Change change;
    };
    const Row rows[] = {
        {"center", [&](BindData& b, SolveSettings&, auto& rng) { nudge(island(rng, b).center, rng); }},
        {"radius",
         [&](BindData& b, SolveSettings&, auto& rng) {
             // The island is fetched once and kept, because a second call would draw again and
             // might read the radius of one island and write it to another.
             BindIsland& i = island(rng, b);
             i.radius = nudge(i.radius, rng);
         }},
        {"footprint",
         [&](BindData& b, SolveSettings&, auto& rng) {
             BindIsland& i = island(rng, b);
             nudge(i.footprintCenter, rng);
             nudge(i.footprintAxis, rng);
             i.footprintRadius = nudge(i.footprintRadius, rng);
         }},
        {"driver normal",
         [&](BindData& b, SolveSettings&, auto& rng) { nudge(island(rng, b).driverNormal, rng); }},
        {"driver normal stability",
         [&](BindData& b, SolveSettings&, auto& rng) {
             BindIsland& i = island(rng, b);
             i.driverNormalStability = nudge(i.driverNormalStability, rng);
         }},
        {"outline point",
         [&](BindData& b, SolveSettings&, auto& rng) {
             BindIsland& i = island(rng, b);
             // An island may have no outline, and a remainder by zero is undefined. The trial then
             // leaves the bind unchanged and passes with equal key and equal data.
             if (!i.hull.empty()) nudge(i.hull[rng() % i.hull.size()], rng);
         }},
        {"collision hull point",
         [&](BindData& b, SolveSettings&, auto& rng) {
             BindIsland& i = island(rng, b);
             if (!i.collisionHull.empty()) nudge(i.collisionHull[rng() % i.collisionHull.size()], rng);
         }},
        {"sample weight",
         [&](BindData& b, SolveSettings&, auto& rng) {
             DriverSample& s = sample(rng, b);
             s.weight = nudge(s.weight, rng);
         }},
        {"sample rest point",
         [&](BindData& b, SolveSettings&, auto& rng) { nudge(sample(rng, b).restPoint, rng); }},
        {"sample triangle",
         [&](BindData& b, SolveSettings&, auto& rng) {
             DriverSample& s = sample(rng, b);
             // The check accepts either result for these fields: the key may change or not, as
             // long as an equal key comes with equal rest data.
             s.vertexIds[0] += 1;
             s.barycentric[1] = nudge(s.barycentric[1], rng);
         }},
        {"collision settings",
         [](BindData&, SolveSettings& s, auto& rng) {
             s.collisionScale = nudge(s.collisionScale, rng);
             s.collisionThickness = nudge(s.collisionThickness, rng);
             // About a third of the trials draw a mode, and the draw can return the current one,
             // so most trials vary scale and thickness under the same mode.
             if (rng() % 3 == 0) s.collisionMode = static_cast<CollisionMode>(rng() % 3);
         }},
        {"settings of the current shapes and the response",
         [](BindData&, SolveSettings& s, auto& rng) {
             // These settings act after the rest stage. If the key ignores them, the comparison
             // below proves that the cached rest data ignores them as well.
             s.scaleX = nudge(s.scaleX, rng);
             s.rotationStrength = 0.5;
             s.normalOffset = 0.2;
             s.relaxation = 0.7;
             s.collisionStrength = 0.3;
             s.attachmentStrength = 0.5;
         }},
    };
    struct Rest {
        std::uint64_t key;
        std::string bits;
    };
    const auto rest = [](BindData bind, const SolveSettings& settings) {
        // The bind is a private copy, so this does not affect the caller. A cache carried over
        // with an equal key would simply be returned, and the comparison would then see old data
        // instead of what this bind produces.
        bind.contactCache.reset();
        const auto cache = acquireContactCache(bind, settings);
        std::string bits;
        for (const Shape& shape : *cache->restShapes) bits += fixtures::shapeBits(shape);
        // Appends the raw bytes, so the comparison is stricter than ==: 0.0 and -0.0 count as
        // different.
        bits.append(reinterpret_cast<const char*>(cache->restNormals.data()),
                    cache->restNormals.size() * sizeof(Vec3));
        // Runs over islands and not over the distinct edge lists, so a change in which list an
        // island refers to shows up in the bits too.
        for (std::size_t i = 0; i < cache->hullEdgeList.size(); ++i) {
            const std::vector<HullEdge>& edges = cache->hullEdgesOf(i);
            bits.append(reinterpret_cast<const char*>(edges.data()), edges.size() * sizeof(HullEdge));
        }
        return Rest{cache->key, bits};
    };
    const Rest reference = rest(base, plateSettings());
    EXPECT_EQ(reference.key, contactCacheKey(base, plateSettings()));
    std::mt19937_64 rng(5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int trial = 0; trial < 12; ++trial) {
            // Every trial starts again from the base bind and settings; changes do not add up, and
            // a failure can be traced to a single change.
            BindData bind = base;
            SolveSettings settings = plateSettings();
            row.change(bind, settings, rng);
            const Rest changed = rest(bind, settings);
            EXPECT_TRUE(changed.key != reference.key || changed.bits == reference.bits)
                << "equal keys, different rest data in trial " << trial;
        }
    }

    // The sample weights of the ellipsoid move its sample centroid, hence its rest shape: the
    // key must not keep the old shapes.
    BindData reweighted = base;
    // The weight rises from 2 to 3, which pulls the centroid towards the third sample's rest
    // point. Unlike the random rows, this case demands that both the data and the key change.
    reweighted.islands[2].samples[2].weight = 3.0;
    const Rest moved = rest(reweighted, plateSettings());
    EXPECT_NE(moved.bits, reference.bits);
    EXPECT_NE(moved.key, reference.key);

    // A thickness below the hull depth does not change the shapes, so it keeps the key.
    BindData cubes = bindOf({fixtures::unitCubeIsland(), fixtures::unitCubeIsland()});
    SolveSettings thin = plateSettings(), thicker = plateSettings();
    // Both 0.01 and 0.5 are smaller than the depth of the cube, so the hull is not thickened in
    // either case.
    thicker.collisionThickness = 0.5;
    EXPECT_EQ(contactCacheKey(cubes, thin), contactCacheKey(cubes, thicker));
}

// The preparation key covers what current shapes depend on beyond the cache key (scale,
// rotation strength, normal offset, collision scale, samples, poses) and nothing of the response.
TEST(ContactCache, PreparationKeyCoversWhatCurrentShapesDependOn) {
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
        bool preparationChanges;
    };
    // Each row fixes the answer in both directions. The pose row shifts one island by just 1e-9
    // along z and still needs a new key, so poses are taken without tolerance.
    const Row rows[] = {
        {"nothing", [](BindData&, SolveSettings&, std::vector<IslandPose>&) {}, false},
        {"collision scale",
         [](BindData&, SolveSettings& s, std::vector<IslandPose>&) { s.collisionScale = 1.5; }, true},
        {"a sample",
         [](BindData& b, SolveSettings&, std::vector<IslandPose>&) { b.islands[1].samples[0].weight = 2.0; },
         true},
        {"island scale", [](BindData&, SolveSettings& s, std::vector<IslandPose>&) { s.scaleY = 0.5; }, true},
        {"a pose", [](BindData&, SolveSettings&, std::vector<IslandPose>& p) { p[1].matrix(3, 2) = 1e-9; },
         true},
        {"a pose turned invalid",
         [](BindData&, SolveSettings&, std::vector<IslandPose>& p) { p[1].valid = false; }, true},
        {"spacing and collision response settings",
         [](BindData&, SolveSettings& s, std::vector<IslandPose>&) {
             // If these entered the key, tuning the response would throw away shapes and pair
             // geometries that are still valid.
             s.relaxation = 0.7;
             s.collisionStrength = 0.3;
             s.collisionSoftness = 0.9;
             s.attachmentStrength = 0.5;
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindData bind = base;
        SolveSettings s = settings;
        std::vector<IslandPose> p = poses;
        row.change(bind, s, p);
        // Inequality is compared with the expected flag, so a key that changes without need fails
        // just as one that fails to change. The row that changes nothing shows that a copied bind
        // with its own storage gets the same key.
        EXPECT_EQ(preparationKey(bind, p, s) != preparationKey(base, poses, settings),
                  row.preparationChanges);
    }
}

TEST(ContactCache, AcquireReusesTheCacheWhileTheKeyHolds) {
    // Cubes on plates: the first two are copies of one another; the third lists its triangles the
    // other way round, which gives other hull edges (in another order).
    const auto cube = [](double x) {
        // The plate supplies centre, sample and outline; the hull points are then shifted by x one
        // by one, because unlike the outline they are not written about the origin.
        BindIsland island = plate(x);
        const BindIsland unit = fixtures::unitCubeIsland();
        island.collisionHull.clear();
        for (const Point& p : unit.collisionHull) island.collisionHull.push_back({p.x + x, p.y, p.z});
        island.collisionTriangles = unit.collisionTriangles;
        return island;
    };
    BindIsland turned = cube(2.4);
    // This reverses the order of the triangles in the list, not the winding within a triangle, so
    // the solid is the same and just the derived edges come out differently.
    std::reverse(turned.collisionTriangles.begin(), turned.collisionTriangles.end());
    BindData bind = bindOf({cube(0.0), cube(1.2), turned});
    const SolveSettings settings = plateSettings();
    // Besides returning the cache, this stores it in the bind, which is why the pointer read back
    // from there must be the same one.
    const auto first = acquireContactCache(bind, settings);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::atomic_load(&bind.contactCache), first);
    ASSERT_EQ(first->restShapes->size(), 3u);
    ASSERT_EQ(first->hullEdgeList.size(), 3u);
    EXPECT_EQ(first->hullEdgeLists.size(), 2u);  // the copies share theirs
    for (std::size_t i = 0; i < 3; ++i) {
        // Edges built afresh from each island are the yardstick: sharing is correct only if the
        // shared list equals what the island would have built alone. The size is asserted first so
        // that the byte comparison stays within both lists.
        const std::vector<HullEdge> own = buildHullEdges(bind.islands[i]);
        const std::vector<HullEdge>& kept = first->hullEdgesOf(i);
        ASSERT_EQ(kept.size(), own.size());
        EXPECT_EQ(0, std::memcmp(kept.data(), own.data(), own.size() * sizeof(HullEdge))) << i;
        // Templates are shared too, and each island's is the one its own rest shape records.
        HullTemplate recorded;
        // This call also records which faces and edges the build used, giving a template made from
        // this island alone to hold against the shared one.
        buildCollisionShape(restShapeInput(bind.islands[i], settings), own, recorded);
        const HullTemplate& shared = first->hullTemplateOf(i);
        EXPECT_TRUE(recorded.usable && shared.usable) << i;
        EXPECT_EQ(shared.faceSources, recorded.faceSources) << i;
        EXPECT_EQ(shared.edgeSources, recorded.edgeSources) << i;
        EXPECT_EQ(shared.flatEdges, recorded.flatEdges) << i;
        EXPECT_EQ(shared.coneEdges, recorded.coneEdges) << i;
        EXPECT_EQ(shared.coneStart, recorded.coneStart) << i;
    }
    EXPECT_EQ(first->hullTemplateList[0], first->hullTemplateList[1]);
    // An upper bound and not an exact count: the reversed cube may or may not end up with a
    // template of its own.
    EXPECT_LE(first->hullTemplateLists.size(), 2u);
    EXPECT_EQ(acquireContactCache(bind, settings), first);

    const BindData copy = bind;  // copies share the cache
    EXPECT_EQ(copy.contactCache, first);

    SolveSettings thicker = settings;
    // At 2.0 the thickness exceeds the depth of the cubes and changes the rest shapes, so the key
    // changes and a new cache replaces the one in the bind. The first stays alive through the
    // pointers still held here.
    thicker.collisionThickness = 2.0;  // thicker than the cubes
    const auto second = acquireContactCache(bind, thicker);
    EXPECT_NE(second, first);
    EXPECT_EQ(std::atomic_load(&bind.contactCache), second);

    SolveSettings capsules = settings;
    capsules.collisionMode = CollisionMode::Capsule;
    EXPECT_FALSE(acquireContactCache(bind, capsules)->hasHullEdges());
}

TEST(ContactCache, BindReferenceRecordsTheRestOverlap) {
    // The axis points from the first island to the second, so a plate at -0.8 is expected to give
    // -x.
    struct Record {
        Vec3 axis;
        double overlap;
        int side;
    };
    struct Row {
        const char* name;
        double xB;
        bool restOverlapping;
        double restDepth;  // the smallest overlap over all axes: the thickness for plates side by side
        std::vector<Record> expected;
    };
    // Along x the overlap is 1 - |xB|. At 0.995 that is 0.005, and sliding apart costs
    // 2·(0.005/2)² = 0.0000125, less than the 0.0001 of lifting, so the free search picks x too
    // and one record is enough. At -3 the plates are 2 apart, yet the recorded overlap is 0 and
    // not negative.
    const Row rows[] = {
        // Sliding apart costs 2·(0.2/2)²; along z the tangential motion cannot separate them.
        // Lifting B by the thickness 0.01 costs 0.01², so the free search picks +z.
        {"flat plates overlapping by 0.2 along +x",
         0.8,
         true,
         0.01,
         {{{1, 0, 0}, 0.2, 1}, {{0, 0, 1}, 0.01, 0}}},
        {"flat plates overlapping by 0.2 along -x",
         -0.8,
         true,
         0.01,
         {{{-1, 0, 0}, 0.2, 1}, {{0, 0, 1}, 0.01, 0}}},
        {"flat plates overlapping by 0.005 along +x", 0.995, true, 0.005, {{{1, 0, 0}, 0.005, 1}}},
        {"touching only at rest", 1.0, false, 0.0, {{{1, 0, 0}, 0.0, 1}}},
        {"apart at rest", -3.0, false, 0.0, {{{-1, 0, 0}, 0.0, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindData bind = bindOf({plate(0.0), plate(row.xB)});
        const auto cache = acquireContactCache(bind, plateSettings());
        const BindReference r = bindReference(*cache, {0, 1});
        EXPECT_EQ(r.restOverlapping, row.restOverlapping);
        EXPECT_NEAR(r.restDepth, row.restDepth, 1e-12);
        // Fatal on mismatch, because the loop below uses the record index to read the expected
        // list.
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
    // The plates 0.8 apart have an x record and a z record. Both islands get the same motion, and
    // each record is expected to give two planes with equal normals, hence the order x, x, z, z.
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
        // The scales passed here must agree with the settings the shapes were built with; a zero z
        // scale leaves no usable z axis, which removes two of the four planes.
        const ContactReference r =
            contactReference(*cache, {0, 1}, shapes, row.motion, row.motion, {1.0, 1.0, row.scaleZ});
        EXPECT_TRUE(r.restOverlapping);
        EXPECT_GT(r.tolerance, 0.0);
        ASSERT_EQ(r.planeCount, static_cast<int>(row.normals.size()));
        for (int k = 0; k < r.planeCount; ++k) {
            const ContactPlane& plane = r.planes[static_cast<std::size_t>(k)];
            EXPECT_TRUE(near(plane.normal, row.normals[k], 1e-12)) << "plane " << k;
            // The excess is the current overlap less the one at bind time. A rigid motion keeps
            // both, so along x 0.2 - 0.2 leaves only rounding.
            EXPECT_NEAR(plane.excess, 0.0, 1e-12) << "plane " << k;
        }
        EXPECT_LE(linearPenetration(r, {}, {}), 1e-12);
    }
}

TEST(ContactCache, LinearPenetrationIsTheLargestPlaneExcess) {
    ContactReference r;
    // Set by hand so that the result depends on these two planes alone, without shapes or a cache.
    r.planeCount = 2;
    r.planes[0] = {{1, 0, 0}, 0.1};
    r.planes[1] = {{0, 1, 0}, 0.05};
    struct Row {
        const char* name;
        Vec3 offsetA, offsetB;
        double expected;
    };
    // Each plane contributes its excess less the motion of B relative to A along its normal, and
    // the largest is taken, but not less than 0. With B moved by 0.09 along x the planes give 0.01
    // and 0.05, so the second decides; with 0.2 along both they give -0.1 and -0.15, so the result
    // is 0.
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
    // Without planes the result is exactly 0, whatever the offsets.
    EXPECT_EQ(linearPenetration(ContactReference{}, {}, {1, 1, 1}), 0.0);
}

TEST(ContactCache, PairGeometriesFollowTheBudgetAndWarmStart) {
    auto previous = std::make_shared<ContactReferenceCache::Preparation>();
    previous->key = 7;
    // The list is empty but the pointer is not null, and that is what counts: a preparation
    // without shapes is not reused even when its key matches.
    previous->currentShapes = std::make_shared<std::vector<Shape>>();
    PairGeometry separated;
    separated.cachedAxis = {0, 1, 0};
    separated.hasCachedAxis = true;
    previous->pairGeometries[IslandPair{0, 1}] = separated;
    // This pair has no separating axis, so there is nothing to carry over and it should disappear
    // when the old preparation is cut down.
    previous->pairGeometries[IslandPair{0, 2}] = PairGeometry{};
    // Odd values on purpose: the reused state must bring back the remaining 1234 rather than a
    // freshly computed budget.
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
    // An existing pair is returned as the entry in the state's own map, not as a copy, so what a
    // caller writes to it is kept for publishing.
    EXPECT_EQ(getPairGeometry({0, 1}, reused), &reused.geometries.at(IslandPair{0, 1}));

    // Another key: the map starts empty and new geometries take the old separating axis. The
    // cache keeps only that of the old preparation, so its shapes and projections can be freed
    // before the new shapes are built; the old object itself is not changed.
    PreparationState next = loadPreparation(cache, 8);
    EXPECT_FALSE(next.reusable);
    EXPECT_TRUE(next.geometries.empty());
    const auto kept = std::atomic_load(&cache.preparation);
    EXPECT_NE(kept, previous);
    EXPECT_EQ(kept->key, 7u);
    EXPECT_EQ(kept->currentShapes, nullptr);
    ASSERT_EQ(kept->pairGeometries.size(), 1u);
    EXPECT_EQ(kept->pairGeometries.at(IslandPair{0, 1}).cachedAxis, (Vec3{0, 1, 0}));
    EXPECT_EQ(kept->pairGeometries.at(IslandPair{0, 1}).storage, nullptr);
    EXPECT_FALSE(loadPreparation(cache, 7).reusable);  // without shapes it is not reused
    std::vector<Shape> shapes(3);
    // Ten face axes ask for less than the minimum, so the budget is raised to the floor.
    shapes[0].faceAxes.resize(10);
    initialiseBudget(next, shapes);
    EXPECT_EQ(next.budgetCap, kBudgetFloor);
    EXPECT_EQ(next.budgetRemaining, kBudgetFloor);
    // Integer division rounds down, so one more axis than the quotient is enough to exceed the
    // ceiling; with a ceiling of 10 and 3 per axis, 3 + 1 axes would ask for 12.
    shapes[1].faceAxes.resize(kBudgetCeiling / kBudgetPerFaceAxis + 1);
    initialiseBudget(next, shapes);
    EXPECT_EQ(next.budgetCap, kBudgetCeiling);
    shapes[1].faceAxes.clear();

    // The old axis is only a first guess: the intervals measured along it belong to the old
    // shapes, so they are marked stale and must be measured again before use.
    const PairGeometry* warm = getPairGeometry({0, 1}, next);
    ASSERT_NE(warm, nullptr);
    EXPECT_TRUE(warm->hasCachedAxis && warm->warmStarted && warm->cachedIntervalsStale);
    EXPECT_EQ(warm->cachedAxis, (Vec3{0, 1, 0}));
    // The pair was in the old map but without an axis, so it starts as a pair that was not seen
    // before.
    const PairGeometry* cold = getPairGeometry({0, 2}, next);
    ASSERT_NE(cold, nullptr);
    EXPECT_FALSE(cold->hasCachedAxis || cold->warmStarted);

    // No budget, or a full map: nothing new is created, existing entries are still found.
    PreparationState spent = next;
    spent.budgetRemaining = 0;
    EXPECT_EQ(getPairGeometry({1, 2}, spent), nullptr);
    EXPECT_NE(getPairGeometry({0, 1}, spent), nullptr);
    PreparationState full = next;
    // Second indices start at 3, so each pass adds a new pair beside {0, 1} and {0, 2} and the
    // loop ends exactly at the capacity, with {1, 2} still absent.
    for (std::int32_t b = 3; full.geometries.size() < kContactMapCapacity; ++b)
        full.geometries[IslandPair{0, b}];
    EXPECT_EQ(getPairGeometry({1, 2}, full), nullptr);

    // Publishing replaces the cache's preparation with this solve's state.
    const auto shapesHolder = std::make_shared<const std::vector<Shape>>(shapes);
    // The state is moved into the cache and must not be read afterwards; the shapes are passed as
    // a shared pointer, so the cache and the solve hold the same object.
    publishPreparation(cache, std::move(next), shapesHolder);
    const auto published = std::atomic_load(&cache.preparation);
    EXPECT_EQ(published->key, 8u);
    EXPECT_EQ(published->currentShapes, shapesHolder);
    EXPECT_EQ(published->pairGeometries.size(), 2u);
    EXPECT_EQ(previous->pairGeometries.size(), 2u);  // the old one is untouched
}

}  // namespace
}  // namespace vorlan
