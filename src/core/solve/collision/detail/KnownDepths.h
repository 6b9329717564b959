// Internal to the collision stage: what the exact tests of one solve have learnt about each pair,
// so that a later test of the same shapes can often be answered without walking the axes again.
//
// Within one solve a pair's shapes do not change, only the islands' offsets. Every candidate axis
// overlap min(c - x, g + x), x = axis·(offsetB - offsetA), then changes by at most the change of
// the relative offset, and so does their minimum, the depth. A pair measured at depth d > 0 is
// therefore at least d - |Δ| deep at a relative offset Δ away, and while that stays above the
// separation threshold the walk would visit every axis and answer a depth at least that large.
// The bound is widened by a rounding margin far above the error of the few operations that differ
// between the two offsets, so every decision taken on it is the one the walk would take.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/base/Math.h"

namespace vorlan {

// Relative rounding margin of a depth bound: per unit of offsets and shape size.
constexpr double kDepthBoundRounding = 1e-12;

struct KnownDepths {
    std::vector<double> depth;  // per pair: the last depth > 0 measured, or 0 when none
    std::vector<Vec3> at;       // per pair: the relative offset it was measured at

    void reset(std::size_t pairs) {
        depth.assign(pairs, 0.0);
        at.assign(pairs, Vec3{});
    }
    // Called by the test that measured `measured` at `relative`; each pair writes only its own slot.
    void record(std::size_t p, double measured, const Vec3& relative) {
        if (!(measured > 0.0)) return;
        depth[p] = measured;
        at[p] = relative;
    }
    // The least depth the pair can have at `relative`; -infinity when nothing is known. `size` is
    // the pair's extent (the sum of its shapes' radii), which scales the rounding of its overlaps.
    double lowerBound(std::size_t p, const Vec3& relative, double size) const {
        const double known = depth[p];
        if (!(known > 0.0)) return -std::numeric_limits<double>::infinity();
        const Vec3& then = at[p];
        const double change = (relative - then).length();
        const double rounding =
            kDepthBoundRounding * (change + relative.length() + then.length() + 4.0 * size + known);
        return known - change - rounding;
    }
};

}  // namespace vorlan
