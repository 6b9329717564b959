#include "core/bind/PointTree.h"

#include <algorithm>
#include <limits>

namespace vorlan {

namespace {

constexpr std::uint32_t kLeafSize = 8;

void buildNode(const std::vector<Point>& points, PointTreeLayout layout, std::uint32_t self, PointTree& tree) {
    PointTreeNode& node = tree.nodes[self];
    for (int k = 0; k < 3; ++k) {
        node.lo[k] = std::numeric_limits<double>::max();
        node.hi[k] = -std::numeric_limits<double>::max();
    }
    for (std::uint32_t i = node.begin; i < node.end; ++i) {
        const Point& p = points[tree.order[i]];
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = std::min(node.lo[k], p[k]);
            node.hi[k] = std::max(node.hi[k], p[k]);
        }
    }
    const std::uint32_t begin = node.begin, end = node.end;
    if (end - begin <= kLeafSize) return;
    const std::uint32_t mid = begin + (end - begin) / 2;
    if (layout == PointTreeLayout::Spatial) {
        int axis = 0;
        for (int k = 1; k < 3; ++k) {
            if (node.hi[k] - node.lo[k] > node.hi[axis] - node.lo[axis]) axis = k;
        }
        std::nth_element(tree.order.begin() + begin, tree.order.begin() + mid, tree.order.begin() + end,
                         [&points, axis](std::uint32_t l, std::uint32_t r) {
                             return points[l][axis] < points[r][axis] || (points[l][axis] == points[r][axis] && l < r);
                         });
    }
    const std::uint32_t left = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes[self].left = left;  // `node` may dangle after the growth below
    tree.nodes.emplace_back();
    tree.nodes.emplace_back();
    tree.nodes[left].begin = begin;
    tree.nodes[left].end = mid;
    tree.nodes[left + 1].begin = mid;
    tree.nodes[left + 1].end = end;
    buildNode(points, layout, left, tree);
    buildNode(points, layout, left + 1, tree);
}

}  // namespace

PointTree buildPointTree(const std::vector<Point>& points, PointTreeLayout layout) {
    PointTree tree;
    tree.order.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) tree.order[i] = static_cast<std::uint32_t>(i);
    if (points.empty()) return tree;
    tree.nodes.reserve(4 * points.size() / kLeafSize + 2);
    tree.nodes.emplace_back();
    tree.nodes[0].begin = 0;
    tree.nodes[0].end = static_cast<std::uint32_t>(points.size());
    buildNode(points, layout, 0, tree);
    tree.points.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) tree.points[i] = points[tree.order[i]];
    return tree;
}

}  // namespace vorlan
