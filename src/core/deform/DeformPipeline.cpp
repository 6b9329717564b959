#include "core/deform/DeformPipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Tolerances.h"
#include "core/solve/Solver.h"

namespace vorlan {

namespace {

// scaleInFrame as an affine row-vector matrix: linear part sum_i s_i axis_i^T axis_i, and the
// translation that keeps the origin fixed.
Matrix4 scaleFrameMatrix(const IslandScaleFrame& f, double sx, double sy, double sz) {
    Matrix4 m;
    const Vec3 axes[3] = {f.axis1, f.axis2, f.axis3};
    const double scales[3] = {sx, sy, sz};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0.0;
            for (int i = 0; i < 3; ++i) v += axes[i][r] * axes[i][c] * scales[i];
            m(r, c) = v;
        }
    m.setTranslation(f.origin.asVector() - f.origin.asVector() * m);
    return m;
}

// a·b for affine row-vector matrices (last column 0, 0, 0, 1), which all island, frame and
// world matrices are; a quarter of the work of the general product.
Matrix4 affineProduct(const Matrix4& a, const Matrix4& b) {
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
    f.solverNeeded =
        (f.relaxOn && !bind.spacingEdges.empty()) || (f.collisionOn && !bind.collisionEdges.empty());
    f.rotationBlend = s.rotationStrength < kFullRotationStrength;
    return f;
}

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

IslandScaleFrame islandScaleFrame(const BindIsland& island) {
    IslandScaleFrame f;  // the bind-space axes
    Vec3 sum;
    double weightSum = 0.0;
    for (const DriverSample& s : island.samples) {
        if (!(s.weight > 0.0)) continue;
        sum += s.restPoint.asVector() * s.weight;
        weightSum += s.weight;
    }
    f.origin = weightSum > kMinWeightSum ? Point(sum / weightSum) : island.center;
    return f;
}

Point scaleInFrame(const Point& p, const IslandScaleFrame& f, double sx, double sy, double sz) {
    const Vec3 d = p - f.origin;
    return f.origin + f.axis1 * (dot(d, f.axis1) * sx) + f.axis2 * (dot(d, f.axis2) * sy) +
           f.axis3 * (dot(d, f.axis3) * sz);
}

IslandTransforms prepareIslandTransforms(BindData& bind, const std::vector<Point>& driverPoints,
                                         const DeformSettings& settings, const DeformFlags& flags,
                                         IslandWeightSource* weights, Execution execution) {
    IslandTransforms out;
    const std::size_t n = bind.islands.size();
    if (flags.scaling) {
        out.frames.resize(n);
        forEachIndex(n, kFitParallelFrom, execution,
                     [&](std::size_t i) { out.frames[i] = islandScaleFrame(bind.islands[i]); });
    }
    out.poses = fitAllIslands(bind, driverPoints, settings.rotationStability, execution);

    if (flags.solverNeeded) {
        IslandWeightRequest request;
        request.collisionWeights = flags.collisionOn;
        request.spacingBias = flags.relaxOn;
        const IslandWeightLists none;
        const IslandWeightLists& lists = weights != nullptr ? weights->islandWeights(request) : none;
        const std::vector<Vec3> offsets =
            solveIslands(bind, out.poses, solveSettingsFrom(settings), lists.spacingWeights,
                         lists.collisionWeights, lists.spacingBias, nullptr, execution);
        const std::size_t count = std::min(offsets.size(), out.poses.size());
        for (std::size_t i = 0; i < count; ++i)
            out.poses[i].matrix.setTranslation(out.poses[i].matrix.translationPart() + offsets[i]);
        out.solved = true;
    }

    if (flags.rotationBlend) {
        forEachIndex(n, kFitParallelFrom, execution, [&](std::size_t i) {
            IslandPose& pose = out.poses[i];
            if (!pose.valid) return;
            Point restCenter = bind.islands[i].center;
            if (flags.scaling)
                restCenter = scaleInFrame(restCenter, out.frames[i], settings.scaleX, settings.scaleY,
                                          settings.scaleZ);
            pose.matrix = blendIslandRotation(pose.matrix, restCenter, settings.rotationStrength);
        });
    }
    return out;
}

VertexPassContext makeVertexPassContext(const BindData& bind, const IslandTransforms& transforms,
                                        const DeformSettings& settings, const DeformFlags& flags,
                                        const Matrix4& world, Execution execution) {
    VertexPassContext context;
    context.vertexCount = std::max<std::int32_t>(
        0, std::min<std::int32_t>(bind.vertexCount, static_cast<std::int32_t>(bind.scaleIds.size())));
    context.scaleIds = bind.scaleIds.data();
    const std::size_t n = std::min(bind.islands.size(), transforms.poses.size());
    context.matrices.resize(n);
    context.valid.assign(n, 0);
    const Matrix4 worldInverse = world.inverse();
    const bool offset = std::fabs(settings.normalOffset) > kSettingOn;
    const bool scaled = flags.scaling && transforms.frames.size() >= n;
    forEachIndex(n, kFitParallelFrom, execution, [&](std::size_t i) {
        const IslandPose& pose = transforms.poses[i];
        if (!pose.valid) return;
        Matrix4 island = pose.matrix;
        if (offset) island.setTranslation(island.translationPart() + pose.normal * settings.normalOffset);
        Matrix4 toWorld = world;
        if (scaled)
            toWorld = affineProduct(toWorld, scaleFrameMatrix(transforms.frames[i], settings.scaleX,
                                                              settings.scaleY, settings.scaleZ));
        context.matrices[i] = affineProduct(affineProduct(toWorld, island), worldInverse);
        context.valid[i] = 1;
    });
    return context;
}

}  // namespace vorlan
