// Per-vertex values of a scales mesh carried over to its proxy (ProxyIslands.h): the deformer's
// weights through each proxy vertex's place on the source surface, the painted per-island lists
// through each proxy vertex's island.
#pragma once

#include <cstdint>
#include <vector>

#include "core/bind/ProxyIslands.h"

namespace vorlan {

// One weight per proxy vertex: a mapped vertex takes wa·W[a] + wb·W[b] + wc·W[c] of its source
// vertices (a source vertex outside `sourceWeights` weighs 1), clamped to [0, 1]; an unmapped
// vertex takes 1.
std::vector<double> transferVertexWeights(const std::vector<ProxySourceVertex>& sourceMap,
                                          const std::vector<double>& sourceWeights);

// One value per proxy vertex: the value of its island (one per island, as islandMeans gives
// them), or `fallback` for a vertex whose island is not in [0, islandValues.size()).
std::vector<double> islandValuesPerVertex(const std::vector<std::int32_t>& vertexIslands,
                                          const std::vector<double>& islandValues, double fallback);

}  // namespace vorlan
