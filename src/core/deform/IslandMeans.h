// Per-vertex values reduced to one value per island, as the solver's weight lists are made from
// painted per-vertex lists (by the deformer, its readers and the command-line tool alike).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlan {

// The per-island mean of per-vertex values: every value is clamped to [0, 1]; vertex j
// (j < min(values, scaleIds)) counts for island scaleIds[j] when that id is in
// [0, islandCount); an island without counted vertices keeps `fallback`. An empty `values` list
// means every vertex holds `fallback`. Vertices are summed in index order.
std::vector<double> islandMeans(const std::vector<std::int32_t>& scaleIds, std::size_t islandCount,
                                const std::vector<double>& values, double fallback);

}  // namespace vorlan
