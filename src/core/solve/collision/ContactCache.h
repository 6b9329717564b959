// Bind-time contact references and what one collision solve hands to the next.
//
// Islands that already overlap in the bind pose must not be pushed apart: the solver keeps the
// overlap a pair had at rest and measures penetration as the excess beyond it. Per island pair,
// a BindReference records that rest overlap: its exact depth, and its extent along at most two
// characteristic directions. Per solve, a ContactReference turns the directions into up to four
// world-space planes that estimate the excess for any trial offsets with a dot product each
// (linearPenetration); the exact excess of a pair overlapping at rest is its current depth less
// the rest depth, which the planes only estimate.
//
// Everything here is shared between evaluations of one bind through the BindData's
// contactCache, and between threads when several evaluations of the same bind run at once:
//   * the cache itself and its latest Preparation are published and read with atomic
//     shared-pointer store and load; a solve keeps the objects it loaded even when another
//     solve replaces them, and a published object is never modified;
//   * rest shapes, rest normals and hull edges are written before the cache is published and
//     only read afterwards;
//   * references are read (shared) and inserted (exclusive) under the cache's one mutex; they
//     are computed outside it, so two threads may compute the same reference, and the second
//     insert is skipped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "core/base/Math.h"
#include "core/base/Parallel.h"
#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"
#include "core/solve/collision/CollisionShape.h"
#include "core/solve/collision/PairGeometry.h"

namespace vorlan {

// Every per-call list and map of pairs, and the cache's references, hold at most this many
// entries, or as many as the bind has collision pairs when that is more; beyond it entries are
// recomputed on every use. Memory stays bounded by the bind's own size, while a bind with more
// pairs than the floor does not recompute references and projections on every use.
constexpr std::size_t kContactMapCapacity = 8192;

// The capacity of the per-pair maps and lists for a bind with this many collision pairs.
inline std::size_t contactMapCapacity(std::size_t pairCount) {
    return pairCount > kContactMapCapacity ? pairCount : kContactMapCapacity;
}
// Storable projection entries of the pair geometry one bind reference is computed with.
constexpr std::size_t kReferenceBudget = 4096;
// The projection budget of a bind: 16 entries per face axis of its current shapes, clamped to
// [kBudgetFloor, kBudgetCeiling]; top-ups never raise it above the ceiling.
constexpr std::size_t kBudgetPerFaceAxis = 16;
constexpr std::size_t kBudgetFloor = 0x40000;
constexpr std::size_t kBudgetCeiling = 0x200000;

// An island pair, a < b.
struct IslandPair {
    std::int32_t a = 0;
    std::int32_t b = 0;

    bool operator<(const IslandPair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const IslandPair& o) const { return a == o.a && b == o.b; }
    bool operator!=(const IslandPair& o) const { return !(*this == o); }
};

struct IslandPairHash {
    std::size_t operator()(const IslandPair& p) const {
        const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.a)) << 32) |
                                  static_cast<std::uint32_t>(p.b);
        // A multiplicative mix (the 64-bit golden ratio): pairs of neighbouring ids spread over
        // the buckets.
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17);
    }
};

// The rest overlap of a pair along one direction (rest space).
struct BindAxisRecord {
    Vec3 axis;                 // unit; moving B along it separates the pair
    double bindOverlap = 0.0;  // A.max - B.min on axis, measured on the rest shapes
    int side = 0;              // +1 / -1: B's centroid lies that way along axis; 0: neither clearly
};

struct BindReference {
    std::array<BindAxisRecord, 2> records;
    int count = 0;                 // 1 or 2 once computed
    bool restOverlapping = false;  // the rest shapes interpenetrate
    double restDepth = 0.0;        // their penetration depth (0 when they do not)
};

// A linearised contact plane: with offsets Da, Db the pair's excess on it is e - n·(Db - Da).
struct ContactPlane {
    Vec3 normal;  // unit, world space
    double excess = 0.0;
};

struct ContactReference {
    std::array<ContactPlane, 4> planes;
    int planeCount = 0;  // 0: no usable direction, the pair is judged by exact tests alone
    double tolerance = 0.0;
    bool restOverlapping = false;
    double restDepth = 0.0;  // the bind reference's: the depth this pair may keep
};

using PairGeometryMap = std::map<IslandPair, PairGeometry>;

// The collision pairs of a bind for one set of pose validities and collision weights, with what
// they were made of: the same inputs give the same list, so a solve reuses it instead of
// filtering and sorting the edges again.
struct CollisionPairList {
    std::vector<IslandPair> edges;    // the bind's collision edges (a, b) as they were given
    std::vector<char> validPoses;     // per island
    std::vector<double> weights;      // the collision weights as they were given
    std::vector<IslandPair> pairs;    // valid edges between valid islands with weight, sorted, unique
    std::vector<double> pairWeights;  // per pair: the smaller collision weight (> 1e-9)
};

