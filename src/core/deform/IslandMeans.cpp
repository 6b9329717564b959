/*
 * Sums clamped values and counts per island in a single pass, then divides, over a result
 * prefilled with the fallback so that islands receiving no vertex need no further handling.
 */
#include "core/deform/IslandMeans.h"

#include <algorithm>

namespace vorlan {

std::vector<double> islandMeans(const std::vector<std::int32_t>& scaleIds, std::size_t islandCount,
                                const std::vector<double>& values, double fallback) {
    std::vector<double> means(islandCount, fallback);
    if (values.empty()) return means;
    std::vector<double> sum(islandCount, 0.0);
    std::vector<std::size_t> count(islandCount, 0);
    const std::size_t n = std::min(values.size(), scaleIds.size());
    for (std::size_t j = 0; j < n; ++j) {
        const std::int32_t k = scaleIds[j];
        if (k < 0 || static_cast<std::size_t>(k) >= islandCount) continue;
        // Clamping comes before summing, so values 3.0 and 0.0 average to 0.5, not 1.5.
        sum[static_cast<std::size_t>(k)] += std::clamp(values[j], 0.0, 1.0);
        ++count[static_cast<std::size_t>(k)];
    }
    for (std::size_t k = 0; k < islandCount; ++k)
        if (count[k] > 0) means[k] = sum[k] / static_cast<double>(count[k]);
    return means;
}

}  // namespace vorlan
