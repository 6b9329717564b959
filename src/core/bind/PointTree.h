// Bounding-box trees over a list of points (island centers), one tree per block of consecutive
// indices, in one of two layouts:
//   * in index order: every node covers a contiguous index range, so a depth-first walk meets
//     the points in ascending index order and can skip whole ranges that are too far. Fast when
//     the indices are spatially coherent (pieces numbered as they were modelled).
//   * spatial: median splits on the widest axis, for gathering all points within a ball
//     whatever their numbering.
// Boxes are exact bounds of their points, so a node's box distance never exceeds the distance
// of any of its points, in floating point too (rounding is monotone).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/base/Math.h"

namespace vorlan {

struct PointTreeNode {
    double lo[3], hi[3];
    std::uint32_t begin = 0, end = 0;  // range in PointTree::order
    std::uint32_t left = 0;            // children left and left + 1; 0 for a leaf
    std::uint32_t parent = 0;          // the node itself for a root
    bool leaf() const { return left == 0; }
};

struct PointTree {
    std::vector<std::uint32_t> order;  // point indices; identity for the index-order layout
    std::vector<Point> points;         // the points in `order`, so leaves read contiguous memory
    std::vector<PointTreeNode> nodes;
    std::vector<std::uint32_t> roots;  // one root node per block
};

enum class PointTreeLayout { IndexOrder, Spatial };

// One tree per block [blockStarts[b], blockStarts[b + 1]) of point indices; blockStarts rises
// strictly from 0 and ends with points.size(). A block's points keep their block: its tree's
// nodes cover only positions of `order` within the block's range.
PointTree buildPointForest(const std::vector<Point>& points, PointTreeLayout layout,
                           const std::vector<std::uint32_t>& blockStarts);

// Squared distance from p to the node's box (0 inside).
inline double boxDistanceSquared(const PointTreeNode& node, const Point& p) {
    const double v[3] = {p.x, p.y, p.z};
    double d = 0.0;
    for (int k = 0; k < 3; ++k) {
        // At most one of the two is positive.
        const double e = std::max(std::max(node.lo[k] - v[k], v[k] - node.hi[k]), 0.0);
        d += e * e;
    }
    return d;
}

// Spatial layout only: true when every point outside the node's subtree is at a squared
// distance of at least d2 from p, as the distance is computed ((p - q).lengthSquared()): p lies
// inside the open box with each face at least that far. No point of another subtree lies inside
// the open box (subtrees are split by planes and boxes are tight), and rounding is monotone.
inline bool holdsBall(const PointTreeNode& node, const Point& p, double d2) {
    const double v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        if (!(node.lo[k] < v[k] && v[k] < node.hi[k])) return false;
        const double below = v[k] - node.lo[k], above = node.hi[k] - v[k];
        if (!(below * below >= d2 && above * above >= d2)) return false;
    }
    return true;
}

}  // namespace vorlan
