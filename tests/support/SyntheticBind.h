// A synthetic but valid bind record for tests, benchmarks and fuzz seeds: every island has a
// rotated box as its collision hull, an octagon outline and `samplesPerIsland` samples, with
// numbers that use all 17 significant digits.
#pragma once

#include <cmath>
#include <random>

#include "core/record/BindData.h"
#include "core/record/Topology.h"

namespace vorlan::testing {

// Builds the islands first, then the edges and target topology that depend on them. All randomness
// comes from one generator, so adding, removing or reordering a draw changes every value after it
// for the same seed.
inline BindData makeSyntheticBind(int islandCount, int samplesPerIsland, unsigned seed = 7) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0), coord(-50.0, 50.0), size(0.05, 0.5);
    const int driverVertices = 5000;
    std::uniform_int_distribution<int> vertex(0, driverVertices - 1);

    BindData bind;
    bind.driverTopology = computeTopologySignature(driverVertices, {3}, {0, 1, 2});
    static const int kBoxTriangles[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                             {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                             {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (int i = 0; i < islandCount; ++i) {
        BindIsland island;
        island.center = Point{coord(rng), coord(rng), coord(rng)};
        const Vec3 half{size(rng), size(rng), 0.25 * size(rng)};
        // Half the box diagonal, so a sphere of this radius around the center encloses every
        // corner.
        island.radius = half.length();
        island.footprintCenter = island.center;
        const double angle = 6.283185307179586 * unit(rng);
        island.footprintAxis = Vec3{std::cos(angle), std::sin(angle), 0.0};
        island.footprintNormal = Vec3{0.0, 0.0, 1.0};
        island.footprintHalfLength = half.x * unit(rng);
        island.footprintRadius = half.y;
        island.driverNormal = Vec3{0.1 * unit(rng), 0.1 * unit(rng), 1.0}.normalized();
        island.driverNormalStability = unit(rng);
        for (int k = 0; k < 8; ++k) {
            // Steps of pi/4. The outline is relative to the island's center and unrotated, while
            // collisionHull below holds rotated points with the center added.
            const double a = 0.7853981633974483 * k;
            island.hull.push_back(Point{half.x * std::cos(a), half.y * std::sin(a), 0.0});
        }
        // ey completes a right-handed frame: at angle 0, ex is +x and ey is +y.
        const Vec3 ex = island.footprintAxis, ez = island.footprintNormal, ey = cross(ez, ex);
        for (int k = 0; k < 8; ++k) {
            // The bits of k choose the corner's signs: 4 for x, 2 for y, 1 for z. Corner 5 is (+,
            // -, +). kBoxTriangles relies on this numbering.
            const double sx = (k & 4) ? 1.0 : -1.0, sy = (k & 2) ? 1.0 : -1.0, sz = (k & 1) ? 1.0 : -1.0;
            island.collisionHull.push_back(island.center + ex * (sx * half.x) + ey * (sy * half.y) +
                                           ez * (sz * half.z));
        }
        for (const auto& t : kBoxTriangles) {
            // Wind each triangle outward, whatever the table's order.
            const Point& a = island.collisionHull[t[0]];
            const Vec3 n = cross(island.collisionHull[t[1]] - a, island.collisionHull[t[2]] - a);
            // A normal pointing away from the center keeps the order; otherwise the last two ids
            // swap. For {0, 2, 3}, on the -x side, the normal points to +x, so {0, 3, 2} is
            // stored.
            if (dot(n, a - island.center) >= 0.0)
                island.collisionTriangles.push_back({t[0], t[1], t[2]});
            else
                island.collisionTriangles.push_back({t[0], t[2], t[1]});
        }
        for (int s = 0; s < samplesPerIsland; ++s) {
            DriverSample sample;
            sample.vertexIds = {vertex(rng), vertex(rng), vertex(rng)};
            // Scaling b1 by what b0 leaves keeps all three weights non-negative with sum 1: draws
            // of 0.6 and 0.5 give 0.6, 0.2, 0.2.
            const double b0 = unit(rng), b1 = (1.0 - b0) * unit(rng);
            sample.barycentric = {b0, b1, 1.0 - b0 - b1};
            sample.restPoint = island.center + Vec3{coord(rng), coord(rng), coord(rng)} * 0.01;
            // The added 0.1 keeps every weight above zero.
            sample.weight = unit(rng) + 0.1;
            island.samples.push_back(sample);
        }
        // Eight target vertices per island, matching the 8-sided polygons below: vertices 8 to 15
        // belong to island 1.
        for (int v = 0; v < 8; ++v) bind.scaleIds.push_back(i);
        bind.islands.push_back(std::move(island));
    }
    // Links the islands in a chain. Four islands give spacing edges 0-1, 1-2, 2-3 and collision
    // edges 0-1, 2-3; fewer than two give none.
    for (int i = 0; i + 1 < islandCount; ++i) {
        const double d = bind.islands[i].center.distanceTo(bind.islands[i + 1].center);
        bind.spacingEdges.push_back({i, i + 1, d, d});
        if (i % 2 == 0) bind.collisionEdges.push_back({i, i + 1, d, d});
    }
    bind.vertexCount = static_cast<std::int32_t>(bind.scaleIds.size());
    std::vector<std::int32_t> counts(static_cast<std::size_t>(islandCount), 8);
    std::vector<std::int32_t> ids(bind.scaleIds.size());
    for (std::size_t v = 0; v < ids.size(); ++v) ids[v] = static_cast<std::int32_t>(v);
    bind.targetTopology = computeTopologySignature(bind.vertexCount, counts, ids);
    return bind;
}

}  // namespace vorlan::testing
