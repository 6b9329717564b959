// Collision resolution: the collision stage of the island solver.
//
// The problem: after the fit (and spacing), neighbouring islands may interpenetrate more than
// they did at bind time. They must be moved apart by translations only, without leaving their
// movement limits, while an attachment strength pulls every island back toward its fitted
// place, and the result must not depend on threads, caches or budgets.
//
// The method: a fixed number of iterations, each made of an attachment pull and two Jacobi-style
// passes over the collision pairs (from the bind's collision neighbour edges). A pair is
// filtered by its bounds and by its linearised excess over the bind-time overlap (the
// ContactReference planes of ContactCache.h); a pair still in excess gets its exact
// separating-axis depth, and then, per plane, a push that removes the plane's excess down to the
// tolerance, split between the islands as tangential motion (plus the allowed lift), damped by
// the softness, limited by the step-limit visitor so it does not overshoot or press on a shallow
// overlap it does not address, and averaged over the planes. A pair that overlapped at rest is
// pushed only when its exact excess (current depth less rest depth) is above the tolerance, and
// never by more than that excess on any plane. Each island sums the pushes it receives and moves
// by a share of the sum (a position-based Jacobi update): half of it while it has one contact
// (or only shallow ones); with several, as much of the sum as no contact's own push is exceeded
// along that push's direction, and never less than the mean of its pushes. In a crowded patch
// excess spreads one island per pass toward free room, and the inner islands are pushed from
// opposite sides: their pushes cancel in the sum, and scaling the remainder down to the mean
// would slow that spreading to half while no contact needs it (pushes at right angles are each
// met in full; pushes along one line, as before, by their mean). It then applies its slide
// preference and movement limits, and moves. After each iteration the contacts are
// checked; the loop stops early when they check out and the remaining attachment pull does not
// undo that, or when nothing moves. Finally the stage keeps its result only if it leaves no more
// exact excess in all than the offsets without collision would: pushes along the planes of pairs
// whose islands turned against each other can shift excess around without removing it, and then
// not moving is the better answer.
//
// The exact tests reuse projections stored per pair (PairGeometry) as far as a projection budget
// allows; large binds front-load that storage for the pairs that penetrate ("bulk preparation"),
// spreading the budget evenly in sweeps. Budgets and stored data change only how much is
// recomputed, never a result. Current hull shapes replay their rest shape's axis decisions
// (moveHullShape) in two steps: every shape is placed (what bounds and planes read), and gets its
// axes only when a pair test is about to walk it - most pairs are cleared by bounds and planes
// alone. Shapes published for reuse are never modified: a solve that needs axes they lack
// completes its own copy. The pair list is kept in the cache while its inputs hold. The parallel
// loops (shapes, references, penetration flags, sweeps, judging which pairs a pass pushes,
// contact precomputation) write only their own slot; the sums of the pushes are serial and keep
// pair order, so results are bit-identical with any number of threads.
//
// Approximations: the push directions come from the linearised planes, not from the exact
// contact; the exact depth decides whether and how far a pair is pushed.
#include "core/solve/collision/detail/SlidePreference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/base/Tolerances.h"
#include "core/solve/collision/CollisionShape.h"
#include "core/solve/collision/ContactCache.h"
#include "core/solve/collision/PairGeometry.h"
#include "core/solve/collision/SeparatingAxes.h"
#include "core/solve/collision/detail/CollisionPairs.h"
#include "core/solve/collision/detail/ContactResponse.h"
#include "core/solve/collision/detail/ContactVisitors.h"
#include "core/solve/collision/detail/CurrentShapes.h"
#include "core/solve/detail/SolverWork.h"

namespace vorlan {

namespace {

// An island with one contact moves by this part of its push per pass; with several, by as much of
// their sum as none of them is exceeded along its own direction, never less than their mean, and
// never less than this part of their sum over their total weight.
constexpr double kPushShare = 0.5;
// Pushes shorter than this fraction of the smaller island's radius hardly count in the weight.
constexpr double kPushFloorRelative = 0.001;
// A pair checks out within this factor of its reference tolerance: the pushes converge onto
// the tolerance from above.
constexpr double kResolvedSlack = 1.01;
// The first completion sweep stores at most this many entries per pair.
constexpr std::size_t kSweepSlot = 4096;

const Vec3 kUnitY{0.0, 1.0, 0.0};

// What a pass does with a pair (CollisionStage::activity).
enum Activity : char {
    kIdle = 0,           // no push
    kPushed = 1,         // a push, computed in the pass's loop
    kPrecomputable = 2,  // a push the parallel precomputation may compute
    kQuiet = 3,          // no push, for reasons that depend only on the pair's two offsets
};

// One call of the collision stage.
class CollisionStage {
public:
    CollisionStage(BindData& bind, const std::vector<IslandPose>& poses, const SolveSettings& settings,
                   const std::vector<double>& collisionWeights, SolverWork& work, double attachmentFactor,
                   SolveDiagnostics* diagnostics, Execution execution)
        : bind_(bind),
          poses_(poses),
          settings_(settings),
          work_(work),
          attachmentFactor_(attachmentFactor),
          diagnostics_(diagnostics),
          execution_(execution),
          scale_{settings.scaleX, settings.scaleY, settings.scaleZ},
          strength_(clampUnit(settings.collisionStrength)),
          pairList_(collisionPairList(bind, poses, collisionWeights)),
          pairs_(pairList_->pairs),
          pairWeights_(pairList_->pairWeights),
          shapes_(bind, poses, settings, execution) {}

