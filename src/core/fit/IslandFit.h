// The per-island rigid fit: one rotation and translation per island from its driver samples.
#pragma once

#include <cstddef>
#include <vector>

#include "core/base/Math.h"
#include "core/base/Parallel.h"
#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"

namespace vorlan {

// fitAllIslands runs the fits in parallel from this many islands on.
constexpr std::size_t kFitParallelFrom = 128;

// Fits the rigid transform taking the island's sample rest points to their current positions
// on the body (driverPoints: one current point per body vertex, in the space of the rest
// points). `stability` (clamped to [0, 1]) blends the rotation toward a principal-axis
// rotation when the samples no longer span a well-conditioned shape; 0 disables that.
//
// Samples with a negative vertex id, a vertex id past driverPoints, or a weight that is not
// positive are skipped. Returns false, leaving `pose` untouched, when no usable sample is left,
// their weights sum to at most 1e-10, or the result is not finite (a NaN or infinite driver
// point). On success writes pose.matrix (row-vector, rest to current) and pose.normal (unit)
// but not pose.valid, which the caller sets from the result.
// One usable sample, collapsed current samples and a vanishing covariance give a pure
// translation.
bool fitIsland(const BindIsland& island, const std::vector<Point>& driverPoints, double stability,
               IslandPose& pose);

// One pose per island, in island order; a failed fit leaves its pose at the defaults
// (invalid, identity, zero normal). Serial below kFitParallelFrom islands. Bit-identical
// results whatever the execution.
std::vector<IslandPose> fitAllIslands(const BindData& bind, const std::vector<Point>& driverPoints,
                                      double stability, Execution execution = Execution::Automatic);

}  // namespace vorlan
