// Synthetic binds for the benchmarks: islands laid out on a grid over a flat body mesh, each
// with driver samples on the body's triangles, driven vertices just above it, and spacing
// edges to its six lattice neighbours. The moved body is a smooth, non-rigid bend.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/base/Math.h"
#include "core/record/BindData.h"

namespace vorlan::bench {

// Holds a bind with the body points that pose it. restBody and movedBody share one vertex
// numbering, which the samples' vertexIds index, and drivenPoints runs parallel to bind.scaleIds.
struct BenchScene {
    BindData bind;
    std::vector<Point> restBody;
    std::vector<Point> movedBody;
    std::vector<Point> drivenPoints;  // rest positions of the driven vertices, object space = world
};

// Body grid spacing: four body cells per island cell.
constexpr double kBodyCell = 0.5;

inline Point bend(const Point& p) {
    const double a = 0.15 * p.x, b = 0.11 * p.y;
    return {p.x + 0.2 * std::sin(b), p.y + 0.1 * std::sin(a),
            p.z + 0.8 * std::sin(a) * std::cos(b) + 0.05 * p.x};
}

// Fills a near-square lattice row by row, so island i sits at column i % side, row i / side, and
// the last rows may be partly empty. All random positions come from one generator in loop order,
// so changing either per-island count also shifts the later islands' points.
inline BenchScene makeGridScene(int islandCount, int samplesPerIsland, int verticesPerIsland,
                                unsigned seed = 1) {
    BenchScene scene;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> inCell(0.1, 0.9);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(islandCount))));
    // Ten islands give side 4 and 9 body vertices per row; the extra one closes the last cell,
    // keeping cx + 1 and cy + 1 in range.
    const int gridSide = static_cast<int>(side / kBodyCell) + 1;  // body vertices per row
    for (int y = 0; y < gridSide; ++y)
        for (int x = 0; x < gridSide; ++x) scene.restBody.emplace_back(x * kBodyCell, y * kBodyCell, 0.0);
    for (const Point& p : scene.restBody) scene.movedBody.push_back(bend(p));
    auto vertex = [&](int x, int y) { return static_cast<std::int32_t>(y * gridSide + x); };

    scene.bind.islands.resize(static_cast<std::size_t>(islandCount));
    for (int i = 0; i < islandCount; ++i) {
        const int ix = i % side, iy = i / side;
        BindIsland& island = scene.bind.islands[static_cast<std::size_t>(i)];
        for (int s = 0; s < samplesPerIsland; ++s) {
            const double px = ix + inCell(rng), py = iy + inCell(rng);
            const int cx = static_cast<int>(px / kBodyCell), cy = static_cast<int>(py / kBodyCell);
            const double u = px / kBodyCell - cx, v = py / kBodyCell - cy;
            DriverSample sample;
            // The cell's diagonal splits it into two triangles, and u + v tells which one holds
            // the sample. With u = 0.6 and v = 0.7 the far triangle is taken, with weights 0.3,
            // 0.4 and 0.3, which sum to 1.
            if (u + v <= 1.0) {
                sample.vertexIds = {{vertex(cx, cy), vertex(cx + 1, cy), vertex(cx, cy + 1)}};
                sample.barycentric = {{1.0 - u - v, u, v}};
            } else {
                sample.vertexIds = {{vertex(cx + 1, cy + 1), vertex(cx, cy + 1), vertex(cx + 1, cy)}};
                sample.barycentric = {{u + v - 1.0, 1.0 - u, 1.0 - v}};
            }
            Vec3 rest;
            for (int k = 0; k < 3; ++k)
                rest += scene.restBody[static_cast<std::size_t>(sample.vertexIds[k])].asVector() *
                        sample.barycentric[k];
            sample.restPoint = Point(rest);
            sample.weight = 1.0;
            island.samples.push_back(sample);
        }
        Vec3 sum;
        for (int v = 0; v < verticesPerIsland; ++v) {
            const Point p{ix + inCell(rng), iy + inCell(rng), 0.05};
            scene.drivenPoints.push_back(p);
            scene.bind.scaleIds.push_back(i);
            sum += p.asVector();
        }
        // An island without vertices has no mean, so its cell's middle stands in and the division
        // by zero is avoided.
        island.center =
            verticesPerIsland > 0 ? Point(sum / verticesPerIsland) : Point(ix + 0.5, iy + 0.5, 0.05);
        island.driverNormal = {0.0, 0.0, 1.0};
        island.driverNormalStability = 1.0;
        // Only the forward half of the six directions is listed; the opposite three are added from
        // the other island, so each pair gets one edge, with a < b.
        const int neighbours[3][2] = {{1, 0}, {0, 1}, {1, 1}};
        for (const auto& d : neighbours) {
            const int jx = ix + d[0], jy = iy + d[1], j = jy * side + jx;
            // The column test stops a row's last island from linking to the start of a later row:
            // with side 4, island 7 would otherwise pair with 8. The index test drops unfilled
            // cells.
            if (jx >= side || j >= islandCount) continue;
            NeighborEdge e;
            e.a = i;
            e.b = j;
            e.restDistance = std::hypot(d[0], d[1]);
            scene.bind.spacingEdges.push_back(e);
        }
    }
    scene.bind.vertexCount = static_cast<std::int32_t>(scene.bind.scaleIds.size());
    return scene;
}

}  // namespace vorlan::bench
