// The contact reference cache.
//
// The problem: scales are usually laid out overlapping a little (roof tiles, fish scales), so
// "penetrating" cannot mean "the shapes intersect". It means "they intersect more than they did
// at bind time", and that needs, per pair, a measure of the bind-time overlap that can be
// compared with the current one for any trial offsets, thousands of times per evaluation.
//
// The method: at rest, a pair's overlap is measured twice. Its exact penetration depth (the
// smallest overlap over all separating-axis candidates) is what the pair may keep: at any later
// offsets its excess is its current depth less that rest depth. And its overlap is measured
// along the direction that removes it most cheaply, to give the pushes a direction. The
// candidates are the separating-axis candidates of the two rest shapes, both signs; the cost of a
// direction is the squared length of the motion that removes the overlap along it when both
// islands move apart tangentially to their surfaces (first search) or freely (second search,
// which picks up a lift out of the surface when that is cheaper, as it is for thin plates side by
// side). At most two such directions are kept per pair (BindReference). At solve time each
// direction is carried into the scaled rest frame of the pair and then into world space by each
// island's matrix, giving up to four planes whose excess over the bind overlap is linear in the
// offsets (ContactReference). That estimate is what the iterations filter on and push along.
//
// Approximations: the planes follow each island's rotation separately, so for a pair that
// overlaps at rest and whose islands turn relative to each other they measure the overlap along
// directions that no longer are the cheapest way apart. Their excess can then be several times
// the shapes' own (neighbouring plates of a bent tail), in either direction, so for such a pair
// the planes only say whether and where to push, never how much: the excess that is pushed away
// and reported is the exact one, current depth less rest depth. A pair that does
// not overlap at rest keeps no overlap; its planes bound its exact depth from above (the overlap
// along any direction is at least the depth), so they stay a safe filter there, and its excess
// is its exact depth. The rest depth is that of the unscaled rest shapes: island scale and
// normal offset change how much the shapes overlap, and that change counts as excess.
//
// Reuse: rest shapes and references depend only on the bind and a few settings (the cache key);
// current shapes and the projections stored per pair depend on the poses too (the preparation
// key). A repeated evaluation reuses all of it; the next frame reuses the separating axes, the
// hull templates recorded on the rest shapes (which make its current hulls without searching for
// duplicate axes) and the pair list.
#include "core/solve/collision/ContactCache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "core/base/Tolerances.h"
#include "core/solve/Solver.h"
#include "core/solve/collision/SeparatingAxes.h"
#include "core/solve/collision/detail/ContactVisitors.h"

namespace vorlan {

namespace {

const Vec3 kUnitX{1.0, 0.0, 0.0};
const Vec3 kUnitY{0.0, 1.0, 0.0};
const Vec3 kUnitZ{0.0, 0.0, 1.0};

// The key hash: FNV-1a over 64-bit words, with its own start value. Doubles enter as their bit
// patterns, counts and flags as the bits of their value converted to double.
struct KeyHash {
    std::uint64_t h = 1469598103934665603ull;