    bool hasPairs() const { return !pairs_.empty(); }
    void run();
    // The contacts checkContacts lists at the stage's offsets, nothing moved.
    std::vector<UnresolvedContact> measure();

private:
    // Everything before the iterations: cache, preparation, shapes, normals, slide axes, and the
    // bulk preparation of large binds.
    void prepare();
    void prepareShapes();
    // Leaves the shapes, pair geometries, references and budgets to the next solve (the stage is
    // done with them).
    void publish();
    bool referencesReusable() const;
    // The axes of both islands of pair p, made now where missing. Shapes are not referenced across
    // it: the first completion in shapes this solve did not make copies them.
    void readyPair(std::size_t p) { shapes_.completePair(pairs_[p]); }
    // The same for many pairs (indices into pairs_), the islands completed in parallel.
    void readyPairs(const std::vector<std::size_t>& pairs) { shapes_.completePairs(pairs_, pairs); }
    void measureBindReferences();
    void bulkPreparation();
    void completionSweeps(std::vector<char>& penetrating, std::size_t working);
    void iterate();
    void pass();
    void collectActivePairs();
    char activity(std::size_t p, bool hullMode, ContactReference* spare);
    bool separatedWithoutWalking(std::size_t p) const;
    void precomputeContacts();
    bool geometryComplete(std::size_t p);

    const Shape& shape(std::int32_t island) const { return shapes_[static_cast<std::size_t>(island)]; }
    bool pairBoundsOverlap(const IslandPair& p, const std::vector<Vec3>& offsets) const {
        const auto a = static_cast<std::size_t>(p.a), b = static_cast<std::size_t>(p.b);
        return boundsOverlap(bounds_[a], offsets[a], bounds_[b], offsets[b]);
    }
    const Vec3& offset(std::int32_t island) const { return work_.offsets[static_cast<std::size_t>(island)]; }
    double pairEpsilon(const IslandPair& p) const { return std::max(shape(p.a).epsilon, shape(p.b).epsilon); }

    // The pair's reference: stored, or computed (and stored while the store has room; otherwise
    // written to `spare` and recomputed on every use).
    const ContactReference& reference(std::size_t p, ContactReference& spare);
    const ContactReference* storedReference(std::size_t p) const {
        const std::int32_t slot = referenceSlot_[p];
        return slot < 0 ? nullptr : &references_[static_cast<std::size_t>(slot)];
    }
    void storeReference(std::size_t p, ContactReference&& reference);
    // The pair's stored geometry, or null (use a scratch geometry) when none may be created.
    PairGeometry* geometry(std::size_t p);

    ContactPush computeContact(std::size_t p, const ContactReference& reference, PairGeometry& geometry,
                               std::size_t& budget, const std::vector<Vec3>& offsets) const;
    // `cap` bounds every plane's excess (the exact excess of a pair overlapping at rest).
    ContactPush contactResponse(std::size_t p, const ContactReference& reference, PairGeometry& geometry,
                                std::size_t& budget, const std::vector<Vec3>& offsets, double tolerance,
                                double cap) const;
    bool checkContacts(const std::vector<Vec3>& offsets, std::vector<UnresolvedContact>* unresolved);
    // The pair's exact excess at these offsets: its depth, less the rest depth for a pair that
    // overlapped at rest (never below 0).
    double exactExcess(std::size_t p, const ContactReference& reference, const std::vector<Vec3>& offsets);
    // How much more exact excess all pairs have at `after` than at `before` (negative: less). Only
    // pairs with an island whose offset differs between the two can differ, so only they are
    // measured.
    double excessChange(const std::vector<Vec3>& before, const std::vector<Vec3>& after);

    BindData& bind_;
    const std::vector<IslandPose>& poses_;
    const SolveSettings& settings_;
    SolverWork& work_;
    const double attachmentFactor_;
    SolveDiagnostics* const diagnostics_;
    const Execution execution_;
    const Vec3 scale_;
    const double strength_;  // collisionStrength clamped to [0, 1]

    const std::shared_ptr<const CollisionPairList> pairList_;
    const std::vector<IslandPair>& pairs_;        // sorted, unique
    const std::vector<double>& pairWeights_;      // per pair: the smaller collision weight (> 1e-9)
    std::size_t capacity_ = kContactMapCapacity;  // of every per-pair list and map
    std::vector<Vec3> normals_;                   // per island: unit pose normal (fallback +y)
    std::shared_ptr<ContactReferenceCache> cache_;
    std::shared_ptr<const std::vector<Shape>> restShapes_;  // held while references may be measured
    PreparationState preparation_;
    CurrentShapes shapes_;
    std::vector<ShapeBounds> bounds_;          // per island, packed from the shapes for the pair scans
    std::vector<SlideAxes> slideAxes_;         // per island, only with a slide bias
    std::vector<Vec3> anchors_;                // per island, only with a slide bias
    std::vector<std::int32_t> referenceSlot_;  // per pair: index into references_, or -1
    std::vector<ContactReference> references_;
    std::vector<PairGeometry*> geometries_;  // per pair: its entry in the working map, or null
    std::vector<char> complete_;             // per pair: its geometry is known to be complete (never undone)

