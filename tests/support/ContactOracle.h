// The exact excess of collision pairs beyond their rest overlap, measured from scratch, so that
// tests and benchmarks can check what the collision stage does to interpenetration instead of
// assuming it: per collision edge, the penetration depth of the two islands' collision shapes in
// the current placement less their depth at rest, both found by the plain separating-axis test
// (every face axis of both shapes and every cross product of their edge axes, no pruning, no
// stored projections, no cached axes). Header-only so the benchmarks can share it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"
#include "core/solve/collision/CollisionShape.h"
#include "support/ConvexFixtures.h"

namespace vorlan::fixtures {

struct PairExcess {
    std::int32_t a = 0;  // a < b
    std::int32_t b = 0;
    double excess = 0.0;  // current depth less rest depth, never below 0
};

// One entry per distinct collision edge between two valid islands, sorted by (a, b). Rest
// shapes are the islands at bind time: identity pose, driver normal as the pose normal, unit
// scale, full rotation strength, no normal offset, the settings' collision mode, scale and
// thickness. Current shapes are built from the poses and settings and moved by the offsets (one
// per island, as the solver returns them).
inline std::vector<PairExcess> exactPairExcess(const BindData& bind, const std::vector<IslandPose>& poses,
                                               const SolveSettings& settings,
                                               const std::vector<Vec3>& offsets) {
    SolveSettings atRest = settings;
    atRest.scaleX = atRest.scaleY = atRest.scaleZ = 1.0;
    atRest.rotationStrength = 1.0;
    atRest.normalOffset = 0.0;
    const std::size_t n = bind.islands.size();
    std::vector<Shape> rest(n), current(n);
    for (std::size_t i = 0; i < n; ++i) {
        const BindIsland& island = bind.islands[i];
        const double length = island.driverNormal.length();
        const Vec3 normal = length > 1e-9 ? island.driverNormal / length : Vec3{0.0, 1.0, 0.0};
        rest[i] = buildCollisionShape(island, Matrix4::identity(), normal, atRest, nullptr, false, true);
        if (poses[i].valid)
            current[i] =
                buildCollisionShape(island, poses[i].matrix, poses[i].normal, settings, nullptr, false, true);
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (const NeighborEdge& e : bind.collisionEdges) {
        if (e.a < 0 || e.b < 0 || e.a == e.b || static_cast<std::size_t>(e.a) >= n ||
            static_cast<std::size_t>(e.b) >= n)
            continue;
        pairs.emplace_back(std::min(e.a, e.b), std::max(e.a, e.b));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

    std::vector<PairExcess> out;
    for (const auto& [a, b] : pairs) {
        const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
        if (!poses[ia].valid || !poses[ib].valid) continue;
        if (current[ia].vertices.empty() || current[ib].vertices.empty()) continue;
        const double restDepth = rest[ia].vertices.empty() || rest[ib].vertices.empty()
                                     ? 0.0
                                     : plainPenetration(rest[ia], {}, rest[ib], {}).depth;
        const double depth = plainPenetration(current[ia], offsets[ia], current[ib], offsets[ib]).depth;
        out.push_back({a, b, std::max(depth - restDepth, 0.0)});
    }
    return out;
}

struct ExcessSummary {
    double total = 0.0;
    double max = 0.0;
    std::size_t count = 0;  // pairs in excess by more than the threshold
};

inline ExcessSummary summarize(const std::vector<PairExcess>& pairs, double threshold) {
    ExcessSummary s;
    for (const PairExcess& p : pairs) {
        s.total += p.excess;
        s.max = std::max(s.max, p.excess);
        if (p.excess > threshold) ++s.count;
    }
    return s;
}

// How many pairs a solver's list of unresolved contacts gets wrong against the exact excess: a
// pair in excess by more than `surely` that is missing, a listed pair whose value differs from
// the exact one by more than `agree`, and a listed pair in excess by no more than `never`.
// Between `never` and `surely` lie the solver's tolerances (parts per million of the islands'
// size), where a pair may be listed or not.
inline std::size_t reportMismatches(const std::vector<UnresolvedContact>& listed,
                                    const std::vector<PairExcess>& exact, double agree = 1e-9,
                                    double surely = 1e-6, double never = 1e-8) {
    std::size_t wrong = 0;
    std::size_t j = 0;
    for (const PairExcess& p : exact) {
        while (j < listed.size() &&
               std::make_pair(listed[j].islandA, listed[j].islandB) <
                   std::make_pair(static_cast<std::uint64_t>(p.a), static_cast<std::uint64_t>(p.b)))
            ++wrong, ++j;  // listed, but no such pair
        const bool isListed = j < listed.size() && listed[j].islandA == static_cast<std::uint64_t>(p.a) &&
                              listed[j].islandB == static_cast<std::uint64_t>(p.b);
        if (isListed) {
            if (std::fabs(listed[j].penetration - p.excess) > agree || p.excess <= never) ++wrong;
            ++j;
        } else if (p.excess > surely) {
            ++wrong;
        }
    }
    return wrong + (listed.size() - j);
}

}  // namespace vorlan::fixtures
