// Where an island sits once its pose is known: the one placement the solver, the collision
// shapes and the deformer all use.
//
// An island is scaled per bind-space axis about its sample centroid c (the weighted mean rest
// point of its samples), so the rest center lands at the pivot R = c + S·(center − c). The pose
// matrix M has its rotation weakened about R by the rotation strength (blendIslandRotation),
// giving the island matrix A, and the island is lifted along its pose normal by the normal
// offset. A rest point p thus sits at (c + S·(p − c))·A + normal·normalOffset, and the rest
// center at R·A + normal·normalOffset.
#pragma once

#include "core/base/Math.h"
#include "core/base/Tolerances.h"
#include "core/record/BindData.h"

namespace vorlan {

// Weakens the rotation of `m` toward the identity by `strength` (spherical interpolation of
// its rotation, taken in canonical sign), keeping `pivot` where `m` puts it. A strength of 1
// or more returns `m`; a negative or NaN strength acts as 0 (translation only).
Matrix4 blendIslandRotation(const Matrix4& m, const Point& pivot, double strength);

// The weighted mean rest point of the island's samples with a positive weight: the point the
// island is scaled about. The island's center when their weights do not sum above minWeightSum.
Point sampleCentroid(const BindIsland& island, double minWeightSum);

// What places an island besides its pose. The solver and the collision shapes apply their
// settings as given; the deformer first decides which settings are on (kSettingOn) and passes
// scaled = false, strength 1 or offset 0 for those that are off.
struct PlacementSettings {
    Vec3 scale{1.0, 1.0, 1.0};      // per bind-space axis, about the sample centroid
    bool scaled = true;             // false: no scaling at all, the pivot is the island's center
    double rotationStrength = 1.0;  // below 1 the pose's rotation is weakened about the pivot
    double normalOffset = 0.0;      // lift along the (raw, not normalised) pose normal
    // Sample weights summing to this or less leave the centroid at the island's center: the
    // solver's kSolverEpsilon, the deformer's kMinWeightSum.
    double minWeightSum = kSolverEpsilon;
};

struct IslandPlacement {
    Point scaleOrigin;          // c: sample centroid; the island's center when not scaled
    Vec3 scale{1.0, 1.0, 1.0};  // S: (1, 1, 1) when not scaled
    Point pivot;                // R: the rest center scaled about c
    Matrix4 matrix;             // A: the pose matrix with its rotation weakened about R
    Vec3 lift;                  // pose normal · normalOffset

    Vec3 scaled(const Vec3& v) const { return {v.x * scale.x, v.y * scale.y, v.z * scale.z}; }
    // S·(p − c): a rest point's scaled offset from the scale origin.
    Vec3 scaledOffset(const Point& restPoint) const { return scaled(restPoint - scaleOrigin); }
    // Where the point c + d lands: (c + d)·A + lift, with w = 1.
    Point placeOffset(const Vec3& d) const {
        Point p = Point(scaleOrigin.asVector() + d) * matrix + lift;
        p.w = 1.0;
        return p;
    }
    Point place(const Point& restPoint) const { return placeOffset(scaledOffset(restPoint)); }
    // Where the rest center lands: R·A + lift.
    Point position() const { return (pivot * matrix) + lift; }
};

// The placement of one island with the given pose (rest-to-current matrix and current normal).
IslandPlacement placeIsland(const BindIsland& island, const Matrix4& poseMatrix, const Vec3& poseNormal,
                            const PlacementSettings& settings);

}  // namespace vorlan