    // Per pass. The offsets do not change during a pass's pair loop, so one scan finds the pairs
    // it pushes (bounds overlapping, strength above zero, linearised excess above tolerance).
    std::vector<Vec3> pushSums_;
    std::vector<double> weightSums_;             // contacts counted by depth (shallow ones ramp in)
    std::vector<double> countSums_;              // contacts counted regardless of depth
    std::vector<std::int32_t> contacts_;         // pushes received
    std::vector<double> fullShares_;             // most of its sum an island may take (<= 1)
    std::vector<ContactPush> pushes_;            // per active pair: its pushes times the pair's strength
    std::vector<char> activity_;                 // per pair: activity() in this pass
    std::vector<Vec3> judgedAt_;                 // per island: its offset when activity_ was judged
    std::vector<char> offsetMoved_;              // per island: its offset differs from judgedAt_
    bool allReferencesStored_ = false;           // every pair's reference is in references_
    std::vector<std::size_t> active_;            // pairs in pair order
    std::vector<char> precomputable_;            // per active pair: the parallel precomputation may take it
    std::vector<std::int32_t> precomputedSlot_;  // per active pair: index into precomputed_, or -1
    std::vector<std::size_t> precomputedPairs_;  // indices into active_
    std::vector<ContactPush> precomputed_;
    bool moved_ = false;
    bool pushed_ = false;  // some island received a push in some pass
};

void CollisionStage::prepareShapes() {
    const std::size_t n = bind_.islands.size();
    shapes_.prepare(*cache_, preparation_);
    bounds_.resize(n);
    for (std::size_t i = 0; i < n; ++i) bounds_[i] = shapeBounds(shapes_[i]);

    // The working map may already hold geometries (a reused preparation); both lists are sorted.
    geometries_.assign(pairs_.size(), nullptr);
    complete_.assign(pairs_.size(), 0);
    auto it = preparation_.geometries.begin();
    for (std::size_t p = 0; p < pairs_.size() && it != preparation_.geometries.end(); ++p) {
        while (it != preparation_.geometries.end() && it->first < pairs_[p]) ++it;
        if (it != preparation_.geometries.end() && it->first == pairs_[p]) geometries_[p] = &it->second;
    }
}

const ContactReference& CollisionStage::reference(std::size_t p, ContactReference& spare) {
    if (const ContactReference* stored = storedReference(p)) return *stored;
    const IslandPair& pair = pairs_[p];
    spare = contactReference(bindReference(*cache_, pair, restShapes_.get()), pair, shapes_.all(),
                             work_.islands[static_cast<std::size_t>(pair.a)].matrix,
                             work_.islands[static_cast<std::size_t>(pair.b)].matrix, scale_);
    if (references_.size() >= capacity_) return spare;
    storeReference(p, std::move(spare));
    return *storedReference(p);
}

void CollisionStage::storeReference(std::size_t p, ContactReference&& reference) {
    if (referenceSlot_[p] >= 0 || references_.size() >= capacity_) return;
    referenceSlot_[p] = static_cast<std::int32_t>(references_.size());
    references_.push_back(std::move(reference));
}

PairGeometry* CollisionStage::geometry(std::size_t p) {
    // A pair with a geometry is walked: its shapes have their axes (activity relies on it).
    readyPair(p);
    if (!geometries_[p]) geometries_[p] = getPairGeometry(pairs_[p], preparation_);
    return geometries_[p];
}

ContactPush CollisionStage::contactResponse(std::size_t p, const ContactReference& reference,
                                            PairGeometry& geometry, std::size_t& budget,
                                            const std::vector<Vec3>& offsets, double tolerance,
                                            double cap) const {
    const IslandPair& pair = pairs_[p];
    const auto ia = static_cast<std::size_t>(pair.a), ib = static_cast<std::size_t>(pair.b);
    const bool slide = !slideAxes_.empty();
    const ContactSide a{&shape(pair.a), offsets[ia], normals_[ia], slide ? &slideAxes_[ia] : nullptr};
    const ContactSide b{&shape(pair.b), offsets[ib], normals_[ib], slide ? &slideAxes_[ib] : nullptr};
    const auto limit = [&](int side, const Vec3& offset) {
        return work_.limitOffset(side == 0 ? ia : ib, offset);
    };
    return vorlan::contactResponse(a, b, reference, geometry, budget, tolerance, cap,
                                   settings_.collisionSoftness, settings_.collisionLift, limit);
}

ContactPush CollisionStage::computeContact(std::size_t p, const ContactReference& reference,
                                           PairGeometry& geometry, std::size_t& budget,
                                           const std::vector<Vec3>& offsets) const {
    if (reference.planeCount == 0) return {};
    const IslandPair& pair = pairs_[p];
    const Shape& a = shape(pair.a);
    const Shape& b = shape(pair.b);
    const double depth = pairPenetration(a, offsets[static_cast<std::size_t>(pair.a)], b,
                                         offsets[static_cast<std::size_t>(pair.b)], geometry, budget);
    if (!(depth > 0.0)) return {};
    const double epsilon = std::max(a.epsilon, b.epsilon);
    const double tolerance = std::max(reference.tolerance, epsilon);
    // A pair overlapping at rest keeps its rest depth: only what lies beyond it is pushed away.
    double cap = std::numeric_limits<double>::max();
    if (reference.restOverlapping) {
        cap = depth - reference.restDepth;
        if (!(cap > tolerance)) return {};
    }
    ContactPush push = contactResponse(p, reference, geometry, budget, offsets, tolerance, cap);
    // Deep contacts count fully; shallow ones ramp in over half the thinner island's width.
    const double half = 0.5 * std::min(a.minWidth, b.minWidth);
    push.weight = smoothstep(depth / std::max(half, epsilon));
    if (reference.restOverlapping) {
        push.pushA = push.pushA * push.weight;
        push.pushB = push.pushB * push.weight;
    }
    return push;
}

double CollisionStage::exactExcess(std::size_t p, const ContactReference& reference,
                                   const std::vector<Vec3>& offsets) {
    PairGeometry* stored = geometry(p);  // completes the shapes first
    const IslandPair& pair = pairs_[p];
    PairGeometry scratch = scratchPairGeometry();
    const double depth = pairPenetration(shape(pair.a), offsets[static_cast<std::size_t>(pair.a)],
                                         shape(pair.b), offsets[static_cast<std::size_t>(pair.b)],
                                         stored ? *stored : scratch, preparation_.budgetRemaining);
    return reference.restOverlapping ? std::max(depth - reference.restDepth, 0.0) : depth;
}

bool CollisionStage::checkContacts(const std::vector<Vec3>& offsets,
                                   std::vector<UnresolvedContact>* unresolved) {
    bool resolved = true;
    ContactReference spare;
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        const IslandPair& pair = pairs_[p];
        const ContactReference& ref = reference(p, spare);
        const double planeAllowance = ref.planeCount > 0 ? kResolvedSlack * ref.tolerance : 0.0;
        // The planes bound the exact excess of a pair that keeps no overlap, so they may clear it
        // unmeasured. For a pair overlapping at rest they only tell whether a push could act:
        // enough to end the iterations, while the listed contacts are measured exactly.
        const bool planesMayClear = ref.planeCount > 0 && !(unresolved && ref.restOverlapping);
        double linear = 0.0;
        if (planesMayClear) {
            linear = linearPenetration(ref, offsets[static_cast<std::size_t>(pair.a)],
                                       offsets[static_cast<std::size_t>(pair.b)]);
            // What is allowed is at least this much, known without the shapes' widths (their axes).
            if (linear <= std::max({shape(pair.a).epsilon, shape(pair.b).epsilon, planeAllowance})) continue;
        }
        readyPair(p);
        const Shape& a = shape(pair.a);
        const Shape& b = shape(pair.b);
        const double allowed = std::max(
            {a.epsilon, b.epsilon, std::min(a.contactTolerance, b.contactTolerance), planeAllowance});
        if (planesMayClear && linear <= allowed) continue;
        const double penetration = exactExcess(p, ref, offsets);
        if (penetration > allowed) {
            resolved = false;
            if (!unresolved) return false;
            unresolved->push_back(
                {static_cast<std::uint64_t>(pair.a), static_cast<std::uint64_t>(pair.b), penetration});
        }
    }
    return resolved;
}

double CollisionStage::excessChange(const std::vector<Vec3>& before, const std::vector<Vec3>& after) {
    // A pair that keeps no overlap has no depth where its planes show no excess.
    const auto walked = [&](std::size_t p, const ContactReference& ref, const std::vector<Vec3>& offsets) {
        const IslandPair& pair = pairs_[p];
        const Vec3& da = offsets[static_cast<std::size_t>(pair.a)];
        const Vec3& db = offsets[static_cast<std::size_t>(pair.b)];
        if (!pairBoundsOverlap(pair, offsets)) return false;
        return ref.planeCount == 0 || ref.restOverlapping || linearPenetration(ref, da, db) > 0.0;
    };
    std::vector<std::size_t> changed;  // pairs with an island whose offset differs
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        const auto a = static_cast<std::size_t>(pairs_[p].a), b = static_cast<std::size_t>(pairs_[p].b);
        if (!(before[a] == after[a] && before[b] == after[b])) changed.push_back(p);
    }
    if (!allReferencesStored_) {
        double change = 0.0;
        ContactReference spare;
        for (const std::size_t p : changed) {
            const ContactReference& ref = reference(p, spare);
            const double was = walked(p, ref, before) ? exactExcess(p, ref, before) : 0.0;
            const double is = walked(p, ref, after) ? exactExcess(p, ref, after) : 0.0;
            change += is - was;
        }
        return change;
    }
    // Every reference is stored: the pairs are measured in parallel, each into its own slot, and
    // summed in pair order. This is the stage's last walk, so each walks a copy of its stored
    // geometry (or a new one) with a budget of its own: the stored projections serve both of its
    // walks, what the first stores serves the second, and nothing of it is kept.
    std::vector<char> walks(changed.size());
    forEachIndex(changed.size(), kSolverParallelFrom, execution_, [&](std::size_t k) {
        const ContactReference& ref = *storedReference(changed[k]);
        walks[k] = static_cast<char>((walked(changed[k], ref, before) ? 1 : 0) |
                                     (walked(changed[k], ref, after) ? 2 : 0));
    });
    std::vector<std::size_t> measured;
    for (std::size_t k = 0; k < changed.size(); ++k)
        if (walks[k]) measured.push_back(changed[k]);
    readyPairs(measured);
    std::vector<double> differences(changed.size(), 0.0);
    forEachIndex(changed.size(), kSolverParallelFrom, execution_, [&](std::size_t k) {
        if (!walks[k]) return;
        const std::size_t p = changed[k];
        const ContactReference& ref = *storedReference(p);
        PairGeometry local = geometries_[p] ? *geometries_[p] : PairGeometry{};
        std::size_t budget = kReferenceBudget;
        const auto excess = [&](const std::vector<Vec3>& offsets) {
            const IslandPair& pair = pairs_[p];
            const double depth =
                pairPenetration(shape(pair.a), offsets[static_cast<std::size_t>(pair.a)], shape(pair.b),
                                offsets[static_cast<std::size_t>(pair.b)], local, budget);
            return ref.restOverlapping ? std::max(depth - ref.restDepth, 0.0) : depth;
        };
        const double was = walks[k] & 1 ? excess(before) : 0.0;
        const double is = walks[k] & 2 ? excess(after) : 0.0;
        differences[k] = is - was;
    });
    double change = 0.0;
    for (const double difference : differences) change += difference;
    return change;
}

