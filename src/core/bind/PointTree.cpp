/*
 * Builds the box trees by halving ranges of positions in `order` until few enough points remain. A
 * root is made for each block and split depth first; in the spatial layout each split reorders
 * only its own part of `order`, so blocks never mix. The points are copied into `order`'s sequence
 * last, once no split can move an index any more.
 */
#include "core/bind/PointTree.h"

#include <algorithm>
#include <limits>

namespace vorlan {

namespace {

// A range of 8 points stays a leaf; 9 are split into 4 and 5.
constexpr std::uint32_t kLeafSize = 8;

// The caller must have set begin, end and parent of `self`; this fills in the box and, for a
// longer range, appends and builds both subtrees.
void buildNode(const std::vector<Point>& points, PointTreeLayout layout, std::uint32_t self,
               PointTree& tree) {
    PointTreeNode& node = tree.nodes[self];
    for (int k = 0; k < 3; ++k) {
        // Starts inverted, so the first point sets both bounds.
        node.lo[k] = std::numeric_limits<double>::max();
        node.hi[k] = -std::numeric_limits<double>::max();
    }
    for (std::uint32_t i = node.begin; i < node.end; ++i) {
        const Point& p = points[tree.order[i]];
        const double v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = std::min(node.lo[k], v[k]);
            node.hi[k] = std::max(node.hi[k], v[k]);
        }
    }
    const std::uint32_t begin = node.begin, end = node.end;
    if (end - begin <= kLeafSize) return;
    const std::uint32_t mid = begin + (end - begin) / 2;
    if (layout == PointTreeLayout::Spatial) {
        int axis = 0;
        // The strict comparison keeps the lower axis when extents are equal.
        for (int k = 1; k < 3; ++k) {
            if (node.hi[k] - node.lo[k] > node.hi[axis] - node.lo[axis]) axis = k;
        }
        // Median by the axis coordinate, ties by index, so the layout does not depend on how
        // nth_element orders equal keys.
        const auto first = tree.order.begin() + begin, nth = tree.order.begin() + mid,
                   last = tree.order.begin() + end;
        const auto byAxis = [&points, first, nth, last](auto coordinate) {
            std::nth_element(first, nth, last, [&points, coordinate](std::uint32_t l, std::uint32_t r) {
                const double a = coordinate(points[l]), b = coordinate(points[r]);
                return a < b || (a == b && l < r);
            });
        };
        if (axis == 0) byAxis([](const Point& p) { return p.x; });
        if (axis == 1) byAxis([](const Point& p) { return p.y; });
        if (axis == 2) byAxis([](const Point& p) { return p.z; });
    }
    const std::uint32_t left = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes[self].left = left;  // `node` may dangle after the growth below
    // Both children are appended before either subtree is built, which keeps the right one at left
    // + 1. Index 0 is always a root, so a child's index is never the 0 that marks a leaf.
    tree.nodes.emplace_back();
    tree.nodes.emplace_back();
    tree.nodes[left].begin = begin;
    tree.nodes[left].end = mid;
    tree.nodes[left + 1].begin = mid;
    tree.nodes[left + 1].end = end;
    tree.nodes[left].parent = tree.nodes[left + 1].parent = self;
    buildNode(points, layout, left, tree);
    buildNode(points, layout, left + 1, tree);
}

}  // namespace

PointTree buildPointForest(const std::vector<Point>& points, PointTreeLayout layout,
                           const std::vector<std::uint32_t>& blockStarts) {
    PointTree tree;
    tree.order.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) tree.order[i] = static_cast<std::uint32_t>(i);
    // Halves of a split hold at least 4 points, so n points give at most about n/2 nodes; the
    // second term covers blocks too small to split.
    tree.nodes.reserve(4 * points.size() / kLeafSize + 2 * blockStarts.size());
    for (std::size_t b = 0; b + 1 < blockStarts.size(); ++b) {
        const std::uint32_t root = static_cast<std::uint32_t>(tree.nodes.size());
        tree.roots.push_back(root);
        tree.nodes.emplace_back();
        tree.nodes[root].begin = blockStarts[b];
        tree.nodes[root].end = blockStarts[b + 1];
        tree.nodes[root].parent = root;
        buildNode(points, layout, root, tree);
    }
    tree.points.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) tree.points[i] = points[tree.order[i]];
    return tree;
}

}  // namespace vorlan
