/*
 * Builds the sorted, duplicate-free list of island pairs the collision stage tests, with one
 * weight per pair, or returns the cached list when its inputs are unchanged. A list carries a copy
 * of the edges, pose validities and weights it was made from, and sameInputs compares these with
 * the current ones. A new list is only returned here; the collision stage puts it into the cache.
 * Getting the same object back also matters there, since the stage compares list pointers before
 * reusing stored references.
 */
#include "core/solve/collision/detail/CollisionPairs.h"

#include <algorithm>
#include <cstring>

#include "core/base/Tolerances.h"
#include "core/solve/Solver.h"

namespace vorlan {

namespace {

bool sameInputs(const CollisionPairList& list, const BindData& bind, const std::vector<IslandPose>& poses,
                const std::vector<double>& collisionWeights) {
    // The sizes come first because the loops and the memcmp below index both sides by one length.
    if (list.edges.size() != bind.collisionEdges.size() || list.validPoses.size() != poses.size() ||
        list.weights.size() != collisionWeights.size())
        return false;
    for (std::size_t k = 0; k < list.edges.size(); ++k)
        if (list.edges[k].a != bind.collisionEdges[k].a || list.edges[k].b != bind.collisionEdges[k].b)
            return false;
    for (std::size_t i = 0; i < poses.size(); ++i)
        if ((list.validPoses[i] != 0) != poses[i].valid) return false;
    // Bit for bit: a NaN weight is the same input as itself.
    return collisionWeights.empty() || std::memcmp(list.weights.data(), collisionWeights.data(),
                                                   collisionWeights.size() * sizeof(double)) == 0;
}

}  // namespace

std::shared_ptr<const CollisionPairList> collisionPairList(const BindData& bind,
                                                           const std::vector<IslandPose>& poses,
                                                           const std::vector<double>& collisionWeights) {
    // The previous solve's list, while the edges, validities and weights it was made of hold.
    if (const auto cache = std::atomic_load(&bind.contactCache)) {
        auto previous = std::atomic_load(&cache->pairList);
        if (previous && sameInputs(*previous, bind, poses, collisionWeights)) return previous;
    }
    auto list = std::make_shared<CollisionPairList>();
    list->edges.reserve(bind.collisionEdges.size());
    // Copied unfiltered, so that the next call can compare them one by one with the bind's edges.
    for (const NeighborEdge& e : bind.collisionEdges) list->edges.push_back({e.a, e.b});
    list->validPoses.reserve(poses.size());
    for (const IslandPose& pose : poses) list->validPoses.push_back(pose.valid ? 1 : 0);
    list->weights = collisionWeights;

    std::vector<IslandPair>& pairs = list->pairs;
    const auto n = static_cast<std::int64_t>(bind.islands.size());
    pairs.reserve(bind.collisionEdges.size());
    for (const NeighborEdge& e : bind.collisionEdges) {
        // The range test must come before the poses are indexed.
        if (e.a < 0 || e.b < 0 || e.a == e.b || e.a >= n || e.b >= n) continue;
        if (!poses[static_cast<std::size_t>(e.a)].valid || !poses[static_cast<std::size_t>(e.b)].valid)
            continue;
        // The smaller weight rules: 1 and 0.25 give 0.25, and an island of weight 0 takes no part
        // in any pair.
        const double w = std::min(islandWeight(collisionWeights, static_cast<std::size_t>(e.a), 1.0),
                                  islandWeight(collisionWeights, static_cast<std::size_t>(e.b), 1.0));
        if (!(w > kSolverEpsilon)) continue;
        // With the smaller index first, edges (5, 2) and (2, 5) both become (2, 5), which sorting
        // makes adjacent and unique reduces to one.
        pairs.push_back({std::min(e.a, e.b), std::max(e.a, e.b)});
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // Filled after the duplicates are gone, so that entry k belongs to pairs[k].
    list->pairWeights.reserve(pairs.size());
    for (const IslandPair& p : pairs)
        list->pairWeights.push_back(
            std::min(islandWeight(collisionWeights, static_cast<std::size_t>(p.a), 1.0),
                     islandWeight(collisionWeights, static_cast<std::size_t>(p.b), 1.0)));
    return list;
}

}  // namespace vorlan