    void word(std::uint64_t w) { h = (h ^ w) * 1099511628211ull; }
    void number(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        word(bits);
    }
    void count(std::size_t n) { number(static_cast<double>(n)); }
    void point(const Point& p) {
        number(p.x);
        number(p.y);
        number(p.z);
    }
    void vector(const Vec3& v) {
        number(v.x);
        number(v.y);
        number(v.z);
    }
    // A list of whole numbers (indices, flags): its length, then each value.
    template <class Values>
    void values(const Values& list) {
        count(list.size());
        for (const auto v : list) number(static_cast<double>(v));
    }
    // A triangle list: its length, then each triangle's three indices.
    template <class Triangles>
    void triangles(const Triangles& list) {
        count(list.size());
        for (const auto& t : list)
            for (const std::int32_t v : t) number(static_cast<double>(v));
    }
};

Vec3 restNormal(const BindIsland& island) {
    return normalizedOr(island.driverNormal, kUnitY, kSolverEpsilon);
}

BindReference measureBindReference(const ContactReferenceCache& cache, const std::vector<Shape>& restShapes,
                                   const IslandPair& pair) {
    const Shape& a = restShapes[static_cast<std::size_t>(pair.a)];
    const Shape& b = restShapes[static_cast<std::size_t>(pair.b)];
    BindReference reference;
    PairGeometry geometry;
    std::size_t budget = kReferenceBudget;
    const Vec3 atRest;

    double depth = 0.0;
    if (!a.vertices.empty() && !b.vertices.empty() && boundsOverlap(a, atRest, b, atRest)) {
        PenetrationVisitor visitor(geometry, atRest, std::max(a.epsilon, b.epsilon));
        if (visitSeparatingAxes(a, b, geometry, budget, visitor)) depth = visitor.best;
    }
    reference.restOverlapping = depth > 0.0;
    reference.restDepth = depth;

    if (depth > 0.0) {
        const Vec3 normalA =
            normalizedOr(cache.restNormals[static_cast<std::size_t>(pair.a)], kUnitY, kSolverEpsilon);
        const Vec3 normalB =
            normalizedOr(cache.restNormals[static_cast<std::size_t>(pair.b)], kUnitY, kSolverEpsilon);
        const double margin = std::max(a.epsilon, b.epsilon);
        const Vec3 centroids = b.worldCentroid - a.worldCentroid;
        // First with the motion kept in the surface planes, then free.
        for (double lift : {0.0, 1.0}) {
            BindDirectionVisitor search(normalA, normalB, lift);
            visitSeparatingAxes(a, b, geometry, budget, search);
            if (!search.found) continue;
            if (reference.count == 1 &&
                std::fabs(dot(search.chosen, reference.records[0].axis)) > kParallelDot)
                continue;
            BindAxisRecord& record = reference.records[static_cast<std::size_t>(reference.count++)];
            record.axis = search.chosen;
            const Point& origin = a.vertices[0];
            record.bindOverlap =
                projectInterval(a, search.chosen, origin).max - projectInterval(b, search.chosen, origin).min;
            const double along = dot(search.chosen, centroids);
            record.side = along > margin ? 1 : (along < -margin ? -1 : 0);
        }
    }

    if (reference.count == 0) {
        const Vec3 sideways = normalizedOr(cross(cache.restNormals[static_cast<std::size_t>(pair.a)], kUnitZ),
                                           kUnitX, kSolverEpsilon);
        BindAxisRecord& record = reference.records[0];
        record.axis = normalizedOr(b.worldCentroid - a.worldCentroid, sideways, kSolverEpsilon);
        record.bindOverlap = 0.0;
        record.side = 1;
        reference.count = 1;
    }
    return reference;
}

}  // namespace

CollisionShapeInput restShapeInput(const BindIsland& island, const SolveSettings& settings) {
    SolveSettings rest = settings;
    rest.scaleX = rest.scaleY = rest.scaleZ = 1.0;
    rest.rotationStrength = 1.0;
    rest.normalOffset = 0.0;
    return collisionShapeInput(island, Matrix4::identity(), restNormal(island), rest);
}

std::uint64_t shapeInputKey(const CollisionShapeInput& in) {
    KeyHash h;
    h.point(in.center);
    h.number(in.radius);
    h.point(in.footprintCenter);
    h.vector(in.footprintAxis);
    h.vector(in.footprintNormal);
    h.number(in.footprintHalfLength);
    h.number(in.footprintRadius);
    h.count(in.hull.size());
    for (const Point& p : in.hull) h.point(p);
    h.count(in.collisionHull.size());
    for (const Point& p : in.collisionHull) h.point(p);
    h.triangles(in.collisionTriangles);
    h.number(static_cast<double>(static_cast<std::int16_t>(in.collisionMode)));
    h.number(in.collisionScale);
    h.number(in.thickness);
    const IslandPlacement& p = in.placement;
    h.point(p.scaleOrigin);
    h.vector(p.scale);
    h.point(p.pivot);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) h.number(p.matrix(r, c));
    h.vector(p.lift);
    return h.h;
}

std::uint64_t contactCacheKey(const BindData& bind, const SolveSettings& settings, Execution execution) {
    // The islands' own keys in parallel, then folded in island order: the same words in the same
    // order as one pass over the islands.
    const std::size_t n = bind.islands.size();
    std::vector<std::uint64_t> islandKeys(n);
    forEachIndex(n, kSolverParallelFrom, execution, [&](std::size_t i) {
        islandKeys[i] = shapeInputKey(restShapeInput(bind.islands[i], settings));
    });
    KeyHash h;
    h.count(n);
    for (std::size_t i = 0; i < n; ++i) {
        h.word(islandKeys[i]);
        h.vector(restNormal(bind.islands[i]));
    }
    return h.h;
}