void CollisionStage::measureBindReferences() {
    const std::size_t working = std::min(pairs_.size(), capacity_);
    std::vector<BindReference> bound(working);
    const std::vector<char> found = findBindReferences(*cache_, pairs_.data(), working, bound.data());
    bool allFound = working == pairs_.size();
    for (std::size_t p = 0; p < working && allFound; ++p) allFound = found[p] != 0;
    if (!allFound) {
        forEachIndex(working, kSolverParallelFrom, execution_, [&](std::size_t p) {
            if (!found[p]) bindReference(*cache_, pairs_[p], restShapes_.get());
        });
    }
    // With every pair's reference in the cache nothing reads the rest shapes again: they go
    // before the current shapes are made, so that a first solve never holds both.
    if (allFound || allReferencesCached(*cache_, pairs_)) {
        std::atomic_store(&cache_->restShapes, std::shared_ptr<const std::vector<Shape>>());
        restShapes_.reset();
    }
}

void CollisionStage::bulkPreparation() {
    const std::size_t working = std::min(pairs_.size(), capacity_);
    allReferencesStored_ = working == pairs_.size();
    const bool reused = referencesReusable();
    if (reused) {
        referenceSlot_ = preparation_.previous->referenceSlots;
        references_ = preparation_.previous->references;
    } else {
        // Every working pair's reference is stored (there are no more of them than the store's
        // capacity), in pair order: pair p in slot p. Made in place, not copied into the store.
        std::vector<BindReference> bound(working);
        const std::vector<char> found = findBindReferences(*cache_, pairs_.data(), working, bound.data());
        references_.resize(working);
        forEachIndex(working, kSolverParallelFrom, execution_, [&](std::size_t p) {
            const IslandPair& pair = pairs_[p];
            if (!found[p]) bound[p] = bindReference(*cache_, pair, restShapes_.get());
            references_[p] = contactReference(bound[p], pair, shapes_.all(),
                                              work_.islands[static_cast<std::size_t>(pair.a)].matrix,
                                              work_.islands[static_cast<std::size_t>(pair.b)].matrix, scale_);
            referenceSlot_[p] = static_cast<std::int32_t>(p);
        });
    }

    std::vector<char> penetrating(working, 0);
    std::vector<PairGeometry*> candidates(working, nullptr);
    std::vector<std::size_t> tested;  // pairs whose planes do not clear them, in pair order
    for (std::size_t p = 0; p < working; ++p) {
        allReferencesStored_ = allReferencesStored_ && referenceSlot_[p] >= 0;
        ContactReference spare;
        const ContactReference& ref = reference(p, spare);
        const IslandPair& pair = pairs_[p];
        const double tolerance = std::max(pairEpsilon(pair), ref.tolerance);
        if (ref.planeCount == 0 || linearPenetration(ref, offset(pair.a), offset(pair.b)) > tolerance)
            tested.push_back(p);
    }
    readyPairs(tested);
    std::size_t candidateCount = 0;
    for (const std::size_t p : tested) {
        candidates[p] = geometry(p);
        if (candidates[p]) ++candidateCount;
    }
    // Every reference is measured and stored: the rest shapes are not read again by this solve, and
    // need not live through the rest of it.
    if (allReferencesStored_) {
        releaseRestShapesIfDone(*cache_, pairs_);
        restShapes_.reset();
    }
    // The budget is shared among the pairs that are tested, not all pairs: a slot smaller than a
    // pair's axes (some 70 to 80 for two plates) would leave every penetrating pair to be walked
    // again by the completion sweeps.
    const std::size_t slot =
        std::min(preparation_.budgetRemaining / std::max<std::size_t>(candidateCount, 1), kSweepSlot);
    std::vector<std::size_t> budgets(working, slot);
    forEachIndex(working, kSolverParallelFrom, execution_, [&](std::size_t p) {
        if (!candidates[p]) return;
        const IslandPair& pair = pairs_[p];
        penetrating[p] = pairPenetration(shape(pair.a), offset(pair.a), shape(pair.b), offset(pair.b),
                                         *candidates[p], budgets[p]) > 0.0;
    });
    std::size_t stored = 0;
    for (std::size_t p = 0; p < working; ++p) {
        if (PairGeometry* g = candidates[p]) {
            stored += slot - budgets[p];
            g->edgeIncomplete = false;
            if (g->faceIncomplete) g->faceIncomplete = g->reserved = false;
        }
    }
    preparation_.budgetRemaining -= stored;
    completionSweeps(penetrating, working);
}

