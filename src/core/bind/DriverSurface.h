// The body mesh as the bind sees it: its triangles in the host's triangulation order, each
// polygon's range of triangles, and which polygons share an edge. Built once per bind and read
// by driver sampling (the triangles searched for each sample) and by the neighbour search (the
// driver patch of an island).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bind/MeshSnapshot.h"

namespace vorlan {

struct DriverTriangle {
    std::array<std::int32_t, 3> vertexIds{{0, 0, 0}};  // body vertex ids, not checked here
    std::int32_t polygon = 0;
    std::int32_t indexInPolygon = 0;
};

struct DriverSurface {
    std::vector<DriverTriangle> triangles;  // polygon 0's triangles first
    // Per polygon: index of its first triangle and its triangle count.
    std::vector<std::uint64_t> polygonFirstTriangle;
    std::vector<std::uint64_t> polygonTriangleCount;
    // Per polygon: the other polygons sharing at least one edge with it, ascending. Polygons that
    // share only a vertex are not neighbours; an edge shared by three or more polygons makes all
    // of them mutual neighbours.
    std::vector<std::vector<std::int32_t>> polygonNeighbors;

    std::size_t polygonCount() const { return polygonFirstTriangle.size(); }
    // Triangle index range of polygon p, clamped to the triangle list.
    std::size_t trianglesBegin(std::size_t p) const { return polygonFirstTriangle[p]; }
    std::size_t trianglesEnd(std::size_t p) const;
};

// Polygons within a number of edge-sharing steps (rings) of an anchor polygon, found breadth
// first with neighbours in ascending order. Reusable across anchors: growing a new region clears
// only the marks of the previous one, so a region costs its own size, not the body's.
struct PolygonRegion {
    std::vector<std::int32_t> depth;     // per body polygon: rings from the anchor, -1 outside
    std::vector<std::int32_t> polygons;  // the region in breadth-first order, anchor first
    bool contains(std::int32_t p) const {
        return p >= 0 && static_cast<std::size_t>(p) < depth.size() &&
               depth[static_cast<std::size_t>(p)] >= 0;
    }
};

// Replaces `region` with the polygons within `rings` steps of `anchor`; an anchor outside
// [0, polygon count) gives an empty region.
void growPolygonRegion(const DriverSurface& surface, std::int32_t anchor, std::int32_t rings,
                       PolygonRegion& region);

// From the body's triangulation (or, without one, a fan from each polygon's first vertex). A
// polygon whose triangles run past the end of the triangulation's id list keeps the complete
// ones. `starts` is polygonStarts(body).
DriverSurface buildDriverSurface(const MeshSnapshot& body, const std::vector<std::size_t>& starts);

}  // namespace vorlan
