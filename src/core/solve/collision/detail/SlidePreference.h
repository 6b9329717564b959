// Internal to the solver: the slide preference of the collision stage (runCollisionStage in
// SolverWork.h), free functions of one island's footprint and pose. An island whose footprint is elongated
// prefers to move along its long axis: pushes across it are damped, and so is its drift across and along it
// from where the stage found it.
#pragma once

#include "core/base/Math.h"
#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"

namespace vorlan {

struct SlideAxes {
    Vec3 longAxis;          // unit, world space, in the island's surface plane
    Vec3 crossAxis;         // unit, normal × longAxis
    double strength = 0.0;  // 0: no preference
};

// All zero unless the pose is valid and collisionSlideBias > 0. The strength is the clamped
// bias times the footprint outline's anisotropy (0 for a disc, 1 for outlines whose second
// moments differ by a fifth of their sum or more), faded out when the scaled long axis has
// (nearly) no length in the surface plane. islandMatrix is the island's collision matrix.
SlideAxes computeSlideAxes(const BindIsland& island, const IslandPose& pose, const SolveSettings& settings,
                           const Matrix4& islandMatrix);

// Keeps 1/(strength·0.25 + 1) of the drift (candidate - anchor) across the long axis and
// 1/(strength·0.01 + 1) of it along the long axis; the drift along the normal is untouched.
Vec3 preferSlide(const SlideAxes& axes, const Vec3& candidate, const Vec3& anchor);

// Damps the part of a push direction across the long axis to 1/(4·strength + 1).
Vec3 dampAcrossSlide(const SlideAxes& axes, const Vec3& direction);

}  // namespace vorlan