std::uint64_t preparationKey(const BindData& bind, const std::vector<IslandPose>& poses,
                             const SolveSettings& settings) {
    KeyHash h;
    h.number(settings.scaleX);
    h.number(settings.scaleY);
    h.number(settings.scaleZ);
    h.number(settings.rotationStrength);
    h.number(settings.normalOffset);
    h.number(settings.collisionScale);
    for (const BindIsland& island : bind.islands) {
        h.count(island.samples.size());
        for (const DriverSample& s : island.samples) {
            h.point(s.restPoint);
            h.number(s.weight);
        }
    }
    for (const IslandPose& pose : poses) {
        h.number(pose.valid ? 1.0 : 0.0);
        if (!pose.valid) continue;
        h.vector(pose.normal);
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) h.number(pose.matrix(r, c));
    }
    return h.h;
}

namespace {

// Sorts `count` items into classes of equal ones: per item the index of its class, classes
// numbered in order of first appearance, and in `firsts` the first item of each class. Equal items
// must hash alike.
template <class Hash, class Same>
std::vector<std::int32_t> equalClasses(std::size_t count, const Hash& hashOf, const Same& same,
                                       std::vector<std::size_t>& firsts) {
    std::vector<std::int32_t> classOf(count, 0);
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> byHash;  // hash -> classes
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::int32_t>& candidates = byHash[hashOf(i)];
        std::int32_t found = -1;
        for (const std::int32_t k : candidates)
            if (same(firsts[static_cast<std::size_t>(k)], i)) found = k;
        if (found < 0) {
            found = static_cast<std::int32_t>(firsts.size());
            firsts.push_back(i);
            candidates.push_back(found);
        }
        classOf[i] = found;
    }
    return classOf;
}

// Per island, the index of its collision triangle list among the distinct lists, which are those
// of the islands in `firsts`.
std::vector<std::int32_t> sameTriangleLists(const BindData& bind, std::vector<std::size_t>& firsts) {
    const auto trianglesOf = [&bind](std::size_t i) -> const auto& {
        return bind.islands[i].collisionTriangles;
    };
    return equalClasses(
        bind.islands.size(),
        [&](std::size_t i) {
            KeyHash h;
            h.triangles(trianglesOf(i));
            return h.h;
        },
        [&](std::size_t i, std::size_t j) {
            const auto &a = trianglesOf(i), &b = trianglesOf(j);
            return std::equal(a.begin(), a.end(), b.begin(), b.end());
        },
        firsts);
}

// Moves the distinct templates into `distinct` (in order of first use) and answers, per island,
// the index of its template there.
std::vector<std::int32_t> shareEqualTemplates(std::vector<HullTemplate>& templates,
                                              std::vector<HullTemplate>& distinct) {
    std::vector<std::size_t> firsts;
    const std::vector<std::int32_t> classOf = equalClasses(
        templates.size(),
        [&](std::size_t i) {
            const HullTemplate& t = templates[i];
            KeyHash h;
            h.count(t.usable ? 1 : 0);
            h.count(t.extruded ? 1 : 0);
            h.values(t.faceSources);
            h.values(t.edgeSources);
            h.values(t.flatEdges);
            h.values(t.coneEdges);
            h.values(t.coneStart);
            return h.h;
        },
        [&](std::size_t i, std::size_t j) {
            const HullTemplate &a = templates[i], &b = templates[j];
            return a.usable == b.usable && a.extruded == b.extruded && a.faceSources == b.faceSources &&
                   a.edgeSources == b.edgeSources && a.flatEdges == b.flatEdges &&
                   a.coneEdges == b.coneEdges && a.coneStart == b.coneStart;
        },
        firsts);
    distinct.reserve(firsts.size());
    for (const std::size_t i : firsts) distinct.push_back(std::move(templates[i]));
    std::vector<HullTemplate>().swap(templates);
    return classOf;
}

}  // namespace

