// The plain quadratic neighbour scan, written out as the contract of neighbourEdges states it:
// the reference the indexed, parallel search must reproduce edge for edge.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "core/bind/Neighbours.h"

namespace vorlan::testing {

// Tests each ordered pair of islands and keeps up to k nearest per island, then merges the picks
// into undirected edges with a < b. Edges come out in scan order, so the order of the loops and of
// the slots in `list` is part of the result.
inline std::vector<NeighborEdge> plainNeighbourScan(const std::vector<BindIsland>& islands, int k,
                                                    double radius, RegionMode mode, int rings,
                                                    const DriverSurface& surface,
                                                    const std::vector<std::int32_t>& anchors) {
    std::vector<NeighborEdge> edges;
    const std::size_t n = islands.size();
    if (n <= 1 || k == 0) return edges;
    // The patch filter needs one anchor per island; otherwise distance alone decides.
    const bool usePatch = mode == RegionMode::Patch && anchors.size() == n;
    const std::size_t kk = std::min<std::size_t>(n - 1, k);
    // A radius of zero or less means no distance limit.
    const double limit = radius > 0 ? radius * radius : std::numeric_limits<double>::max();
    std::set<std::pair<int, int>> seen;
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<char> mask;
        if (usePatch) mask = driverPatchMask(surface, anchors[i], rings);
        std::vector<std::pair<double, int>> list;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            if (usePatch && !(anchors[j] >= 0 && static_cast<std::size_t>(anchors[j]) < mask.size() &&
                              mask[anchors[j]])) {
                continue;
            }
            const double d2 = (islands[i].center - islands[j].center).lengthSquared();
            // Distances are squared here, so centers within 1e-5 of each other are skipped. The
            // negated test also rejects NaN.
            if (!(d2 > 1e-10 && d2 <= limit)) continue;
            if (list.size() < kk) {
                list.emplace_back(d2, static_cast<int>(j));
                continue;
            }
            std::size_t worst = 0;
            for (std::size_t s = 1; s < list.size(); ++s) {
                if (list[s].first > list[worst].first) worst = s;
            }
            // Only a strictly closer island replaces the worst, so on a tie the lower id stays.
            // With kk = 2 and distances {4, 9}, a candidate at 1 gives {4, 1}; the list is never
            // sorted.
            if (list[worst].first > d2) list[worst] = {d2, static_cast<int>(j)};
        }
        for (const auto& [d2, j] : list) {
            const int a = std::min<int>(i, j), b = std::max<int>(i, j);
            // Two islands may pick each other; the first pick makes the edge.
            if (!seen.insert({a, b}).second) continue;
            const Segment sa = footprintSegment(islands[a]), sb = footprintSegment(islands[b]);
            edges.push_back({a, b, std::sqrt(d2), segmentDistance(sa.start, sa.end, sb.start, sb.end)});
        }
    }
    return edges;
}

}  // namespace vorlan::testing