void CollisionStage::completionSweeps(std::vector<char>& penetrating, std::size_t working) {
    std::vector<std::size_t> pending;
    std::vector<std::size_t> budgets;
    for (;;) {
        pending.clear();
        for (std::size_t p = 0; p < working; ++p) {
            const PairGeometry* g = geometries_[p];
            if (g && penetrating[p] && !isPairComplete(shape(pairs_[p].a), shape(pairs_[p].b), *g))
                pending.push_back(p);
        }
        if (pending.empty()) return;
        const std::size_t count = pending.size();
        std::size_t& remaining = preparation_.budgetRemaining;
        std::size_t& cap = preparation_.budgetCap;
        if (remaining < count && cap < kBudgetCeiling) {
            const std::size_t extra = std::min(count - remaining, kBudgetCeiling - cap);
            cap += extra;
            remaining += extra;
        }
        const std::size_t before = remaining;
        if (remaining == 0) return;
        const std::size_t share = remaining / count, rest = remaining % count;
        budgets.resize(count);
        for (std::size_t j = 0; j < count; ++j) budgets[j] = share + (j < rest ? 1 : 0);
        forEachIndex(count, kSolverParallelFrom, execution_, [&](std::size_t j) {
            const std::size_t p = pending[j];
            visitSeparatingAxes(shape(pairs_[p].a), shape(pairs_[p].b), *geometries_[p], budgets[j],
                                PrecomputeVisitor{});
        });
        bool completed = false;
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t p = pending[j];
            remaining -= share + (j < rest ? 1 : 0) - budgets[j];
            PairGeometry& g = *geometries_[p];
            g.edgeIncomplete = false;
            if (g.faceIncomplete) g.faceIncomplete = g.reserved = false;
            completed = completed || isPairComplete(shape(pairs_[p].a), shape(pairs_[p].b), g);
        }
        if (remaining == before && !completed) return;
    }
}

