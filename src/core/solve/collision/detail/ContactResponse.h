// Internal to the collision stage: the push one pair in excess receives, free of the stage's state.
//
// Per contact plane whose excess over the rest overlap, e - n·(offsetB - offsetA) (at most `cap`),
// is above the tolerance, the islands move apart along the plane normal as split by their surface
// normals (splitMotion, keeping `lift` of the part that leaves the surface), the part across an
// island's slide axis damped (dampAcrossSlide), by the step that brings the excess down to the
// tolerance. For a pair that keeps no overlap at rest that step is limited by the exact shapes
// (StepLimitVisitor: no overshoot past separation, shallow overlaps it does not address damp it).
// Each island's move then passes its movement limit, is damped by the softness, and the moves are
// averaged over all the planes of the reference.
#pragma once

#include <algorithm>
#include <cstddef>

#include "core/base/Math.h"
#include "core/solve/collision/CollisionShape.h"
#include "core/solve/collision/ContactCache.h"
#include "core/solve/collision/PairGeometry.h"
#include "core/solve/collision/SeparatingAxes.h"
#include "core/solve/collision/detail/ContactVisitors.h"
#include "core/solve/collision/detail/SlidePreference.h"

namespace vorlan {

struct ContactPush {
    Vec3 pushA, pushB;
    double weight = 0.0;
    bool valid = false;  // some plane asked for a move
};

// One island of a pair as its response sees it.
struct ContactSide {
    const Shape* shape = nullptr;
    Vec3 offset;
    Vec3 normal;                       // unit pose normal
    const SlideAxes* slide = nullptr;  // null: no slide preference
};

// `limit(side, offset)` is the island's movement limit (side 0: A, 1: B). `softness` as the
// setting (negative reads as 0). The weight is left at 0 for the caller.
template <class Limit>
ContactPush contactResponse(const ContactSide& a, const ContactSide& b, const ContactReference& reference,
                            PairGeometry& geometry, std::size_t& budget, double tolerance, double cap,
                            double softness, double lift, const Limit& limit) {
    const Vec3& da = a.offset;
    const Vec3& db = b.offset;
    const Vec3 relative = db - da;
    const double damping = 1.0 / (std::max(softness, 0.0) + 1.0);
    const double depthScale = std::max(tolerance, 0.5 * std::min(a.shape->minWidth, b.shape->minWidth));

    ContactPush push;
    for (int k = 0; k < reference.planeCount; ++k) {
        const ContactPlane& plane = reference.planes[static_cast<std::size_t>(k)];
        const double excess = std::min(plane.excess - dot(plane.normal, relative), cap);
        if (!(excess > tolerance)) continue;
        SplitMotion motion = splitMotion(plane.normal, a.normal, b.normal, lift);
        if (a.slide) motion.a = dampAcrossSlide(*a.slide, motion.a);
        if (b.slide) motion.b = dampAcrossSlide(*b.slide, motion.b);
        const double closing = dot(plane.normal, motion.b - motion.a);
        if (!(closing > kContactDirectionEpsilon)) continue;
        double step = (excess - tolerance) / std::max(closing, kStepRamp);
        if (!reference.restOverlapping) {
            StepLimitVisitor limiter(motion.b - motion.a, relative, depthScale, step);
            visitSeparatingAxes(*a.shape, *b.shape, geometry, budget, limiter);
            step = limiter.step * limiter.factor;
        }
        push.pushA += (limit(0, da + motion.a * step) - da) * damping;
        push.pushB += (limit(1, db + motion.b * step) - db) * damping;
        push.valid = true;
    }
    if (reference.planeCount > 0) {
        push.pushA = push.pushA / static_cast<double>(reference.planeCount);
        push.pushB = push.pushB / static_cast<double>(reference.planeCount);
    }
    return push;
}

}  // namespace vorlan
