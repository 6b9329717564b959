// Spacing and collision neighbour edges: each island lists its nearest other islands by rest
// center distance (at most k, within an optional radius, optionally only islands anchored in
// its driver patch), and the listed pairs are merged into unique undirected edges.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/Parallel.h"
#include "core/bind/DriverSampling.h"
#include "core/bind/DriverSurface.h"
#include "core/record/BindData.h"

namespace vorlan {

// One flag per body polygon: those within `rings` edge-sharing steps of `anchor`. All clear for
// an anchor outside [0, polygon count).
std::vector<char> driverPatchMask(const DriverSurface& surface, std::int32_t anchor, std::int32_t rings);

// Edges with a < b, each pair once, restDistance = center distance and restAxisDistance = the
// footprint segments' distance (island a's segment first).
//
// The contract is the plain scan: for each island i ascending, every other island j ascending
// is offered to a candidate list of k' = min(n - 1, k) slots when it qualifies (center distance²
// above 1e-10, within radius² when radius > 0, and in patch mode anchored on a polygon of i's
// driver patch); a full list overwrites the first slot holding its largest distance when the
// newcomer is strictly nearer. Then i's candidates, in slot order, add the pairs not yet seen.
// So the edge order is by the island that first listed the pair, then by its slot, and the lower
// id wins among equally distant islands.
//
// The result is exactly the scan's, but offers that cannot change the list are skipped with
// spatial indexes (PointTree.h): about n log n when ids are scattered, and close to the number
// of offers that do change a list when ids are spatially coherent. The lists are built in
// parallel unless `execution` is Serial; the result is the same either way.
// Patch mode is used only when anchorPolygons has one entry per island.
std::vector<NeighborEdge> neighbourEdges(const std::vector<BindIsland>& islands, std::int32_t k,
                                         double radius, RegionMode mode, std::int32_t rings,
                                         const DriverSurface& surface,
                                         const std::vector<std::int32_t>& anchorPolygons,
                                         Execution execution = Execution::Automatic);

}  // namespace vorlan
