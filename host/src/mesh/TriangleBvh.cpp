#include "mesh/TriangleBvh.h"
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlanhost {

MPoint closestPointOnTriangle(const MPoint& p, const MPoint& a, const MPoint& b, const MPoint& c) {
    const MVector ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab * ap, d2 = ac * ap;
    if (d1 <= 0.0 && d2 <= 0.0) return a;
    const MVector bp = p - b;
    const double d3 = ab * bp, d4 = ac * bp;
    if (d3 >= 0.0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return a + ab * (d1 / (d1 - d3));
    const MVector cp = p - c;
    const double d5 = ab * cp, d6 = ac * cp;
    if (d6 >= 0.0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double denom = va + vb + vc;
    // A degenerate (zero-area) triangle that reaches here has denom 0: its edges were handled above
    // unless all corners coincide, where a is the answer.
    if (!(std::fabs(denom) > 0.0)) return a;
    const double v = vb / denom, w = vc / denom;
    return a + ab * v + ac * w;
}

TriangleBvh::TriangleBvh(std::vector<MPoint> corners) : corners_(std::move(corners)) {
    const int n = triangleCount();
    order_.resize(n);
    for (int i = 0; i < n; ++i) order_[i] = i;
    if (n > 0) {
        nodes_.reserve(2 * n / kLeafSize + 2);
        build(0, n);
    }
}

int TriangleBvh::build(int first, int count) {
    NodeRec node;
    Box box{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    Box centroids = box;
    for (int i = first; i < first + count; ++i) {
        const int t = order_[i];
        for (int k = 0; k < 3; ++k) {
            const MPoint& c = corners_[3 * t + k];
            for (int a = 0; a < 3; ++a) {
                box.lo[a] = std::min(box.lo[a], c[a]);
                box.hi[a] = std::max(box.hi[a], c[a]);
            }
        }
        for (int a = 0; a < 3; ++a) {
            const double m = (corners_[3 * t][a] + corners_[3 * t + 1][a] + corners_[3 * t + 2][a]) / 3.0;
            centroids.lo[a] = std::min(centroids.lo[a], m);
            centroids.hi[a] = std::max(centroids.hi[a], m);
        }
    }
    node.box = box;
    const int index = static_cast<int>(nodes_.size());
    nodes_.push_back(node);
    if (count <= kLeafSize) {
        nodes_[index].first = first;
        nodes_[index].count = count;
        return index;
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (centroids.hi[a] - centroids.lo[a] > centroids.hi[axis] - centroids.lo[axis]) axis = a;
    const int mid = first + count / 2;
    auto centroid = [&](int t) {
        return corners_[3 * t][axis] + corners_[3 * t + 1][axis] + corners_[3 * t + 2][axis];
    };
    std::nth_element(
        order_.begin() + first, order_.begin() + mid, order_.begin() + first + count,
        [&](int a, int b) { return centroid(a) < centroid(b) || (centroid(a) == centroid(b) && a < b); });
    const int left = build(first, mid - first);
    const int right = build(mid, first + count - mid);
    nodes_[index].left = left;
    nodes_[index].right = right;
    return index;
}

double TriangleBvh::boxDistanceSquared(const Box& b, const MPoint& p) {
    double d = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double v = p[a];
        const double e = v < b.lo[a] ? b.lo[a] - v : (v > b.hi[a] ? v - b.hi[a] : 0.0);
        d += e * e;
    }
    return d;
}

ClosestHit TriangleBvh::closest(const MPoint& p) const {
    ClosestHit best;
    best.distanceSquared = std::numeric_limits<double>::infinity();
    if (nodes_.empty()) return best;
    std::vector<int> stack;
    stack.push_back(0);
    while (!stack.empty()) {
        const NodeRec& node = nodes_[stack.back()];
        stack.pop_back();
        // Equal distance can still win a tie on triangle index, so prune only strictly farther boxes.
        if (boxDistanceSquared(node.box, p) > best.distanceSquared) continue;
        if (node.left < 0) {
            for (int i = node.first; i < node.first + node.count; ++i) {
                const int t = order_[i];
                const MPoint q =
                    closestPointOnTriangle(p, corners_[3 * t], corners_[3 * t + 1], corners_[3 * t + 2]);
                const double d = (q - p) * (q - p);
                if (d < best.distanceSquared || (d == best.distanceSquared && t < best.triangle)) {
                    best.point = q;
                    best.triangle = t;
                    best.distanceSquared = d;
                }
            }
            continue;
        }
        const double dl = boxDistanceSquared(nodes_[node.left].box, p);
        const double dr = boxDistanceSquared(nodes_[node.right].box, p);
        // Push the farther child first so the nearer one is searched first.
        if (dl <= dr) {
            stack.push_back(node.right);
            stack.push_back(node.left);
        } else {
            stack.push_back(node.left);
            stack.push_back(node.right);
        }
    }
    return best;
}

}  // namespace vorlanhost
