// Internal to the collision stage: how far a pair's shapes have moved relative to each other
// between two solves, which bounds how far its penetration depth can have changed.
//
// Every vertex of an island's current shape is a fixed rest-space point p placed by the island's
// collision matrix and lift: p·A + lift (+ its offset). The depth of two convex shapes does not
// change when both are moved by the same rigid motion, and changes by at most the largest
// displacement of one shape's points when the other stays put. So map B's points into A's rest
// frame in both solves (H(p) = (p·A_b + t_b - t_a + offsetB - offsetA)·A_a⁻¹, with A_a⁻¹ = A_aᵀ
// for a rigid matrix): the depth changed by at most max |H_now(p) - H_then(p)| over B's points,
// which is at most |ΔH(centre)| + ‖ΔM‖·radius for the linear part M of H. Matrices that are not
// rigid (island scale, a degenerate pose) give no bound.
//
// A depth measured by the separating-axis walk is the true depth of the shapes it was given,
// except that axes closer than the parallel threshold (1.4e-6 rad) were merged; and the shapes
// themselves are rigid images only within rounding. kPairMotionMargin covers both, per unit of
// the pair's extent.
#pragma once

#include <array>
#include <cmath>
#include <limits>

#include "core/base/Math.h"
#include "core/base/Tolerances.h"

namespace vorlan {

// Per unit of the pair's extent: merged near-parallel axes and rounding of the placed vertices.
constexpr double kPairMotionMargin = 1e-5;

// An island's placement as a map of rest-space row vectors: p ↦ p·linear + translation.
struct IslandFrame {
    std::array<double, 9> linear{};  // row-major 3×3
    Vec3 translation;
    bool rigid = false;  // linear's rows are orthonormal within kRigidMatrix
};

inline IslandFrame islandFrame(const Matrix4& matrix, const Vec3& lift) {
    IslandFrame f;
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) f.linear[3 * r + c] = matrix(r, c);
    f.translation = matrix.translationPart() + lift;
    f.rigid = true;
    for (std::size_t r = 0; r < 3 && f.rigid; ++r) {
        for (std::size_t c = r; c < 3 && f.rigid; ++c) {
            const double d =
                matrix(r, 0) * matrix(c, 0) + matrix(r, 1) * matrix(c, 1) + matrix(r, 2) * matrix(c, 2);
            f.rigid = std::fabs(d - (r == c ? 1.0 : 0.0)) <= kRigidMatrix;
        }
    }
    return f;
}

namespace detail {

// v·L for a row-major 3×3 L.
inline Vec3 timesLinear(const Vec3& v, const std::array<double, 9>& l) {
    return {v.x * l[0] + v.y * l[3] + v.z * l[6], v.x * l[1] + v.y * l[4] + v.z * l[7],
            v.x * l[2] + v.y * l[5] + v.z * l[8]};
}
// v·Lᵀ.
inline Vec3 timesTransposed(const Vec3& v, const std::array<double, 9>& l) {
    return {v.x * l[0] + v.y * l[1] + v.z * l[2], v.x * l[3] + v.y * l[4] + v.z * l[5],
            v.x * l[6] + v.y * l[7] + v.z * l[8]};
}

// B's points in A's rest frame: p ↦ p·M + h.
struct RelativeMap {
    std::array<double, 9> m{};
    Vec3 h;
};
inline RelativeMap relativeMap(const IslandFrame& a, const IslandFrame& b, const Vec3& relative) {
    RelativeMap r;
    for (std::size_t i = 0; i < 3; ++i) {
        const Vec3 row =
            timesTransposed({b.linear[3 * i], b.linear[3 * i + 1], b.linear[3 * i + 2]}, a.linear);
        r.m[3 * i] = row.x;
        r.m[3 * i + 1] = row.y;
        r.m[3 * i + 2] = row.z;
    }
    r.h = timesTransposed(b.translation - a.translation + relative, a.linear);
    return r;
}

}  // namespace detail

// The largest displacement of B's points relative to A's between `then` and `now` (infinity
// when a matrix is not rigid), B's points lying within `radius` of `centre` (world space, now,
// without offset). The relative offsets are offsetB - offsetA.
inline double pairMotion(const IslandFrame& aThen, const IslandFrame& bThen, const Vec3& relativeThen,
                         const IslandFrame& aNow, const IslandFrame& bNow, const Vec3& relativeNow,
                         const Point& centre, double radius) {
    if (!aThen.rigid || !bThen.rigid || !aNow.rigid || !bNow.rigid)
        return std::numeric_limits<double>::infinity();
    const detail::RelativeMap then = detail::relativeMap(aThen, bThen, relativeThen);
    const detail::RelativeMap now = detail::relativeMap(aNow, bNow, relativeNow);
    // B's centre in its rest frame.
    const Vec3 p = detail::timesTransposed(centre.asVector() - bNow.translation, bNow.linear);
    double norm2 = 0.0;
    std::array<double, 9> dm{};
    for (std::size_t k = 0; k < 9; ++k) {
        dm[k] = now.m[k] - then.m[k];
        norm2 += dm[k] * dm[k];
    }
    const Vec3 moved = detail::timesLinear(p, dm) + (now.h - then.h);
    return moved.length() + std::sqrt(norm2) * radius;
}

}  // namespace vorlan
