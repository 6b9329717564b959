// A bounding volume hierarchy over the body triangles: the core's accelerated closest-point
// query. It answers exactly what a plain scan of all triangles with the candidate test answers
// (DriverSampling.h): the closest triangle, the first in triangle order among equally close
// ones, with the same closest point and barycentric coordinates, because it evaluates the same
// closestPointOnTriangle and only prunes boxes that are provably farther.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/bind/DriverSampling.h"
#include "core/bind/DriverSurface.h"

namespace vorlan {

class BodyTriangleIndex {
public:
    // Keeps references to `surface` and `bodyPoints`; both must outlive the index. Triangles
    // with an invalid vertex id or a non-finite corner can never be chosen and are left out.
    BodyTriangleIndex(const DriverSurface& surface, const std::vector<Point>& bodyPoints);

    // Same result as considerTriangle over every triangle in ascending order; not found when
    // no triangle qualifies (an empty body, or only degenerate triangles). `hint`, a triangle
    // likely close to p (the previous sample's), is tested first so that far boxes are pruned
    // from the start; it changes the speed only, never the result. Any value is accepted.
    static constexpr std::size_t kNoHint = static_cast<std::size_t>(-1);
    NearestTriangle nearest(const Point& p, std::size_t hint = kNoHint) const;

    // The polygon of nearest(p)'s triangle.
    PolygonHit closestPolygon(const Point& p) const;

    // (triangle count, nodes of a subtree over that many): the build's memo.
    using NodeCounts = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

private:
    struct Node {
        double lo[3], hi[3];
        std::uint32_t first = 0;  // leaf: first entry in order_; inner: index of the left child
        std::uint32_t count = 0;  // leaf: number of triangles; inner: 0 (right child = left + 1)
    };
    // A triangle while the tree is built: its box (slack included) and index.
    struct BuildItem {
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        std::uint32_t triangle = 0;
    };
    // A node still to fill: its place, where its children go, and its items [begin, end).
    struct Pending {
        std::uint32_t self = 0, children = 0, begin = 0, end = 0;
    };
    void build(std::vector<BuildItem>& items);
    void buildSubtree(std::vector<BuildItem>& items, const NodeCounts& memo, const Pending& at);
    void splitNode(std::vector<BuildItem>& items, const NodeCounts& memo, const Pending& at,
                   Pending* children);

    const DriverSurface& surface_;
    const std::vector<Point>& points_;
    std::vector<std::uint32_t> order_;  // triangle indices, leaves' ranges
    std::vector<double> boxes_;         // per order_ slot: its triangle's lo xyz, hi xyz (slack included)
    std::vector<Node> nodes_;
    double slack_ = 0.0;
};

// The polygon whose outline (its vertices and the edges joining consecutive ones, the closing
// edge included) comes closest to p; the lower polygon wins ties. Vertex ids outside the body's
// points and non-finite points are left out. Not found when no polygon has a usable vertex.
PolygonHit closestPolygonOutline(const MeshSnapshot& body, const Point& p);

// The core's closestPolygonQuery: the polygon of index.nearest(p)'s triangle. A body without a
// usable triangle (polygons of fewer than three vertices, triangles without area) still has a
// surface made of its polygons' outlines, and a closest-point query on the mesh finds the
// polygon there (closestPolygonOutline); so the bind goes on to the step that names what is
// wrong with the body. Fails only for a body without a usable vertex. `index` and `body` (the
// snapshot the index was built from) must outlive the returned function.
ClosestPolygonQuery makeClosestPolygonQuery(const BodyTriangleIndex& index, const MeshSnapshot& body);

}  // namespace vorlan
