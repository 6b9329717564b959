// The bind options as the user writes and reads them, shared by the bind command and the tool:
// the words that name a region mode, and the summary line of a finished bind.
#pragma once

#include <cstdint>
#include <string>

#include "core/bind/BindBuilder.h"

namespace vorlan {

// "global" or "Global" give Global. The driver region's patch is "localPatch", "local" or
// "LocalPatch"; the spacing and collision regions' patch is "driverPatch", "DriverPatch" or
// "patch". False for any other word, with `mode` unchanged.
bool regionModeFromWord(const std::string& word, bool driverRegion, RegionMode& mode);

// "vorlanBind: created <target> with <n> rigid islands using up to ... spacing neighbors", then
// the radius (printf's %g) when it limits the edges and the patch regions in use, then ".".
// Counts print as unsigned 32-bit decimals.
std::string bindSummary(const std::string& target, std::uint32_t islandCount, const BindOptions& options);

}  // namespace vorlan