std::shared_ptr<ContactReferenceCache> acquireContactCache(BindData& bind, const SolveSettings& settings,
                                                           Execution execution) {
    const std::uint64_t key = contactCacheKey(bind, settings, execution);
    std::shared_ptr<ContactReferenceCache> current = std::atomic_load(&bind.contactCache);
    if (current && current->key == key) return current;

    auto cache = std::make_shared<ContactReferenceCache>();
    cache->key = key;
    cache->referenceCapacity = contactMapCapacity(bind.collisionEdges.size());
    cache->references.reserve(std::min(cache->referenceCapacity, bind.collisionEdges.size()));
    const std::size_t n = bind.islands.size();
    auto restShapes = std::make_shared<std::vector<Shape>>(n);
    std::vector<Shape>& rest = *restShapes;
    cache->restNormals.resize(n);
    const bool hulls = settings.collisionMode == CollisionMode::ConvexHull;
    ContactReferenceCache& c = *cache;
    if (hulls) {
        std::vector<std::size_t> firsts;
        c.hullEdgeList = sameTriangleLists(bind, firsts);
        c.hullEdgeLists.resize(firsts.size());
        forEachIndex(firsts.size(), kSolverParallelFrom, execution,
                     [&](std::size_t k) { c.hullEdgeLists[k] = buildHullEdges(bind.islands[firsts[k]]); });
    }
    std::vector<HullTemplate> templates(hulls ? n : 0);

    forEachIndex(n, kSolverParallelFrom, execution, [&](std::size_t i) {
        const BindIsland& island = bind.islands[i];
        c.restNormals[i] = restNormal(island);
        if (hulls) {
            rest[i] = buildCollisionShape(restShapeInput(island, settings), c.hullEdgesOf(i), templates[i]);
        } else {
            rest[i] = buildCollisionShape(restShapeInput(island, settings), nullptr, false, true);
        }
    });
    if (hulls) c.hullTemplateList = shareEqualTemplates(templates, c.hullTemplateLists);
    cache->restShapes = std::move(restShapes);
    std::atomic_store(&bind.contactCache, cache);
    return cache;
}

std::shared_ptr<const std::vector<Shape>> restShapesOf(ContactReferenceCache& cache, const BindData& bind,
                                                       const SolveSettings& settings, Execution execution) {
    if (auto held = std::atomic_load(&cache.restShapes)) return held;
    // The cache's own build without recording templates: the recording only notes what the
    // searches decided, so the shapes come out the same.
    const std::size_t n = bind.islands.size();
    auto rebuilt = std::make_shared<std::vector<Shape>>(n);
    std::vector<Shape>& rest = *rebuilt;
    const bool hulls = cache.hullEdgeList.size() == n;
    forEachIndex(n, kSolverParallelFrom, execution, [&](std::size_t i) {
        rest[i] = buildCollisionShape(restShapeInput(bind.islands[i], settings),
                                      hulls ? &cache.hullEdgesOf(i) : nullptr, false, true);
    });
    std::shared_ptr<const std::vector<Shape>> made = std::move(rebuilt);
    std::atomic_store(&cache.restShapes, made);
    return made;
}

bool allReferencesCached(ContactReferenceCache& cache, const std::vector<IslandPair>& pairs) {
    std::shared_lock<std::shared_mutex> lock(cache.mutex);
    for (const IslandPair& pair : pairs)
        if (cache.references.find(pair) == cache.references.end()) return false;
    return true;
}

void releaseRestShapesIfDone(ContactReferenceCache& cache, const std::vector<IslandPair>& pairs) {
    if (std::atomic_load(&cache.restShapes) && allReferencesCached(cache, pairs))
        std::atomic_store(&cache.restShapes, std::shared_ptr<const std::vector<Shape>>());
}

BindReference bindReference(ContactReferenceCache& cache, const IslandPair& pair) {
    return bindReference(cache, pair, nullptr);
}

