// Per-vertex value files (paint weights, spacing bias): plain text, one number per driven vertex
// in vertex order, separated by any whitespace; '#' starts a comment that runs to the line end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/deform/IslandMeans.h"

namespace vorlan::cli {

// Parses `text` (named `name` in messages) and requires exactly `expectedCount` finite numbers.
// Messages: "<name>:<line>: 'x' is not a finite number." (the word as io::quotedToken shows it) or
// "<name> holds N values but the scales mesh has M vertices.".
bool parseValueMap(std::string_view text, const std::string& name, std::size_t expectedCount,
                   std::vector<double>& values, std::string& error);

}  // namespace vorlan::cli
