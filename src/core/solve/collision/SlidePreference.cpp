/*
 * Derives a preferred sliding direction for an island from the shape of its outline, then uses it
 * to bias collision motion. The axes and strength are computed first from hull, pose and settings;
 * the two damping functions then shrink the part of a motion that runs across the long axis more
 * than the part along it. An early exit hands back default axes.
 */
#include "core/solve/collision/detail/SlidePreference.h"

#include <algorithm>
#include <cmath>

#include "core/base/Tolerances.h"
#include "core/solve/Solver.h"

namespace vorlan {

namespace {

// Second moments differing by this fraction of their sum count as fully elongated.
constexpr double kFullAnisotropy = 0.2;
// Drift kept per pass across / along the long axis at slide strength 1: 1/(1 + 0.25), 1/(1 + 0.01).
constexpr double kCrossDriftDamping = 0.25;
constexpr double kLongDriftDamping = 0.01;
// A push across the long axis at slide strength 1 keeps 1/(1 + 4).
constexpr double kCrossPushDamping = 4.0;

const Vec3 kUnitY{0.0, 1.0, 0.0};

}  // namespace

SlideAxes computeSlideAxes(const BindIsland& island, const IslandPose& pose, const SolveSettings& settings,
                           const Matrix4& islandMatrix) {
    SlideAxes axes;
    // Written as a negated comparison so that a NaN bias also exits here.
    if (!pose.valid || !(settings.collisionSlideBias > 0.0)) return axes;

    // Area moments of the closed outline (Green's theorem over its edges).
    double s0 = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const std::size_t count = island.hull.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Point& p = island.hull[i];
        const Point& q = island.hull[(i + 1) % count];
        const double f = p.x * q.y - q.x * p.y;
        s0 += f;
        sx += (p.x + q.x) * f;
        sy += (p.y + q.y) * f;
        sxx += (p.x * p.x + p.x * q.x + q.x * q.x) * f;
        syy += (p.y * p.y + p.y * q.y + q.y * q.y) * f;
        sxy += (2.0 * p.x * p.y + p.x * q.y + q.x * p.y + 2.0 * q.x * q.y) * f;
    }
    // s0 is twice the signed area, so an empty or collapsed hull stops here before the divisions.
    // Dividing by s0 also cancels the winding sign.
    if (!(std::fabs(s0) > kOutlineMomentEpsilon)) return axes;
    const double cx = sx / (3.0 * s0), cy = sy / (3.0 * s0);
    const double vxx = sxx / (6.0 * s0) - cx * cx;
    const double vyy = syy / (6.0 * s0) - cy * cy;
    const double vxy = sxy / (12.0 * s0) - cx * cy;
    // The hypot is the difference of the two principal moments, whatever the outline's rotation. A
    // 1.1 by 1 rectangle gives 0.21 / 2.21 = 0.095, hence 0.475; a square gives 0 and has no
    // preferred axis.
    const double anisotropy = std::min(
        std::hypot(vxx - vyy, 2.0 * vxy) / std::max(vxx + vyy, kOutlineMomentEpsilon) / kFullAnisotropy, 1.0);
    if (!(anisotropy > kSolverEpsilon)) return axes;

    const Vec3 normal = normalizedOr(pose.normal, kUnitY, kSolverEpsilon);
    const Vec3& axis = island.footprintAxis;
    Vec3 m =
        Vec3{axis.x * settings.scaleX, axis.y * settings.scaleY, axis.z * settings.scaleZ} * islandMatrix;
    // Keeps only the part lying in the surface, so an axis tilted towards the normal gets shorter
    // and weakens the strength below.
    m = m - normal * dot(normal, m);
    const double length2 = m.lengthSquared();
    if (!(length2 > kOutlineMomentEpsilon)) return axes;
    axes.longAxis = m / std::sqrt(length2);
    axes.crossAxis = normalizedOr(cross(normal, axes.longAxis), kUnitY, kSolverEpsilon);
    const double scale2 = std::max({settings.scaleX * settings.scaleX, settings.scaleY * settings.scaleY,
                                    settings.scaleZ * settings.scaleZ, kOutlineMomentEpsilon});
    axes.strength =
        clampUnit(settings.collisionSlideBias) * anisotropy * length2 / (scale2 * kLongAxisFade + length2);
    return axes;
}

Vec3 preferSlide(const SlideAxes& axes, const Vec3& candidate, const Vec3& anchor) {
    const Vec3 drift = candidate - anchor;
    Vec3 result = candidate;
    // Both parts are measured on the original drift, and drift along the normal stays untouched.
    // At strength 0.5 the cross part keeps 1 / 1.125, about 0.89.
    result -= axes.crossAxis *
              ((1.0 - 1.0 / (axes.strength * kCrossDriftDamping + 1.0)) * dot(drift, axes.crossAxis));
    result -=
        axes.longAxis * ((1.0 - 1.0 / (axes.strength * kLongDriftDamping + 1.0)) * dot(drift, axes.longAxis));
    return result;
}

Vec3 dampAcrossSlide(const SlideAxes& axes, const Vec3& direction) {
    if (!(axes.strength > 0.0)) return direction;
    // At strength 0.5 the cross part keeps 1 / (1 + 2), a third.
    return direction - axes.crossAxis * ((1.0 - 1.0 / (kCrossPushDamping * axes.strength + 1.0)) *
                                         dot(direction, axes.crossAxis));
}

}  // namespace vorlan
