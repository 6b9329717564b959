// Convex hulls of an island's rest vertices: the 2D outline in footprint coordinates, and the
// closed 3D collision hull the solver collides with. Both are deterministic functions of the
// point set (not of the point order) so a rebind of the same mesh gives the same text.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/base/Math.h"

namespace vorlan {

// Sign of (b - a) × (c - a) in the xy plane, computed so that nearly collinear points are judged
// reliably: both difference vectors are scaled by powers of two to unit exponent (exact), and
// the 2x2 determinant is evaluated with fused multiply-adds that recover the rounding error of
// the product. 0 when either difference vector is zero.
double orientation2D(const Point& a, const Point& b, const Point& c);

// Monotone chain over the xy coordinates (z ignored): counter-clockwise, starting at the
// smallest (x, y), without collinear points, z = 0. Empty when fewer than three points remain
// after removing duplicates, or when all points lie on one line.
std::vector<Point> convexOutline(std::vector<Point> points);

struct CollisionHull {
    std::vector<Point> points;                           // w = 1
    std::vector<std::array<std::int32_t, 3>> triangles;  // outward, smallest index first
    bool built = false;                                  // false: both lists empty
};

// The island's closed convex collision hull, from its rest vertices in any order.
//   * No hull (empty lists): fewer than four distinct points, a non-finite coordinate, or all
//     points on one line or in one plane (a zero-thickness plate).
//   * Usually: an incremental hull whose points are a subset of the input, sorted by (x, y, z),
//     with triangles sorted by (first, second, third).
//   * When the incremental hull fails one of its own checks: the axis-aligned bounding box,
//     eight corners (corner k takes max x, y, z for set bits 0, 1, 2) and a fixed table of
//     twelve triangles.
// The result always passes isClosedConvexHull.
CollisionHull buildCollisionHull(const std::vector<Point>& points);

}  // namespace vorlan