BindReference bindReference(ContactReferenceCache& cache, const IslandPair& pair,
                            const std::vector<Shape>* restShapes) {
    {
        // Every evaluation looks up every pair, from parallel loops: readers share the lock.
        std::shared_lock<std::shared_mutex> lock(cache.mutex);
        const auto found = cache.references.find(pair);
        if (found != cache.references.end()) return found->second;
    }
    const std::shared_ptr<const std::vector<Shape>> held =
        restShapes ? nullptr : std::atomic_load(&cache.restShapes);
    if (!restShapes) restShapes = held.get();
    // Without rest shapes nothing can be measured: no directions, the exact tests alone judge.
    if (!restShapes) return BindReference{};
    const BindReference reference = measureBindReference(cache, *restShapes, pair);
    std::unique_lock<std::shared_mutex> lock(cache.mutex);
    if (cache.references.size() < cache.referenceCapacity) cache.references.emplace(pair, reference);
    return reference;
}

std::vector<char> findBindReferences(ContactReferenceCache& cache, const IslandPair* pairs, std::size_t count,
                                     BindReference* out) {
    std::vector<char> found(count, 0);
    std::shared_lock<std::shared_mutex> lock(cache.mutex);
    for (std::size_t i = 0; i < count; ++i) {
        const auto it = cache.references.find(pairs[i]);
        if (it == cache.references.end()) continue;
        out[i] = it->second;
        found[i] = 1;
    }
    return found;
}

ContactReference contactReference(ContactReferenceCache& cache, const IslandPair& pair,
                                  const std::vector<Shape>& currentShapes, const Matrix4& matrixA,
                                  const Matrix4& matrixB, const Vec3& scale) {
    return contactReference(bindReference(cache, pair), pair, currentShapes, matrixA, matrixB, scale);
}

ContactReference contactReference(const BindReference& bound, const IslandPair& pair,
                                  const std::vector<Shape>& currentShapes, const Matrix4& matrixA,
                                  const Matrix4& matrixB, const Vec3& scale) {
    const Shape& a = currentShapes[static_cast<std::size_t>(pair.a)];
    const Shape& b = currentShapes[static_cast<std::size_t>(pair.b)];
    ContactReference reference;
    reference.restOverlapping = bound.restOverlapping;
    reference.restDepth = bound.restDepth;
    if (a.vertices.empty() || b.vertices.empty()) return reference;
    const double margin = std::max(a.epsilon, b.epsilon);
    reference.tolerance =
        std::max(margin, 2.0 * std::sqrt(std::min(a.radiusSquared, b.radiusSquared)) * kReferenceRelative);

    const Point& origin = a.vertices[0];
    for (int r = 0; r < bound.count; ++r) {
        const BindAxisRecord& record = bound.records[static_cast<std::size_t>(r)];
        // The rest direction in the scaled frame: dividing by the scale keeps the plane's
        // offsets in rest units; an axis scaled to nothing cannot carry a needed component.
        Vec3 w;
        bool usable = true;
        for (std::size_t k = 0; k < 3; ++k) {
            if (std::fabs(scale[k]) <= kDegenerateScale) {
                w[k] = 0.0;
                if (std::fabs(record.axis[k]) > kDegenerateScale) usable = false;
            } else {
                w[k] = record.axis[k] / scale[k];
            }
        }
        const double stretch = w.length();
        if (!usable || !(stretch > kDegenerateScale)) continue;
        w = w / stretch;
        if (dot(w, b.localCenter - a.localCenter) * record.side < -margin) w = -w;
        for (const Matrix4* m : {&matrixA, &matrixB}) {
            const Vec3 n = normalizedOr(w * *m, kUnitY, kSolverEpsilon);
            ContactPlane& plane = reference.planes[static_cast<std::size_t>(reference.planeCount++)];
            plane.normal = n;
            plane.excess = projectInterval(a, n, origin).max - projectInterval(b, n, origin).min -
                           record.bindOverlap / stretch;
        }
    }
    return reference;
}

double linearPenetration(const ContactReference& reference, const Vec3& offsetA, const Vec3& offsetB) {
    const Vec3 relative = offsetB - offsetA;
    double worst = 0.0;
    for (int p = 0; p < reference.planeCount; ++p) {
        const ContactPlane& plane = reference.planes[static_cast<std::size_t>(p)];
        worst = std::max(worst, plane.excess - dot(plane.normal, relative));
    }
    return worst;
}

