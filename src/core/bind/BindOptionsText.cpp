/*
 * Turns region-mode words into enum values by exact, case-sensitive comparison, and builds the
 * one-line bind report by appending a clause for each option that limits the result.
 */
#include "core/bind/BindOptionsText.h"

#include <cstdio>

namespace vorlan {

bool regionModeFromWord(const std::string& word, bool driverRegion, RegionMode& mode) {
    if (word == "global" || word == "Global") {
        mode = RegionMode::Global;
        return true;
    }
    // The two patch vocabularies do not overlap: "driverPatch" is refused for the driver region,
    // and "local" for the other two.
    const bool patch = driverRegion ? (word == "localPatch" || word == "local" || word == "LocalPatch")
                                    : (word == "driverPatch" || word == "DriverPatch" || word == "patch");
    if (patch) mode = RegionMode::Patch;
    return patch;
}

std::string bindSummary(const std::string& target, std::uint32_t islandCount, const BindOptions& o) {
    // The cast wraps negatives, so -1 would print as 4294967295.
    const auto count = [](std::int32_t v) { return std::to_string(static_cast<std::uint32_t>(v)); };
    std::string line = "vorlanBind: created " + target + " with " + std::to_string(islandCount) +
                       " rigid islands using up to " + count(o.sampleCount) +
                       " automatic samples per island and " + count(o.spacingNeighborCount) +
                       " spacing neighbors";
    if (o.spacingNeighborRadius > 0.0) {
        // %g keeps six significant digits, so 0.12345678 prints as 0.123457 and even exponent
        // forms fit the buffer easily.
        char radius[64];
        std::snprintf(radius, sizeof radius, "%g", o.spacingNeighborRadius);
        line += " within radius ";
        line += radius;
    }
    // Ring counts have no effect in global mode, so they are left out there.
    if (o.driverRegionMode == RegionMode::Patch)
        line += ", local driver patch " + count(o.driverRegionRings) + " rings";
    if (o.spacingRegionMode == RegionMode::Patch)
        line += ", driver-patch spacing region " + count(o.spacingRegionRings) + " rings";
    if (o.collisionRegionMode == RegionMode::Patch)
        line += ", driver-patch collision region " + count(o.collisionRegionRings) + " rings";
    return line + ".";
}

}  // namespace vorlan