struct ContactReferenceCache {
    // What a collision solve leaves for the next one. Reused whole when the next solve has the
    // same preparation key (same shapes); otherwise only its cached separating axes serve as
    // warm starts.
    struct Preparation {
        std::uint64_t key = 0;
        std::shared_ptr<const std::vector<Shape>> currentShapes;  // one per island, world space
        // Per island: its current shape has its axes (see completeMovedHull); empty when all have.
        std::vector<char> axesReady;
        // The contact references the solve made of these shapes, for these pairs: per pair an
        // index into references, or -1.
        std::shared_ptr<const CollisionPairList> pairList;
        std::vector<std::int32_t> referenceSlots;
        std::vector<ContactReference> references;
        PairGeometryMap pairGeometries;
        std::size_t budgetCap = 0;        // projection entries this bind may store, at most
        std::size_t budgetRemaining = 0;  // entries still storable
    };

    std::uint64_t key = 0;  // contactCacheKey of the bind and settings
    // One per island, rest space; only measuring a bind reference reads them. Read and replaced
    // with std::atomic_load/store: released (null) once every pair of a solve has its reference
    // cached, rebuilt by restShapesOf when a reference must be measured again.
    std::shared_ptr<const std::vector<Shape>> restShapes;
    std::vector<Vec3> restNormals;  // per island: unit driverNormal (fallback +y)
    // Hull edges depend only on an island's collision triangles, which islands duplicated from one
    // another share: one list per distinct triangle list, and per island the index of its list.
    // Both empty unless built for ConvexHull.
    std::vector<std::vector<HullEdge>> hullEdgeLists;
    std::vector<std::int32_t> hullEdgeList;  // per island
    // The templates recorded on the rest shapes, shared the same way by islands whose templates
    // came out equal (copies of one scale decide alike); empty as the hull edges.
    std::vector<HullTemplate> hullTemplateLists;
    std::vector<std::int32_t> hullTemplateList;           // per island
    std::size_t referenceCapacity = kContactMapCapacity;  // contactMapCapacity of the bind's edges
    std::shared_mutex mutex;                              // guards references (shared for lookups)
    std::unordered_map<IslandPair, BindReference, IslandPairHash> references;  // at most referenceCapacity
    // The latest preparation, or null. Read and replaced only with std::atomic_load/store.
    std::shared_ptr<const Preparation> preparation;
    // The latest pair list, or null; as the preparation.
    std::shared_ptr<const CollisionPairList> pairList;

    bool hasHullEdges() const { return !hullEdgeList.empty(); }
    const std::vector<HullEdge>& hullEdgesOf(std::size_t island) const {
        return hullEdgeLists[static_cast<std::size_t>(hullEdgeList[island])];
    }
    const HullTemplate& hullTemplateOf(std::size_t island) const {
        return hullTemplateLists[static_cast<std::size_t>(hullTemplateList[island])];
    }
};

// The input of an island's rest shape: its geometry and collision settings with the identity
// pose, unit scale, full rotation strength and no normal offset, its rest normal as the pose
// normal. The cache builds its rest shapes from exactly these records.
CollisionShapeInput restShapeInput(const BindIsland& island, const SolveSettings& settings);

// FNV-1a style 64-bit hash of every field of a shape input (the listed points and triangles
// included): equal keys mean equal inputs, hence bit-identical shapes.
std::uint64_t shapeInputKey(const CollisionShapeInput& input);

// The cache key of a bind: the island count and, per island, the key of its rest shape input
// and its rest normal - everything the cache's rest shapes, rest normals and
// hull edges are made of. Poses do not enter.
std::uint64_t contactCacheKey(const BindData& bind, const SolveSettings& settings,
                              Execution execution = Execution::Automatic);

// Key of a preparation: the settings and inputs current shapes depend on besides the cache key
// (island scale, rotation strength, normal offset, collision scale, samples, poses).
std::uint64_t preparationKey(const BindData& bind, const std::vector<IslandPose>& poses,
                             const SolveSettings& settings);

// The bind's cache when its key matches, otherwise a new one (rest shapes of every island,
// built in parallel from 128 islands on), stored into bind.contactCache and returned. Two
// solves racing here may both build one; each uses its own and the last store stays.
std::shared_ptr<ContactReferenceCache> acquireContactCache(BindData& bind, const SolveSettings& settings,
                                                           Execution execution = Execution::Automatic);

// The cache's rest shapes, rebuilt (the same bits as the cache's own build) and stored when they
// were released.
std::shared_ptr<const std::vector<Shape>> restShapesOf(ContactReferenceCache& cache, const BindData& bind,
                                                       const SolveSettings& settings,
                                                       Execution execution = Execution::Automatic);

