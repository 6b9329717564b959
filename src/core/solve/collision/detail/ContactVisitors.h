// Two more users of the separating-axis traversal (SeparatingAxes.h): the search for the
// cheapest direction that separates a pair overlapping at rest, and the limit on a collision
// push that keeps it from overshooting the exact shapes. Both visit every candidate axis and
// never stop the walk; their answers are minima, so they do not depend on the visiting order.
#pragma once

#include <algorithm>
#include <limits>

#include "core/base/Math.h"
#include "core/base/Tolerances.h"
#include "core/solve/collision/SeparatingAxes.h"

namespace vorlan {

// Unit of approach speed and of overlap in the step limits: a direction closing slower than
// this, or an overlap thinner than it, only ramps the step in.
constexpr double kStepRamp = 0.1;

// How island A (normal nA) and island B (normal nB) move when B is to go along `direction`
// relative to A: both move tangentially (A against it, B with it), and keep `lift` of the
// normal part that leaves their surface (lift 0: motion stays in the surface planes).
struct SplitMotion {
    Vec3 a, b;
};
inline SplitMotion splitMotion(const Vec3& direction, const Vec3& normalA, const Vec3& normalB, double lift) {
    const double m = dot(normalA, -direction);
    const double k = dot(normalB, direction);
    return {-direction - normalA * m + normalA * (lift * std::max(m, 0.0)),
            direction - normalB * k + normalB * (lift * std::max(k, 0.0))};
}

// The axis along which the rest overlap of a pair is cheapest to remove: for both signs of each
// axis, the overlap r to remove (c for +axis, g for -axis) costs (|vA|² + |vB|²)·(r/G)², where
// vA, vB is the split motion along it and G its closing speed. Directions closing no faster than
// kContactDirectionEpsilon are skipped. Ties keep the first candidate (+axis before -axis).
struct BindDirectionVisitor {
    BindDirectionVisitor(const Vec3& nA, const Vec3& nB, double liftFactor)
        : normalA(nA), normalB(nB), lift(liftFactor) {}

    AxisVisit operator()(const ProjectionEntry& entry) {
        for (int s = 0; s < 2; ++s) {
            const Vec3 direction = s == 0 ? entry.axis : -entry.axis;
            const double r = s == 0 ? entry.c : entry.g;
            const SplitMotion v = splitMotion(direction, normalA, normalB, lift);
            const double closing = dot(direction, v.b - v.a);
            if (!(closing > kContactDirectionEpsilon)) continue;
            const double steps = r / closing;
            const double cost = (v.a.lengthSquared() + v.b.lengthSquared()) * steps * steps;
            if (cost < best) {
                best = cost;
                chosen = direction;
                found = true;
            }
        }
        return AxisVisit::Continue;
    }

    Vec3 normalA, normalB;
    double lift;
    double best = std::numeric_limits<double>::max();
    Vec3 chosen;
    bool found = false;
};

// Limits a push step: B moves relative to A along `direction` by `step` from the relative
// offset `relative`. On every axis the step may not carry B past the point where that axis
// separates the pair, nor further than the axis overlap over kStepRamp. The softening factor
// damps pushes that do not address a shallow overlap: an axis overlapping by less than `depth`
// (the pair's depth scale) on which the motion does not move toward separation on its shallow
// side scales the step by as little as smoothstep(overlap / depth).
struct StepLimitVisitor {
    StepLimitVisitor(const Vec3& motion, const Vec3& relativeOffset, double depthScale, double initialStep)
        : direction(motion), relative(relativeOffset), depth(depthScale), step(initialStep) {}

    AxisVisit operator()(const ProjectionEntry& entry) {
        const double y = dot(entry.axis, direction);
        const double z = dot(entry.axis, relative);
        const double separation = y > kContactDirectionEpsilon    ? (entry.c - z) / y
                                  : y < -kContactDirectionEpsilon ? (z + entry.g) / -y
                                                                  : std::numeric_limits<double>::max();
        step = std::min(step, std::max(separation, 0.0));
        const double below = z + entry.g, above = entry.c - z;
        const double overlap = std::min(below, above);
        step = std::min(step, std::max(overlap, 0.0) / kStepRamp);
        const double deep = smoothstep(overlap / depth);
        const double aligned = smoothstep((below >= above ? y : -y) / kStepRamp);
        factor = std::min(factor, aligned * (1.0 - deep) + deep);
        return AxisVisit::Continue;
    }

    Vec3 direction, relative;
    double depth;
    double step;
    double factor = 1.0;
};

}  // namespace vorlan
