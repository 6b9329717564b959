/*
 * Turns a fitted pose into an island's placement. placeIsland settles the scale origin and pivot
 * first, because the rotation is then weakened about that pivot, and the lift is taken from the
 * pose normal independently of both.
 */
#include "core/fit/IslandPlacement.h"

namespace vorlan {

Matrix4 blendIslandRotation(const Matrix4& m, const Point& pivot, double strength) {
    if (strength >= 1.0) return m;
    const double s = strength > 0.0 ? strength : 0.0;
    Quat q = Quat::fromMatrix(m).normalized();
    // Canonical sign, so the blend turns the short way from the identity.
    const bool negate =
        q.w < 0.0 || (q.w == 0.0 && (q.x < 0.0 || (q.x == 0.0 && (q.y < 0.0 || (q.y == 0.0 && q.z < 0.0)))));
    if (negate) q = -q;
    Matrix4 result = slerp(Quat::identity(), q, s).asMatrix();
    // The pivot lands where m puts it.
    result.setTranslation((pivot * m) - Point(pivot.asVector() * result));
    return result;
}

Point sampleCentroid(const BindIsland& island, double minWeightSum) {
    Vec3 restSum;
    double weightSum = 0.0;
    for (const DriverSample& sample : island.samples) {
        // The negated test also skips a NaN weight, which would otherwise spoil both sums.
        if (!(sample.weight > 0.0)) continue;
        restSum += sample.restPoint.asVector() * sample.weight;
        weightSum += sample.weight;
    }
    return weightSum > minWeightSum ? Point(restSum / weightSum) : island.center;
}

IslandPlacement placeIsland(const BindIsland& island, const Matrix4& poseMatrix, const Vec3& poseNormal,
                            const PlacementSettings& settings) {
    IslandPlacement placement;
    if (settings.scaled) {
        placement.scaleOrigin = sampleCentroid(island, settings.minWeightSum);
        placement.scale = settings.scale;
        // scaledOffset reads scaleOrigin and scale, so both must be set before this line. With an
        // origin x of 2, a center x of 5 and a scale x of 0.5, the pivot's x is 2 + 0.5 · 3 = 3.5.
        placement.pivot = placement.scaleOrigin + placement.scaledOffset(island.center);
    } else {
        placement.scaleOrigin = island.center;
        placement.pivot = island.center;
    }
    placement.matrix = blendIslandRotation(poseMatrix, placement.pivot, settings.rotationStrength);
    placement.lift = poseNormal * settings.normalOffset;
    return placement;
}

}  // namespace vorlan