bool CollisionStage::geometryComplete(std::size_t p) {
    if (complete_[p]) return true;
    const PairGeometry* g = geometries_[p];
    if (!g || !isPairComplete(shape(pairs_[p].a), shape(pairs_[p].b), *g)) return false;
    complete_[p] = 1;
    return true;
}

// 0: the pass does not push the pair; 1: it does; 2: it does, and the parallel precomputation
// may take it. `spare` null: every reference is stored, and the call writes only the pair's own
// completeness mark, so pairs may be judged in parallel.
char CollisionStage::activity(std::size_t p, bool hullMode, ContactReference* spare) {
    const IslandPair& pair = pairs_[p];
    if (!pairBoundsOverlap(pair, work_.offsets)) return kQuiet;
    if (!(pairWeights_[p] * strength_ > kSolverEpsilon)) return kQuiet;
    // Only references made before this pass may be precomputed: the pass itself would make
    // the others, in pair order.
    const bool storedBefore = storedReference(p) != nullptr;
    const ContactReference& ref = spare ? reference(p, *spare) : *storedReference(p);
    // A reference without planes gives no push.
    if (ref.planeCount == 0) return kQuiet;
    const double excess = linearPenetration(ref, offset(pair.a), offset(pair.b));
    const double tolerance = std::max(pairEpsilon(pair), ref.tolerance);
    if (excess <= tolerance) return kQuiet;
    // A pair the exact test answers "apart" without walking gets no push and changes nothing.
    if (separatedWithoutWalking(p)) return kIdle;
    const bool precomputable = hullMode && storedBefore && excess > tolerance &&
                               (preparation_.budgetRemaining == 0 || geometryComplete(p));
    return precomputable ? kPrecomputable : kPushed;
}

bool CollisionStage::separatedWithoutWalking(std::size_t p) const {
    // pairPenetration's answers before its walk: bounds apart, or still apart on the axis that
    // separated the pair last. Neither writes to the pair's geometry.
    const PairGeometry* g = geometries_[p];
    if (!g) return false;
    const IslandPair& pair = pairs_[p];
    const Shape& a = shape(pair.a);
    const Shape& b = shape(pair.b);
    if (a.vertices.empty() || b.vertices.empty() || !boundsOverlap(a, offset(pair.a), b, offset(pair.b)))
        return true;
    if (!g->hasCachedAxis || g->cachedIntervalsStale) return false;
    const double threshold = std::max(a.epsilon, b.epsilon);
    const double x = dot(g->cachedAxis, offset(pair.b) - offset(pair.a));
    const double overlap = std::min(x + g->cachedG, g->cachedC - x);
    return g->warmStarted ? overlap < -threshold : overlap <= threshold;
}

void CollisionStage::collectActivePairs() {
    active_.clear();
    precomputable_.clear();
    const bool hullMode = settings_.collisionMode == CollisionMode::ConvexHull;
    const std::size_t count = pairs_.size();
    if (allReferencesStored_) {
        // A quiet pair whose islands have not moved since it was judged is quiet still: most
        // islands never move, and most pairs are cleared by bounds and planes.
        const std::vector<Vec3>& offsets = work_.offsets;
        const std::size_t n = offsets.size();
        const bool judged = activity_.size() == count && judgedAt_.size() == n;
        offsetMoved_.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            offsetMoved_[i] = !judged || std::memcmp(&judgedAt_[i], &offsets[i], sizeof(Vec3)) != 0;
        judgedAt_ = offsets;
        activity_.resize(count, kIdle);
        // Each pair into its own slot, then listed in pair order as the serial scan lists them.
        forEachIndex(count, kSolverParallelFrom, execution_, [&](std::size_t p) {
            if (activity_[p] == kQuiet && !offsetMoved_[static_cast<std::size_t>(pairs_[p].a)] &&
                !offsetMoved_[static_cast<std::size_t>(pairs_[p].b)])
                return;
            activity_[p] = activity(p, hullMode, nullptr);
        });
    } else {
        activity_.resize(count);
        ContactReference spare;
        for (std::size_t p = 0; p < count; ++p) activity_[p] = activity(p, hullMode, &spare);
    }
    for (std::size_t p = 0; p < count; ++p) {
        if (activity_[p] == kIdle || activity_[p] == kQuiet) continue;
        active_.push_back(p);
        precomputable_.push_back(activity_[p] == kPrecomputable);
    }
}

void CollisionStage::precomputeContacts() {
    precomputedPairs_.clear();
    precomputed_.clear();
    precomputedSlot_.assign(active_.size(), -1);
    if (pairs_.size() < kSolverParallelFrom) return;
    for (std::size_t j = 0; j < active_.size() && precomputedPairs_.size() < capacity_; ++j)
        if (precomputable_[j]) precomputedPairs_.push_back(j);
    if (precomputedPairs_.size() < kSolverParallelFrom) {
        precomputedPairs_.clear();
        return;
    }
    std::vector<std::size_t> taken(precomputedPairs_.size());
    for (std::size_t k = 0; k < taken.size(); ++k) taken[k] = active_[precomputedPairs_[k]];
    readyPairs(taken);
    const std::vector<Vec3>& offsets = work_.offsets;
    precomputed_.resize(precomputedPairs_.size());
    forEachIndex(precomputedPairs_.size(), kSolverParallelFrom, execution_, [&](std::size_t k) {
        const std::size_t p = active_[precomputedPairs_[k]];
        PairGeometry scratch = scratchPairGeometry();
        std::size_t noBudget = 0;
        precomputed_[k] = computeContact(p, *storedReference(p), geometries_[p] ? *geometries_[p] : scratch,
                                         noBudget, offsets);
    });
    for (std::size_t k = 0; k < precomputedPairs_.size(); ++k)
        precomputedSlot_[precomputedPairs_[k]] = static_cast<std::int32_t>(k);
}

