// Spacing relaxation.
//
// Keeps neighbouring islands at their bind-time distance while the body deforms. For every
// spacing pair the error is measured along the rest direction between the two pivots, turned
// into the world by each island's matrix in turn (two half-steps, so neither island's rotation
// is favoured), and both islands are moved by translation to close that error, optionally only
// within their surface planes (tangentBlend). Each iteration computes every correction from the
// offsets of the previous one (Jacobi style) and averages an island's corrections over its
// pair weights, so the result does not depend on pair order beyond floating-point summation,
// which is fixed by the sorted pair list.
//
// Everything about a pair except its current separation is constant over the iterations, so
// it is computed once per call; the iterations then only read positions and offsets.
#include <algorithm>
#include <cstdint>

#include "core/base/Tolerances.h"
#include "core/solve/detail/SolverWork.h"

namespace vorlan {

namespace {

// The push gain is never taken below this, so nearly tangent pushes stay bounded.
constexpr double kGainFloor = 0.1;
// Each half-step contributes half of its move: the two halves together make one step.
constexpr double kHalf = 0.5;
constexpr Vec3 kRestDirectionFallback{1.0, 0.0, 0.0};
constexpr Vec3 kNormalFallback{0.0, 1.0, 0.0};

// A pair and what stays constant over the iterations: per half-step (one for each island's
// matrix) the rest direction carried into the world and the push gain.
struct SpacingPair {
    std::int32_t a = 0, b = 0;
    double w = 0.0;               // pair weight
    double target = 0.0;          // biased, scaled rest distance
    Vec3 t[2];                    // rest direction in the world, by island a's and by island b's matrix
    double gain[2] = {0.0, 0.0};  // max(g, 0.1); 0 when the half-step does nothing (g <= 1e-9)
};

// The push directions of a half-step: along t, minus tangentBlend times their normal parts.
// With tangentBlend 0 the subtraction is of exact zeros, so it is skipped.
inline void pushDirections(const Vec3& t, const Vec3& na, const Vec3& nb, double tangentBlend, Vec3& da,
                           Vec3& db) {
    if (tangentBlend == 0.0) {
        da = t;
        db = -t;
        return;
    }
    da = t - na * dot(na, t) * tangentBlend;
    db = -t - nb * dot(nb, -t) * tangentBlend;
}

}  // namespace

void relaxSpacing(const BindData& bind, const std::vector<IslandPose>& poses, const SolveSettings& settings,
                  const std::vector<double>& spacingWeights, const std::vector<double>& spacingBias,
                  SolverWork& work) {
    const std::int64_t n = static_cast<std::int64_t>(bind.islands.size());
    std::vector<SpacingPair> pairs;
    pairs.reserve(bind.spacingEdges.size());
    for (const NeighborEdge& e : bind.spacingEdges) {
        if (e.a < 0 || e.b < 0 || e.a == e.b || e.a >= n || e.b >= n) continue;
        if (!poses[static_cast<std::size_t>(e.a)].valid || !poses[static_cast<std::size_t>(e.b)].valid)
            continue;
        SpacingPair pair;
        pair.a = std::min(e.a, e.b);
        pair.b = std::max(e.a, e.b);
        pairs.push_back(pair);
    }
    auto byIslands = [](const SpacingPair& p, const SpacingPair& q) {
        return p.a != q.a ? p.a < q.a : p.b < q.b;
    };
    auto sameIslands = [](const SpacingPair& p, const SpacingPair& q) { return p.a == q.a && p.b == q.b; };
    std::sort(pairs.begin(), pairs.end(), byIslands);
    pairs.erase(std::unique(pairs.begin(), pairs.end(), sameIslands), pairs.end());
    if (pairs.empty() || settings.relaxationIterations <= 0) return;

    const double relaxation = std::clamp(settings.relaxation, 0.0, 1.0);
    const double tangentBlend = settings.tangentBlend;
    const double sx = settings.scaleX, sy = settings.scaleY, sz = settings.scaleZ;
    const std::size_t islandCount = work.offsets.size();

    // Compact per-island copies of what the iterations read, for locality.
    std::vector<Vec3> positions(islandCount), normals(islandCount);
    for (std::size_t i = 0; i < islandCount; ++i) {
        positions[i] = work.islands[i].position.asVector();
        normals[i] = normalizedOr(poses[i].normal, kNormalFallback, kSolverEpsilon);
    }

    for (SpacingPair& pair : pairs) {
        const auto ia = static_cast<std::size_t>(pair.a), ib = static_cast<std::size_t>(pair.b);
        pair.w = std::min(islandWeight(spacingWeights, ia, 1.0), islandWeight(spacingWeights, ib, 1.0));

        const Vec3 d0 = bind.islands[ib].center - bind.islands[ia].center;
        const double restLength = Vec3{sx * d0.x, sy * d0.y, sz * d0.z}.length();
        const double bias = (islandWeight(spacingBias, ia, 0.5) + islandWeight(spacingBias, ib, 0.5)) * 0.5;
        pair.target = ((bias - 0.5) * 0.5 + 1.0) * restLength;

        const Vec3 e = normalizedOr(work.islands[ib].pivot - work.islands[ia].pivot,
                                    normalizedOr(d0, kRestDirectionFallback, kSolverEpsilon), kSolverEpsilon);
        const Matrix4* matrices[2] = {&work.islands[ia].matrix, &work.islands[ib].matrix};
        for (int h = 0; h < 2; ++h) {
            pair.t[h] = normalizedOr(e * *matrices[h], kNormalFallback, kSolverEpsilon);
            Vec3 da, db;
            pushDirections(pair.t[h], normals[ia], normals[ib], tangentBlend, da, db);
            const double g = dot(pair.t[h], da - db);
            pair.gain[h] = g > kSolverEpsilon ? std::max(g, kGainFloor) : 0.0;
        }
    }

    std::vector<Vec3>& offsets = work.offsets;
    std::vector<Vec3> accumulator(islandCount);
    std::vector<double> weightSum(islandCount);
    const bool limited = !work.limits.empty();
    for (std::int32_t iteration = 0; iteration < settings.relaxationIterations; ++iteration) {
        std::fill(accumulator.begin(), accumulator.end(), Vec3{});
        std::fill(weightSum.begin(), weightSum.end(), 0.0);
        for (const SpacingPair& pair : pairs) {
            const auto a = static_cast<std::size_t>(pair.a), b = static_cast<std::size_t>(pair.b);
            const Vec3 offsetA = offsets[a];
            const Vec3 offsetB = offsets[b];
            const Vec3 cur = (positions[b] + offsetB) - (positions[a] + offsetA);
            const double k = pair.w * relaxation;
            for (int h = 0; h < 2; ++h) {
                if (pair.gain[h] == 0.0) continue;
                Vec3 da, db;
                pushDirections(pair.t[h], normals[a], normals[b], tangentBlend, da, db);
                const double lambda = (dot(pair.t[h], cur) - pair.target) * k / pair.gain[h];
                Vec3 movedA = offsetA + da * lambda;
                Vec3 movedB = offsetB + db * lambda;
                if (limited) {
                    movedA = limitOffset(work.limits[a], movedA);
                    movedB = limitOffset(work.limits[b], movedB);
                }
                accumulator[a] += (movedA - offsetA) * kHalf;
                accumulator[b] += (movedB - offsetB) * kHalf;
            }
            weightSum[a] += pair.w;
            weightSum[b] += pair.w;
        }
        // Every island, valid or not: an island without pairs keeps its offset under its limits.
        for (std::size_t i = 0; i < islandCount; ++i)
            offsets[i] = work.limitOffset(i, offsets[i] + accumulator[i] / std::max(weightSum[i], 1.0));
    }
}

}  // namespace vorlan
