// A world-space copy of one mesh, filled by the plug-in from the host or by the command-line tool
// from a file, and read by the core's bind builder. Flat lists, in the host's own layout, so that
// a host mesh converts with two bulk reads and the topology signature reads them as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/Math.h"

namespace vorlan {

struct MeshSnapshot {
    std::vector<Point> points;  // world space, w = 1
    // Polygons in the host's polygon order: polygon p has polygonVertexCounts[p] vertex ids, taken
    // in turn from polygonVertexIds.
    std::vector<std::int32_t> polygonVertexCounts;
    std::vector<std::int32_t> polygonVertexIds;
    // Optional triangulation, as the host gives it: one triangle count per polygon, and three
    // vertex ids per triangle, polygons in order. Empty when the source has none; consumers then
    // triangulate each polygon as a fan from its first vertex, which is the host's result for
    // convex planar polygons only, so the plug-in always passes the host's triangulation.
    std::vector<std::int32_t> triangleCounts;
    std::vector<std::int32_t> triangleVertexIds;
};

}  // namespace vorlan