namespace {

// What a solve with another key still reads of a preparation: the pairs' last separating axes
// (warm starts) and the budgets. Its shapes and stored projections
// are of no use to it.
std::shared_ptr<const ContactReferenceCache::Preparation> stripped(
    const ContactReferenceCache::Preparation& p) {
    auto kept = std::make_shared<ContactReferenceCache::Preparation>();
    kept->key = p.key;
    kept->budgetCap = p.budgetCap;
    kept->budgetRemaining = p.budgetRemaining;
    for (const auto& [pair, geometry] : p.pairGeometries) {
        if (!geometry.hasCachedAxis) continue;
        PairGeometry axis;
        axis.cachedAxis = geometry.cachedAxis;
        axis.hasCachedAxis = true;
        kept->pairGeometries.emplace_hint(kept->pairGeometries.end(), pair, axis);
    }
    return kept;
}

}  // namespace

PreparationState loadPreparation(ContactReferenceCache& cache, std::uint64_t key) {
    PreparationState state;
    state.key = key;
    state.previous = std::atomic_load(&cache.preparation);
    state.reusable = state.previous && state.previous->key == key && state.previous->currentShapes;
    if (state.reusable) {
        state.currentShapes = state.previous->currentShapes;
        state.axesReady = state.previous->axesReady;
        state.geometries = state.previous->pairGeometries;
        state.budgetCap = state.previous->budgetCap;
        state.budgetRemaining = state.previous->budgetRemaining;
    } else if (state.previous && state.previous->currentShapes) {
        // The cache keeps only what this solve reads, so the previous shapes and projections are
        // freed before this solve makes its own (unless another solve still holds them). Here and
        // now, not in a task on another thread: such a task could outlive the bind, the node, and in
        // a host the plug-in's code itself (unloading the plug-in while one was pending crashed it).
        std::shared_ptr<const ContactReferenceCache::Preparation> expected = state.previous;
        const std::shared_ptr<const ContactReferenceCache::Preparation> kept = stripped(*state.previous);
        if (std::atomic_compare_exchange_strong(&cache.preparation, &expected, kept)) {
            state.previous = kept;
            expected.reset();
        }
    }
    return state;
}

void initialiseBudget(PreparationState& state, const std::vector<Shape>& currentShapes) {
    std::size_t faces = 0;
    for (const Shape& s : currentShapes) faces += s.faceAxes.size();
    initialiseBudget(state, faces);
}

void initialiseBudget(PreparationState& state, std::size_t faces) {
    const std::size_t wanted =
        faces > kBudgetCeiling / kBudgetPerFaceAxis ? kBudgetCeiling : faces * kBudgetPerFaceAxis;
    state.budgetCap = state.budgetRemaining = std::max(std::min(wanted, kBudgetCeiling), kBudgetFloor);
}

PairGeometry* getPairGeometry(const IslandPair& pair, PreparationState& state) {
    const auto found = state.geometries.find(pair);
    if (found != state.geometries.end()) return &found->second;
    if (state.budgetRemaining == 0 || state.geometries.size() >= state.geometryCapacity) return nullptr;
    PairGeometry& geometry = state.geometries[pair];
    if (!state.reusable && state.previous) {
        const auto old = state.previous->pairGeometries.find(pair);
        if (old != state.previous->pairGeometries.end() && old->second.hasCachedAxis) {
            geometry.cachedAxis = old->second.cachedAxis;
            geometry.hasCachedAxis = true;
            geometry.warmStarted = true;
            geometry.cachedIntervalsStale = true;
        }
    }
    return &geometry;
}

void publishPreparation(ContactReferenceCache& cache, PreparationState&& state,
                        std::shared_ptr<const std::vector<Shape>> currentShapes,
                        std::vector<char> axesReady) {
    auto published = std::make_shared<ContactReferenceCache::Preparation>();
    published->key = state.key;
    published->currentShapes = std::move(currentShapes);
    published->axesReady = std::move(axesReady);
    published->pairList = std::move(state.pairList);
    published->referenceSlots = std::move(state.referenceSlots);
    published->references = std::move(state.references);
    published->pairGeometries = std::move(state.geometries);
    published->budgetCap = state.budgetCap;
    published->budgetRemaining = state.budgetRemaining;
    std::shared_ptr<const ContactReferenceCache::Preparation> constant = std::move(published);
    std::atomic_store(&cache.preparation, constant);
}

}  // namespace vorlan
