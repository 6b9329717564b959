// Internal to the solver: the current (posed) collision shapes of one collision solve.
//
// A solve takes the shapes of a reusable preparation (the same poses and settings as the solve
// that published it), or makes them. Hull shapes are made in two steps: every island's shape is
// placed (vertices, bounds, centroid: what the bounds tests and contact planes read), and gets its
// axes only when a pair test is about to walk it; most pairs are cleared before that. Published
// shapes are never modified: the first completion a solve needs in shapes it did not make copies
// them, and the solve publishes its copy.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/base/Parallel.h"
#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"
#include "core/solve/collision/CollisionShape.h"
#include "core/solve/collision/ContactCache.h"

namespace vorlan {

class CurrentShapes {
public:
    CurrentShapes(const BindData& bind, const std::vector<IslandPose>& poses, const SolveSettings& settings,
                  Execution execution)
        : bind_(bind), poses_(poses), settings_(settings), execution_(execution) {}

    // The preparation's shapes when it is reusable; otherwise every island's shape made from its
    // pose (invalid poses leave an empty shape), and the preparation's projection budget set from
    // the face axes they have or will have.
    void prepare(const ContactReferenceCache& cache, PreparationState& preparation);

    const Shape& operator[](std::size_t island) const { return (*shapes_)[island]; }
    const std::vector<Shape>& all() const { return *shapes_; }

    // Makes the axes of these islands' shapes where they are missing, the islands in parallel.
    // References to shapes do not survive a call: the first completion in shapes this solve did
    // not make copies them.
    void complete(const std::vector<std::size_t>& islands);
    // The same for the islands of a pair, and of many pairs (each island once).
    void completePair(const IslandPair& pair);
    void completePairs(const std::vector<IslandPair>& pairs, const std::vector<std::size_t>& which);

    // What a preparation publishes: the shapes, and per island whether its shape has its axes.
    std::shared_ptr<const std::vector<Shape>> shared() const { return holder_; }
    std::vector<char> takeReadiness() { return std::move(axesReady_); }

private:
    const BindData& bind_;
    const std::vector<IslandPose>& poses_;
    const SolveSettings& settings_;
    const Execution execution_;
    const ContactReferenceCache* cache_ = nullptr;
    std::shared_ptr<const std::vector<Shape>> holder_;
    const std::vector<Shape>* shapes_ = nullptr;
    std::shared_ptr<std::vector<Shape>> own_;  // the shapes when this solve made or copied them
    std::vector<char> axesReady_;              // per island: its shape has its axes
};

}  // namespace vorlan
