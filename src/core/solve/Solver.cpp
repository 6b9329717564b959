/*
 * Turns fitted island poses into one world translation per island. solveIslands screens the poses,
 * has makeSolverWork build a shared work record, and hands that record to spacing relaxation and
 * then to the collision stage, which both rewrite its offsets in place. The attachment pull is
 * left to the collision stage when it runs and to the closing loop otherwise. measureContacts
 * builds the same record, but puts the caller's offsets into it and only measures.
 */
#include "core/solve/Solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Tolerances.h"
#include "core/solve/detail/SolverWork.h"

namespace vorlan {

namespace {

constexpr Vec3 kNormalFallback{0.0, 1.0, 0.0};

// Shortens `part` so that its rest-frame length does not exceed `maxLength` (>= 0). An infinite
// or NaN measure is treated as too long, so an infinite one removes the part.
Vec3 limitPart(const MovementLimit& limit, const Vec3& part, double maxLength) {
    // The order of the tests matters: 0 removes the part without measuring it, and a negative
    // limit returns it whole. Only a positive limit reaches the measurement and needs a real
    // inverse matrix.
    if (maxLength == 0.0) return Vec3{};
    if (!(maxLength > 0.0)) return part;
    const double q = localLengthSquared(limit, part);
    // Comparing squares spares the root for parts within the limit. A part of rest-frame length 5
    // under a limit of 2 is scaled by 0.4; an infinite length gives the factor 0.
    if (q > maxLength * maxLength || !std::isfinite(q)) {
        const double m = std::sqrt(q);
        if (m > maxLength) return part * (maxLength / m);
    }
    return part;
}

bool finitePose(const IslandPose& pose) {
    for (const auto& row : pose.matrix.m)
        for (double x : row)
            if (!std::isfinite(x)) return false;
    return std::isfinite(pose.normal.x) && std::isfinite(pose.normal.y) && std::isfinite(pose.normal.z);
}

// The poses every pass reads: `poses` itself, or, when a pose marked valid holds a NaN or an
// infinity, a copy in `screened` with such poses marked invalid. The fit never makes one, but
// a caller's own pose might, and through spacing and collision it would spread NaN to every
// neighbour; as an invalid pose it takes part in nothing.
const std::vector<IslandPose>& usablePoses(const std::vector<IslandPose>& poses,
                                           std::vector<IslandPose>& screened) {
    // Poses already marked invalid are not bad, so they alone never force a copy. The result may
    // refer to `screened`, which the caller must keep alive as long as it uses the reference.
    const auto bad = [](const IslandPose& pose) { return pose.valid && !finitePose(pose); };
    if (std::none_of(poses.begin(), poses.end(), bad)) return poses;
    screened = poses;
    for (IslandPose& pose : screened)
        if (bad(pose)) pose.valid = false;
    return screened;
}

}  // namespace

double localLengthSquared(const MovementLimit& limit, const Vec3& offset) {
    const Vec3 u = offset * limit.inverseMatrix;
    // Dividing by 1 or -1 does not change a square, so the per-axis division can be skipped.
    if (limit.unitScale) return u.lengthSquared();
    double sum = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
        const double scale = limit.scale[k];
        // A flattened axis cannot be divided by. For example, with scale (1, 0, 1) a rest-frame
        // offset (3, 0, 4) measures 25, while (3, 1, 4) measures infinity.
        if (std::fabs(scale) <= kSolverEpsilon) {
            if (std::fabs(u[k]) <= kSolverEpsilon) continue;
            return std::numeric_limits<double>::infinity();
        }
        const double x = u[k] / scale;
        sum += x * x;
    }
    return sum;
}

// Relies on n having unit length, or the projection would be wrong. With n = (0, 1, 0), unit
// scale, no rotation, maxSlide 1 and maxLift -1, the offset (3, 4, 0) splits into slide (3, 0, 0)
// and lift (0, 4, 0) and comes back as (1, 4, 0).
Vec3 limitOffset(const MovementLimit& limit, const Vec3& offset) {
    if (limit.maxSlide < 0.0 && limit.maxLift < 0.0) return offset;
    const Vec3 lift = limit.n * dot(limit.n, offset);
    const Vec3 slide = offset - lift;
    return limitPart(limit, slide, limit.maxSlide) + limitPart(limit, lift, limit.maxLift);
}

double islandWeight(const std::vector<double>& list, std::size_t index, double fallback) {
    if (index >= list.size()) return fallback;
    return clampUnit(list[index]);
}

PlacementSettings placementSettings(const SolveSettings& settings) {
    PlacementSettings p;
    p.scale = {settings.scaleX, settings.scaleY, settings.scaleZ};
    p.rotationStrength = settings.rotationStrength;
    p.normalOffset = settings.normalOffset;
    p.minWeightSum = kSolverEpsilon;
    return p;
}