void CollisionStage::pass() {
    const std::size_t n = work_.offsets.size();
    std::vector<Vec3>& offsets = work_.offsets;
    std::fill(pushSums_.begin(), pushSums_.end(), Vec3{});
    std::fill(weightSums_.begin(), weightSums_.end(), 0.0);
    std::fill(countSums_.begin(), countSums_.end(), 0.0);
    std::fill(contacts_.begin(), contacts_.end(), 0);
    std::fill(fullShares_.begin(), fullShares_.end(), 1.0);
    collectActivePairs();
    precomputeContacts();

    ContactReference spare;
    pushes_.assign(active_.size(), ContactPush{});
    for (std::size_t j = 0; j < active_.size(); ++j) {
        const std::size_t p = active_[j];
        if (precomputedSlot_[j] < 0) readyPair(p);  // before the shapes are referenced
        const IslandPair& pair = pairs_[p];
        const Shape& a = shape(pair.a);
        const Shape& b = shape(pair.b);
        const double weight = pairWeights_[p];
        const double s = weight * strength_;
        const double epsilon = std::max(a.epsilon, b.epsilon);

        ContactPush push;
        if (precomputedSlot_[j] >= 0) {
            push = precomputed_[static_cast<std::size_t>(precomputedSlot_[j])];
        } else {
            const ContactReference& ref = reference(p, spare);
            PairGeometry scratch = scratchPairGeometry();
            PairGeometry* g = geometry(p);
            push = computeContact(p, ref, g ? *g : scratch, preparation_.budgetRemaining, offsets);
        }
        if (!push.valid) continue;
        pushed_ = true;

        const auto ia = static_cast<std::size_t>(pair.a), ib = static_cast<std::size_t>(pair.b);
        pushes_[j] = {push.pushA * s, push.pushB * s, push.weight, true};
        pushSums_[ia] += pushes_[j].pushA;
        pushSums_[ib] += pushes_[j].pushB;
        ++contacts_[ia];
        ++contacts_[ib];
        // A push much shorter than the floor hardly counts toward the island's share.
        const double floor =
            std::max(epsilon, kPushFloorRelative * std::sqrt(std::min(a.radiusSquared, b.radiusSquared)));
        const double f2 = floor * floor;
        const double la = push.pushA.lengthSquared(), lb = push.pushB.lengthSquared();
        weightSums_[ia] += la * (push.weight * weight) / (f2 + la);
        weightSums_[ib] += lb * (push.weight * weight) / (f2 + lb);
        countSums_[ia] += la * weight / (f2 + la);
        countSums_[ib] += lb * weight / (f2 + lb);
        if (diagnostics_)
            diagnostics_->contactPairs.emplace_back(static_cast<std::uint64_t>(pair.a),
                                                    static_cast<std::uint64_t>(pair.b));
    }

    // The part t of its sum an island may take so that, along each of its pushes p, t·(sum·p̂)
    // does not exceed |p|: a minimum, so the order of the pairs does not matter.
    const auto bound = [&](std::size_t i, const Vec3& push) {
        const double length2 = push.lengthSquared();
        const double along = dot(pushSums_[i], push);
        if (along > length2) fullShares_[i] = std::min(fullShares_[i], length2 / along);
    };
    for (std::size_t j = 0; j < active_.size(); ++j) {
        if (!pushes_[j].valid) continue;
        const IslandPair& pair = pairs_[active_[j]];
        bound(static_cast<std::size_t>(pair.a), pushes_[j].pushA);
        bound(static_cast<std::size_t>(pair.b), pushes_[j].pushB);
    }

    const bool slide = !slideAxes_.empty();
    for (std::size_t i = 0; i < n; ++i) {
        // Half of one push. With several, no contact is pushed past what it asks for itself: the
        // sum is taken as far as none of its pushes is exceeded along its own direction, and the
        // mean, which is no longer than the longest push, stays the least.
        double share =
            std::max(kPushShare / std::max(weightSums_[i], 1.0), 1.0 / std::max(countSums_[i], 2.0));
        if (contacts_[i] >= 2) share = std::max(share, fullShares_[i]);
        Vec3 candidate = offsets[i] + pushSums_[i] * share;
        if (slide && slideAxes_[i].strength > 0.0)
            candidate = preferSlide(slideAxes_[i], candidate, anchors_[i]);
        candidate = work_.limitOffset(i, candidate);
        if ((candidate - offsets[i]).length() > shapes_[i].epsilon) moved_ = true;
        offsets[i] = candidate;
    }
}

