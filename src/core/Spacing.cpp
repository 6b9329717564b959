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

#include "core/SolverWork.h"

namespace vorlan {

namespace {

// Below this a direction has no length and a push direction no useful gain.
constexpr double kSpacingEpsilon = 1e-9;
// The push gain is never taken below this, so nearly tangent pushes stay bounded.
constexpr double kGainFloor = 0.1;
// Each half-step contributes half of its move: the two halves together make one step.
constexpr double kHalf = 0.5;
constexpr Vec3 kRestDirectionFallback{1.0, 0.0, 0.0};
constexpr Vec3 kNormalFallback{0.0, 1.0, 0.0};

Vec3 normalizedOr(const Vec3& v, const Vec3& fallback) {
    const double l = v.length();
    return l > kSpacingEpsilon ? v / l : fallback;
}

// One half-step of a pair, evaluated with one island's matrix.
struct HalfStep {
    Vec3 t;               // rest direction in the world
    Vec3 da, db;          // push directions of a and b
    double gain = 0.0;    // max(g, 0.1); 0 when the half-step does nothing (g <= 1e-9)
};

struct SpacingPair {
    std::int32_t a = 0, b = 0;
    double k = 0.0;       // pair weight times relaxation
    double w = 0.0;       // pair weight
    double target = 0.0;  // biased, scaled rest distance
    HalfStep half[2];
};

}  // namespace

void relaxSpacing(const BindData& bind, const std::vector<IslandPose>& poses, const SolveSettings& settings,
                  const std::vector<double>& spacingWeights, const std::vector<double>& spacingBias,
                  SolverWork& work) {
    const std::int64_t n = static_cast<std::int64_t>(bind.islands.size());
    std::vector<std::pair<std::int32_t, std::int32_t>> edges;
    edges.reserve(bind.spacingEdges.size());
    for (const NeighborEdge& e : bind.spacingEdges) {
        if (e.a < 0 || e.b < 0 || e.a == e.b || e.a >= n || e.b >= n) continue;
        if (!poses[static_cast<std::size_t>(e.a)].valid || !poses[static_cast<std::size_t>(e.b)].valid) continue;
        edges.emplace_back(std::min(e.a, e.b), std::max(e.a, e.b));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.empty() || settings.relaxationIterations <= 0) return;

    const double relaxation = std::clamp(settings.relaxation, 0.0, 1.0);
    const double tangentBlend = settings.tangentBlend;
    const double sx = settings.scaleX, sy = settings.scaleY, sz = settings.scaleZ;

    std::vector<SpacingPair> pairs(edges.size());
    for (std::size_t p = 0; p < edges.size(); ++p) {
        const auto [a, b] = edges[p];
        const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        SpacingPair& pair = pairs[p];
        pair.a = a;
        pair.b = b;
        pair.w = std::min(islandWeight(spacingWeights, ia, 1.0), islandWeight(spacingWeights, ib, 1.0));
        pair.k = pair.w * relaxation;

        const Vec3 d0 = bind.islands[ib].center - bind.islands[ia].center;
        const double restLength = Vec3{sx * d0.x, sy * d0.y, sz * d0.z}.length();
        const double bias = (islandWeight(spacingBias, ia, 0.5) + islandWeight(spacingBias, ib, 0.5)) * 0.5;
        pair.target = ((bias - 0.5) * 0.5 + 1.0) * restLength;

        const Vec3 e = normalizedOr(work.islands[ib].pivot - work.islands[ia].pivot,
                                    normalizedOr(d0, kRestDirectionFallback));
        const Vec3 na = normalizedOr(poses[ia].normal, kNormalFallback);
        const Vec3 nb = normalizedOr(poses[ib].normal, kNormalFallback);
        const Matrix4* matrices[2] = {&work.islands[ia].matrix, &work.islands[ib].matrix};
        for (int h = 0; h < 2; ++h) {
            HalfStep& half = pair.half[h];
            half.t = normalizedOr(e * *matrices[h], kNormalFallback);
            half.da = half.t - na * dot(na, half.t) * tangentBlend;
            half.db = -half.t - nb * dot(nb, -half.t) * tangentBlend;
            const double g = dot(half.t, half.da - half.db);
            half.gain = g > kSpacingEpsilon ? std::max(g, kGainFloor) : 0.0;
        }
    }

    std::vector<Vec3>& offsets = work.offsets;
    const std::size_t islandCount = offsets.size();
    std::vector<Vec3> accumulator(islandCount);
    std::vector<double> weightSum(islandCount);
    for (std::int32_t iteration = 0; iteration < settings.relaxationIterations; ++iteration) {
        std::fill(accumulator.begin(), accumulator.end(), Vec3{});
        std::fill(weightSum.begin(), weightSum.end(), 0.0);
        for (const SpacingPair& pair : pairs) {
            const auto a = static_cast<std::size_t>(pair.a), b = static_cast<std::size_t>(pair.b);
            const Vec3& offsetA = offsets[a];
            const Vec3& offsetB = offsets[b];
            const MovementLimit& limitA = work.islands[a].limit;
            const MovementLimit& limitB = work.islands[b].limit;
            const Vec3 cur = (work.islands[b].position + offsetB) - (work.islands[a].position + offsetA);
            for (const HalfStep& half : pair.half) {
                if (half.gain == 0.0) continue;
                const double lambda = (dot(half.t, cur) - pair.target) * pair.k / half.gain;
                accumulator[a] += (limitOffset(limitA, offsetA + half.da * lambda) - offsetA) * kHalf;
                accumulator[b] += (limitOffset(limitB, offsetB + half.db * lambda) - offsetB) * kHalf;
            }
            weightSum[a] += pair.w;
            weightSum[b] += pair.w;
        }
        // Every island, valid or not: an island without pairs keeps its offset under its limits.
        for (std::size_t i = 0; i < islandCount; ++i)
            offsets[i] = limitOffset(work.islands[i].limit,
                                     offsets[i] + accumulator[i] / std::max(weightSum[i], 1.0));
    }
}

}  // namespace vorlan