// Needs one pose per island, which both callers check first. An island with an invalid pose keeps
// its default entries: a zero offset and, where limits exist, unlimited ones.
SolverWork makeSolverWork(const BindData& bind, const std::vector<IslandPose>& poses,
                          const SolveSettings& settings, double attachment, Execution execution) {
    SolverWork work;
    const std::size_t n = bind.islands.size();
    work.islands.resize(n);
    work.offsets.assign(n, Vec3{});
    work.attachment = attachment;
    const Vec3 scale{settings.scaleX, settings.scaleY, settings.scaleZ};
    const bool fullyAttached = attachment >= 1.0;
    // A record with both limits negative returns every offset unchanged; with full attachment
    // the limits become 0.
    const bool anyLimit = fullyAttached || !(settings.maxSlide < 0.0 && settings.maxLift < 0.0);
    // Limits of 0 or below are settled without measuring a length, so the matrix inversions are
    // skipped unless some limit is positive.
    const bool needsInverse = !fullyAttached && (settings.maxSlide > 0.0 || settings.maxLift > 0.0);
    // The list stays empty when nothing is limited; relaxSpacing takes an empty list as permission
    // to skip its limit calls.
    if (anyLimit) work.limits.resize(n);
    const bool unitScale =
        std::fabs(scale.x) == 1.0 && std::fabs(scale.y) == 1.0 && std::fabs(scale.z) == 1.0;

    const PlacementSettings placing = placementSettings(settings);
    // Each index writes only its own island and limit entries, so the loop can run in parallel
    // with the same result.
    forEachIndex(n, kSolverParallelFrom, execution, [&](std::size_t i) {
        const IslandPose& pose = poses[i];
        if (!pose.valid) return;
        SolverIsland& w = work.islands[i];

        const IslandPlacement placement = placeIsland(bind.islands[i], pose.matrix, pose.normal, placing);
        w.sampleCentroid = placement.scaleOrigin;
        w.pivot = placement.pivot;
        w.matrix = placement.matrix;
        w.position = placement.position();

        if (!anyLimit) return;
        MovementLimit& limit = work.limits[i];
        const double normalLength = pose.normal.length();
        limit.n = normalLength > kSolverEpsilon ? pose.normal / normalLength : kNormalFallback;
        limit.inverseMatrix = needsInverse ? w.matrix.inverse() : Matrix4::identity();
        limit.scale = scale;
        limit.maxSlide = fullyAttached ? 0.0 : settings.maxSlide;
        limit.maxLift = fullyAttached ? 0.0 : settings.maxLift;
        limit.unitScale = unitScale;
    });
    return work;
}

std::vector<Vec3> solveIslands(BindData& bind, const std::vector<IslandPose>& givenPoses,
                               const SolveSettings& settings, const std::vector<double>& spacingWeights,
                               const std::vector<double>& collisionWeights,
                               const std::vector<double>& spacingBias, SolveDiagnostics* diagnostics,
                               Execution execution) {
    const std::size_t n = bind.islands.size();
    if (givenPoses.size() != n) return std::vector<Vec3>(n);

    const double attachment = clampUnit(settings.attachmentStrength);
    // Full attachment means zero offsets whatever the stages do, so the work is done only when a
    // record has to be filled.
    if (attachment >= 1.0 && diagnostics == nullptr) return std::vector<Vec3>(n);
    if (diagnostics != nullptr) *diagnostics = SolveDiagnostics{};

    const bool collisionEnabled = settings.collisionScale > kSolverSettingOn &&
                                  settings.collisionStrength > kSolverSettingOn &&
                                  !bind.collisionEdges.empty();
    const bool spacingEnabled = settings.relaxation > kSolverSettingOn && attachment < 1.0;

    std::vector<IslandPose> screened;
    // `screened` is declared outside the call because `poses` may refer to it until the function
    // ends.
    const std::vector<IslandPose>& poses = usablePoses(givenPoses, screened);
    SolverWork work = makeSolverWork(bind, poses, settings, attachment, execution);
    if (spacingEnabled) relaxSpacing(bind, poses, settings, spacingWeights, spacingBias, work);

    // The share of an offset that survives the attachment: strength 0.25 keeps 0.75 of it.
    const double keep = 1.0 - attachment;
    if (diagnostics != nullptr) {
        diagnostics->offsets.reserve(n);
        // Recorded now because the collision stage overwrites work.offsets.
        for (const Vec3& d : work.offsets) diagnostics->offsets.push_back(d * keep);
    }
    // True means the stage ran and has already applied the pull and the limits; pulling again
    // would leave 0.75 * 0.75 of an offset instead of 0.75. False means no usable pair was left,
    // and the loop below finishes the offsets.
    if (collisionEnabled &&
        runCollisionStage(bind, poses, settings, collisionWeights, work, keep, diagnostics, execution))
        return std::move(work.offsets);

    for (std::size_t i = 0; i < n; ++i) work.offsets[i] = work.limitOffset(i, work.offsets[i] * keep);
    return std::move(work.offsets);
}

std::vector<UnresolvedContact> measureContacts(BindData& bind, const std::vector<IslandPose>& givenPoses,
                                               const SolveSettings& settings,
                                               const std::vector<double>& collisionWeights,
                                               const std::vector<Vec3>& offsets, Execution execution) {
    const std::size_t n = bind.islands.size();
    if (givenPoses.size() != n || offsets.size() != n) return {};
    if (!(settings.collisionScale > kSolverSettingOn && settings.collisionStrength > kSolverSettingOn) ||
        bind.collisionEdges.empty())
        return {};
    std::vector<IslandPose> screened;
    const std::vector<IslandPose>& poses = usablePoses(givenPoses, screened);
    // The given offsets count as final, so the attachment is passed as 0 and no pull is applied to
    // them.
    SolverWork work = makeSolverWork(bind, poses, settings, 0.0, execution);
    work.offsets = offsets;
    return measureCollisionContacts(bind, poses, settings, collisionWeights, work, execution);
}

}  // namespace vorlan
