#include "core/solve/collision/detail/CurrentShapes.h"

#include "core/solve/Solver.h"

namespace vorlan {

void CurrentShapes::prepare(const ContactReferenceCache& cache, PreparationState& preparation) {
    cache_ = &cache;
    const std::size_t n = bind_.islands.size();
    if (preparation.reusable) {
        holder_ = preparation.currentShapes;
        axesReady_ = preparation.axesReady;
        if (axesReady_.size() != n) axesReady_.assign(n, 1);
    } else {
        auto built = std::make_shared<std::vector<Shape>>(n);
        std::vector<Shape>& shapes = *built;
        const bool hulls = cache.hasHullEdges() && cache.hullTemplateList.size() == n;
        axesReady_.assign(n, 1);
        forEachIndex(n, kSolverParallelFrom, execution_, [&](std::size_t i) {
            const IslandPose& pose = poses_[i];
            if (!pose.valid) return;
            const CollisionShapeInput input =
                collisionShapeInput(bind_.islands[i], pose.matrix, pose.normal, settings_);
            // A hull moved rigidly is its rest shape's decisions replayed, bit for bit the built one;
            // its axes wait until a pair test needs them.
            if (hulls && placeMovedHull(input, cache.hullTemplateOf(i), shapes[i])) {
                axesReady_[i] = 0;
                return;
            }
            shapes[i] = buildCollisionShape(input, hulls ? &cache.hullEdgesOf(i) : nullptr, false, true);
        });
        // A moved hull gets one face axis per template source (or is built whole).
        std::size_t faces = 0;
        for (std::size_t i = 0; i < n; ++i)
            faces += axesReady_[i] ? shapes[i].faceAxes.size() : cache.hullTemplateOf(i).faceSources.size();
        initialiseBudget(preparation, faces);
        own_ = built;
        holder_ = std::move(built);
    }
    shapes_ = holder_.get();
}

void CurrentShapes::complete(const std::vector<std::size_t>& islands) {
    if (islands.empty()) return;
    if (!own_) {
        // Published shapes are never modified: this solve completes its own copy, and publishes it.
        own_ = std::make_shared<std::vector<Shape>>(*holder_);
        holder_ = own_;
        shapes_ = own_.get();
    }
    std::vector<Shape>& shapes = *own_;
    const ContactReferenceCache& cache = *cache_;
    forEachIndex(islands.size(), kSolverParallelFrom, execution_, [&](std::size_t k) {
        const std::size_t i = islands[k];
        const IslandPose& pose = poses_[i];
        const CollisionShapeInput input =
            collisionShapeInput(bind_.islands[i], pose.matrix, pose.normal, settings_);
        // Where a flat-face decision differs from the rest shape's, the builder decides (its
        // vertices, bounds and arrays are the same bits as the moved ones).
        if (!completeMovedHull(input, cache.hullEdgesOf(i), cache.hullTemplateOf(i), shapes[i]))
            shapes[i] = buildCollisionShape(input, &cache.hullEdgesOf(i), false, true);
    });
    for (const std::size_t i : islands) axesReady_[i] = 1;
}

void CurrentShapes::completePair(const IslandPair& pair) {
    const auto a = static_cast<std::size_t>(pair.a), b = static_cast<std::size_t>(pair.b);
    if (axesReady_[a] && axesReady_[b]) return;
    std::vector<std::size_t> islands;
    if (!axesReady_[a]) islands.push_back(a);
    if (!axesReady_[b]) islands.push_back(b);
    complete(islands);
}

void CurrentShapes::completePairs(const std::vector<IslandPair>& pairs,
                                  const std::vector<std::size_t>& which) {
    std::vector<std::size_t> islands;
    for (const std::size_t p : which) {
        for (const std::int32_t island : {pairs[p].a, pairs[p].b}) {
            const auto i = static_cast<std::size_t>(island);
            if (axesReady_[i]) continue;
            axesReady_[i] = 1;  // listed once
            islands.push_back(i);
        }
    }
    complete(islands);
}

}  // namespace vorlan
