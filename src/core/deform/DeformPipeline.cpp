/*
 * Turns fitted island poses into the object-space matrices the vertex pass applies. deformFlags
 * decides once what is active, prepareIslandTransforms fits, solves and places the islands, and
 * makeVertexPassContext folds lift, scale and the world matrix into one matrix per island. The
 * same settings and flags have to go to both of the latter, since the placements that the second
 * reads exist only if the first was told to keep them. Poses marked invalid are skipped in
 * placement and in the context.
 */
#include "core/deform/DeformPipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Tolerances.h"
#include "core/solve/Solver.h"

namespace vorlan {

namespace {

// An island's scaling as an affine row-vector matrix: the scale on the diagonal and the
// translation that keeps the scale origin fixed.
Matrix4 scaleMatrix(const IslandPlacement& placement) {
    Matrix4 m;
    for (std::size_t k = 0; k < 3; ++k) m(k, k) = placement.scale[k];
    // With scale 2 and origin 3 on one axis the translation is 3 - 6 = -3, so the origin maps to
    // 2·3 - 3 = 3 and stays put.
    m.setTranslation(placement.scaleOrigin.asVector() - placement.scaleOrigin.asVector() * m);
    return m;
}

bool normalOffsetOn(const DeformSettings& settings) {
    return std::fabs(settings.normalOffset) > kSettingOn;
}

// a·b for affine row-vector matrices (last column 0, 0, 0, 1), which all island, frame and
// world matrices are; a quarter of the work of the general product.
Matrix4 affineProduct(const Matrix4& a, const Matrix4& b) {
    // Only columns 0 to 2 are written below, so the result is affine because a new Matrix4 starts
    // with 0, 0, 0, 1 in its last column. The i == 3 term adds b's translation to the row that
    // holds a's.
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        (i == 3 ? b.m[3][j] : 0.0);
    return r;
}

}  // namespace

DeformFlags deformFlags(const DeformSettings& s, const BindData& bind) {
    DeformFlags f;
    f.scaling = std::fabs(s.scaleX - 1.0) > kSettingOn || std::fabs(s.scaleY - 1.0) > kSettingOn ||
                std::fabs(s.scaleZ - 1.0) > kSettingOn;
    f.relaxOn = s.relaxation > kSettingOn;
    f.collisionOn = s.collisionScale > kSettingOn && s.collisionStrength > kSettingOn;
    // A strength above zero is not enough: without edges of its kind a stage has nothing to
    // correct, and the solver and the weight request are both skipped.
    f.solverNeeded =
        (f.relaxOn && !bind.spacingEdges.empty()) || (f.collisionOn && !bind.collisionEdges.empty());
    f.rotationBlend = s.rotationStrength < kFullRotationStrength;
    return f;
}

// Copies field by field because the two records have different defaults; collisionStrength, for
// one, is 0 in the deformer and 1 in the solver, so a setting left out here would silently run
// with the solver's value. rotationStability is not copied: prepareIslandTransforms passes it
// straight to the fit.
SolveSettings solveSettingsFrom(const DeformSettings& d) {
    SolveSettings s;
    s.scaleX = d.scaleX;
    s.scaleY = d.scaleY;
    s.scaleZ = d.scaleZ;
    s.rotationStrength = d.rotationStrength;
    s.normalOffset = d.normalOffset;
    s.relaxation = d.relaxation;
    s.tangentBlend = d.tangentBlend;
    s.relaxationIterations = d.relaxationIterations;
    s.collisionIterations = d.collisionIterations;
    s.collisionScale = d.collisionScale;
    s.collisionStrength = d.collisionStrength;
    s.collisionLift = d.collisionLift;
    s.collisionSoftness = d.collisionSoftness;
    s.collisionSlideBias = d.collisionSlideBias;
    s.collisionThickness = d.collisionThickness;
    s.maxSlide = d.maxSlide;
    s.maxLift = d.maxLift;
    s.attachmentStrength = d.attachmentStrength;
    s.collisionMode = d.collisionMode;
    return s;
}

PlacementSettings placementSettings(const DeformSettings& settings, const DeformFlags& flags) {
    PlacementSettings p;
    p.scale = {settings.scaleX, settings.scaleY, settings.scaleZ};
    p.scaled = flags.scaling;
    // Settings that count as off are replaced by their exact neutral values, so a strength within
    // 1e-10 of 1 places islands as if it were 1.
    p.rotationStrength = flags.rotationBlend ? settings.rotationStrength : 1.0;
    p.normalOffset = normalOffsetOn(settings) ? settings.normalOffset : 0.0;
    p.minWeightSum = kMinWeightSum;
    return p;
}

IslandTransforms prepareIslandTransforms(BindData& bind, const std::vector<Point>& driverPoints,
                                         const DeformSettings& settings, const DeformFlags& flags,
                                         IslandWeightSource* weights, Execution execution) {
    IslandTransforms out;
    const std::size_t n = bind.islands.size();
    out.poses = fitAllIslands(bind, driverPoints, settings.rotationStability, execution);

    if (flags.solverNeeded) {
        IslandWeightRequest request;
        request.collisionWeights = flags.collisionOn;
        request.spacingBias = flags.relaxOn;
        // Declared outside the conditional so that the reference below has a living object to bind
        // to when there is no source; both branches are const lvalues, so no list is copied.
        const IslandWeightLists none;
        const IslandWeightLists& lists = weights != nullptr ? weights->islandWeights(request) : none;
        const std::vector<Vec3> offsets =
            solveIslands(bind, out.poses, solveSettingsFrom(settings), lists.spacingWeights,
                         lists.collisionWeights, lists.spacingBias, nullptr, execution);
        // Bounds the loop by the shorter list, so poses without an offset keep their fitted
        // translation.
        const std::size_t count = std::min(offsets.size(), out.poses.size());
        for (std::size_t i = 0; i < count; ++i)
            out.poses[i].matrix.setTranslation(out.poses[i].matrix.translationPart() + offsets[i]);
        out.solved = true;
    }

    // The solver's offsets are in the pose matrices by now, so the rotation is weakened about
    // the pivot where the corrected pose puts it.
    const bool keepPlacements = flags.scaling || normalOffsetOn(settings);
    // With only the rotation blend active the poses are still rewritten, but the placements list
    // stays empty because later steps need it only for scale and lift.
    if (keepPlacements || flags.rotationBlend) {
        if (keepPlacements) out.placements.resize(n);
        const PlacementSettings placing = placementSettings(settings, flags);
        // Each index writes only its own pose and placement, which lets the loop run in parallel
        // without locks. An invalid pose leaves a default placement in its slot, so readers must
        // check the pose first.
        forEachIndex(n, kFitParallelFrom, execution, [&](std::size_t i) {
            IslandPose& pose = out.poses[i];
            if (!pose.valid) return;
            const IslandPlacement placement = placeIsland(bind.islands[i], pose.matrix, pose.normal, placing);
            pose.matrix = placement.matrix;
            if (keepPlacements) out.placements[i] = placement;
        });
    }
    return out;
}

VertexPassContext makeVertexPassContext(const BindData& bind, const IslandTransforms& transforms,
                                        const DeformSettings& settings, const DeformFlags& flags,
                                        const Matrix4& world, Execution execution) {
    VertexPassContext context;
    // Limited to the length of scaleIds, since the pass indexes that array by vertex; a negative
    // count becomes 0.
    context.vertexCount = std::max<std::int32_t>(
        0, std::min<std::int32_t>(bind.vertexCount, static_cast<std::int32_t>(bind.scaleIds.size())));
    // Borrowed, not copied: the bind must outlive the context and its scaleIds must not be resized
    // meanwhile.
    context.scaleIds = bind.scaleIds.data();
    const std::size_t n = std::min(bind.islands.size(), transforms.poses.size());
    context.matrices.resize(n);
    context.valid.assign(n, 0);
    const Matrix4 worldInverse = world.inverse();
    // Placements are empty when neither scale nor lift was on, so this keeps the loop from
    // indexing them.
    const bool placed = transforms.placements.size() >= n;
    const bool lifted = placed && normalOffsetOn(settings);
    const bool scaled = placed && flags.scaling;
    forEachIndex(n, kFitParallelFrom, execution, [&](std::size_t i) {
        const IslandPose& pose = transforms.poses[i];
        if (!pose.valid) return;
        Matrix4 island = pose.matrix;
        // The lift joins the island's translation, which is applied after the scale, so the scale
        // does not stretch it.
        if (lifted) island.setTranslation(island.translationPart() + transforms.placements[i].lift);
        Matrix4 toWorld = world;
        if (scaled) toWorld = affineProduct(toWorld, scaleMatrix(transforms.placements[i]));
        // Row vectors apply the leftmost matrix first: object to world, scale about the origin if
        // on, island motion, then back to object space. Changing the order would scale or move
        // points in the wrong space.
        context.matrices[i] = affineProduct(affineProduct(toWorld, island), worldInverse);
        context.valid[i] = 1;
    });
    return context;
}

}  // namespace vorlan