void CollisionStage::iterate() {
    const std::size_t n = work_.offsets.size();
    const int k = std::max(settings_.collisionIterations, 1);
    const double pull = std::pow(attachmentFactor_, 1.0 / k);
    const double attachment = work_.attachment;
    std::vector<Vec3>& offsets = work_.offsets;
    pushSums_.assign(n, Vec3{});
    weightSums_.assign(n, 0.0);
    countSums_.assign(n, 0.0);
    contacts_.assign(n, 0);
    fullShares_.assign(n, 1.0);

    for (int i = 0; i < k; ++i) {
        moved_ = false;
        for (std::size_t j = 0; j < n; ++j) offsets[j] = work_.limitOffset(j, offsets[j] * pull);
        for (Vec3& anchor : anchors_) anchor = anchor * pull;
        pass();
        pass();
        if (diagnostics_) diagnostics_->iterationsUsed = i + 1;
        if (checkContacts(offsets, nullptr)) {
            if (attachment <= 0.0 || i + 1 == k) return;
            // The pull of all remaining iterations at once, if that keeps the contacts resolved.
            const double rest = std::pow(pull, k - i - 1);
            std::vector<Vec3> trial(n);
            for (std::size_t j = 0; j < n; ++j) trial[j] = work_.limitOffset(j, offsets[j] * rest);
            if (checkContacts(trial, nullptr)) {
                offsets = std::move(trial);
                return;
            }
        }
        if (!moved_ && attachment <= 0.0) return;
    }
}

void CollisionStage::prepare() {
    const std::size_t n = bind_.islands.size();
    cache_ = acquireContactCache(bind_, settings_, execution_);
    preparation_ = loadPreparation(*cache_, preparationKey(bind_, poses_, settings_));
    // Rest shapes are read only to measure missing references; once released they are rebuilt
    // only when some pair still lacks its reference, and this solve does not take its references
    // from the last one.
    restShapes_ = std::atomic_load(&cache_->restShapes);
    if (!restShapes_ && !referencesReusable() && !allReferencesCached(*cache_, pairs_))
        restShapes_ = restShapesOf(*cache_, bind_, settings_, execution_);
    if (std::atomic_load(&cache_->pairList) != pairList_) std::atomic_store(&cache_->pairList, pairList_);
    capacity_ = contactMapCapacity(pairs_.size());
    preparation_.geometryCapacity = capacity_;
    const bool bulk = pairs_.size() >= kSolverParallelFrom;
    // Missing references are measured on the rest shapes, which only they need.
    if (bulk && restShapes_ && !referencesReusable()) measureBindReferences();
    prepareShapes();

    normals_.resize(n);
    for (std::size_t i = 0; i < n; ++i) normals_[i] = normalizedOr(poses_[i].normal, kUnitY, kSolverEpsilon);
    if (settings_.collisionSlideBias > 0.0) {
        slideAxes_.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            slideAxes_[i] = computeSlideAxes(bind_.islands[i], poses_[i], settings_, work_.islands[i].matrix);
        anchors_ = work_.offsets;
    }
    referenceSlot_.assign(pairs_.size(), -1);
    references_.reserve(std::min(pairs_.size(), capacity_));
    if (bulk) bulkPreparation();
}

bool CollisionStage::referencesReusable() const {
    // The same shapes, poses and pairs as the solve that published this preparation: the
    // references it made are the ones this solve's bulk preparation would make.
    const ContactReferenceCache::Preparation* previous =
        preparation_.reusable ? preparation_.previous.get() : nullptr;
    return previous && pairs_.size() >= kSolverParallelFrom && previous->pairList == pairList_ &&
           previous->referenceSlots.size() == pairs_.size();
}

void CollisionStage::publish() {
    preparation_.pairList = pairList_;
    preparation_.referenceSlots = std::move(referenceSlot_);
    preparation_.references = std::move(references_);
    publishPreparation(*cache_, std::move(preparation_), shapes_.shared(), shapes_.takeReadiness());
}

void CollisionStage::run() {
    prepare();
    if (work_.attachment < 1.0) {
        // What solveIslands returns without collision: the whole attachment pull and the limits.
        const std::size_t n = work_.offsets.size();
        std::vector<Vec3> without(n);
        for (std::size_t i = 0; i < n; ++i)
            without[i] = work_.limitOffset(i, work_.offsets[i] * attachmentFactor_);
        iterate();
        if (pushed_ && excessChange(without, work_.offsets) > 0.0) work_.offsets = std::move(without);
    }

    if (diagnostics_) {
        auto& contacts = diagnostics_->contactPairs;
        std::sort(contacts.begin(), contacts.end());
        contacts.erase(std::unique(contacts.begin(), contacts.end()), contacts.end());
        diagnostics_->converged = checkContacts(work_.offsets, &diagnostics_->unresolvedContacts);
    }
    publish();
    releaseRestShapesIfDone(*cache_, pairs_);
}

std::vector<UnresolvedContact> CollisionStage::measure() {
    prepare();
    std::vector<UnresolvedContact> contacts;
    checkContacts(work_.offsets, &contacts);
    publish();
    releaseRestShapesIfDone(*cache_, pairs_);
    return contacts;
}

}  // namespace

bool runCollisionStage(BindData& bind, const std::vector<IslandPose>& poses, const SolveSettings& settings,
                       const std::vector<double>& collisionWeights, SolverWork& work, double attachmentFactor,
                       SolveDiagnostics* diagnostics, Execution execution) {
    CollisionStage stage(bind, poses, settings, collisionWeights, work, attachmentFactor, diagnostics,
                         execution);
    if (!stage.hasPairs()) return false;
    stage.run();
    return true;
}

std::vector<UnresolvedContact> measureCollisionContacts(BindData& bind, const std::vector<IslandPose>& poses,
                                                        const SolveSettings& settings,
                                                        const std::vector<double>& collisionWeights,
                                                        SolverWork& work, Execution execution) {
    CollisionStage stage(bind, poses, settings, collisionWeights, work, 1.0, nullptr, execution);
    if (!stage.hasPairs()) return {};
    return stage.measure();
}

}  // namespace vorlan
