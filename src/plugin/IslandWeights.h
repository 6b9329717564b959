// The per-island weight lists of the solver, read from the deformer's painted per-vertex lists
// (spacingWeights, collisionWeights, spacingBias) and kept between evaluations.
#pragma once

#include <cstdint>
#include <vector>

#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "core/record/BindData.h"

namespace vorlan {

// One list per island, remembered with the driven geometry (multi index) it was read for.
struct IslandWeightCache {
    std::vector<double> values;
    std::int32_t multiIndex = -1;
    bool valid = false;
};

// The three per-island lists of one deformer: spacing weights, collision weights, spacing bias.
struct IslandWeightCaches {
    IslandWeightCache spacingWeights;
    IslandWeightCache collisionWeights;
    IslandWeightCache spacingBias;

    void invalidate() {
        spacingWeights.valid = false;
        collisionWeights.valid = false;
        spacingBias.valid = false;
    }
};

// One value per bound vertex ([0, vertexCount)) from element `multiIndex` of the compound array
// `list`, whose child `child` holds one value per vertex: a missing value, or a list element
// that cannot be opened, reads as `defaultValue`. Values are returned as stored (no clamp).
std::vector<double> readPerVertexValues(MDataBlock& block, unsigned int multiIndex, const MObject& list,
                                        const MObject& child, double defaultValue, std::int32_t vertexCount);

// Refreshes `cache` with the per-island means of the painted list (values clamped to [0, 1];
// islands without vertices keep `defaultValue`).
MStatus islandWeights(MDataBlock& block, unsigned int multiIndex, const MObject& list, const MObject& child,
                      double defaultValue, const BindData& bind, IslandWeightCache& cache);

}  // namespace vorlan
