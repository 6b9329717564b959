// Per-vertex value files (paint weights, spacing bias): plain text, one number per driven vertex
// in vertex order, separated by any whitespace; '#' starts a comment that runs to the line end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan::cli {

// Parses `text` (named `name` in messages) and requires exactly `expectedCount` finite numbers.
// Messages: "<name>:<line>: 'x' is not a finite number." or
// "<name> holds N values but the scales mesh has M vertices.".
bool parseValueMap(std::string_view text, const std::string& name, std::size_t expectedCount,
                   std::vector<double>& values, std::string& error);

// The per-island mean of per-vertex values, as the deformer averages painted lists: every value
// is clamped to [0, 1]; vertex j (j < min(values, scaleIds)) counts for island scaleIds[j] when
// that id is in [0, islandCount); an island without counted vertices keeps `fallback`. An empty
// `values` list means every vertex holds `fallback`.
std::vector<double> islandMeans(const std::vector<std::int32_t>& scaleIds, std::size_t islandCount,
                                const std::vector<double>& values, double fallback);

}  // namespace vorlan::cli