// Releases the cache's rest shapes when every one of these pairs has its bind reference cached:
// no solve of them measures a reference again. Solves that hold the shapes keep their own.
void releaseRestShapesIfDone(ContactReferenceCache& cache, const std::vector<IslandPair>& pairs);

// The rest overlap of islands a < b: cached under the mutex, otherwise measured on the rest
// shapes (outside the mutex) and inserted while the cache holds fewer than referenceCapacity
// references. The rest shapes measured on are the given ones, or the cache's when null; a pair
// that cannot be measured because both are missing gets a reference without records (its
// planes are empty, and exact tests alone judge it). A pair overlapping at rest gets the cheapest direction
// of separation with motion kept in the surface planes and, when not parallel to it, the cheapest with free
// motion; any other pair one record along the centroid direction with overlap 0.
BindReference bindReference(ContactReferenceCache& cache, const IslandPair& pair);
BindReference bindReference(ContactReferenceCache& cache, const IslandPair& pair,
                            const std::vector<Shape>* restShapes);

// Whether every one of these pairs has its bind reference cached.
bool allReferencesCached(ContactReferenceCache& cache, const std::vector<IslandPair>& pairs);

// The contact planes of a pair for this solve: each usable bind record, measured in the scaled
// rest frame and turned to world space by each island's collision matrix, gives one plane per
// island. A record whose axis needs an island axis scaled to 0 (|scale| <= 1e-9) is dropped.
// Empty current shapes give no planes.
ContactReference contactReference(ContactReferenceCache& cache, const IslandPair& pair,
                                  const std::vector<Shape>& currentShapes, const Matrix4& matrixA,
                                  const Matrix4& matrixB, const Vec3& scale);

// The same from a bind reference already at hand.
ContactReference contactReference(const BindReference& bound, const IslandPair& pair,
                                  const std::vector<Shape>& currentShapes, const Matrix4& matrixA,
                                  const Matrix4& matrixB, const Vec3& scale);

// Looks up the cached bind references of many pairs under one acquisition of the cache's lock
// (a lock per pair would make parallel callers contend for it): out[i] receives the reference of
// pairs[i] where the result's entry i is 1.
std::vector<char> findBindReferences(ContactReferenceCache& cache, const IslandPair* pairs, std::size_t count,
                                     BindReference* out);

// max(0, largest e - n·(offsetB - offsetA) over the planes): 0 when the pair is back to or
// below its bind-time overlap on every plane (and for a reference without planes).
double linearPenetration(const ContactReference& reference, const Vec3& offsetA, const Vec3& offsetB);

// The pair geometries and projection budget of one collision solve.
struct PreparationState {
    std::uint64_t key = 0;
    std::shared_ptr<const ContactReferenceCache::Preparation> previous;  // as loaded, or null
    bool reusable = false;  // previous has this solve's key: shapes and geometries carry over
    std::shared_ptr<const std::vector<Shape>> currentShapes;  // set when reusable
    std::vector<char> axesReady;                              // as the previous one's, when reusable
    // What the solve publishes besides (see Preparation).
    std::shared_ptr<const CollisionPairList> pairList;
    std::vector<std::int32_t> referenceSlots;
    std::vector<ContactReference> references;
    PairGeometryMap geometries;
    std::size_t geometryCapacity = kContactMapCapacity;  // most entries geometries may hold
    std::size_t budgetCap = 0;
    std::size_t budgetRemaining = 0;
};

// Loads the cache's latest preparation. A reusable one supplies its shapes, a copy of its pair
// geometries (projection storage shared copy-on-write) and its budgets; otherwise the map starts
// empty, the budgets are left for initialiseBudget, and the cache's preparation is replaced by
// one without shapes and stored projections (a new object: the old one is never modified), so
// that they are freed - on another thread when there is one - before this solve builds its own.
PreparationState loadPreparation(ContactReferenceCache& cache, std::uint64_t key);

// budgetCap = budgetRemaining = 16 entries per face axis of the current shapes, clamped to
// [kBudgetFloor, kBudgetCeiling].
void initialiseBudget(PreparationState& state, const std::vector<Shape>& currentShapes);
// The same for current shapes with this many face axes in all.
void initialiseBudget(PreparationState& state, std::size_t faceAxes);

// The stored pair geometry to use for a pair, created (with a warm start from the previous
// preparation when that one is not reusable) when the budget is not spent and the map holds
// fewer than geometryCapacity entries. Null when none may be created: the caller then uses
// a scratch geometry (scratchPairGeometry), which stores and caches nothing.
PairGeometry* getPairGeometry(const IslandPair& pair, PreparationState& state);

// Stores a new preparation (key, shapes, pair geometries, budgets) as the cache's latest.
void publishPreparation(ContactReferenceCache& cache, PreparationState&& state,
                        std::shared_ptr<const std::vector<Shape>> currentShapes,
                        std::vector<char> axesReady = {});

}  // namespace vorlan
