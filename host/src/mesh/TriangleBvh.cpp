#include "mesh/TriangleBvh.h"
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlanhost {

namespace {

// Relative margin of the pruning test, for rounding in the squared distances.
constexpr double kPruneMargin = 1e-12;
// Boxes grow by this fraction of their coordinates' magnitude.
constexpr double kBoxSlack = 1e-9;

// Ericson's test on the raw corners; kept for triangles without area, which the scaled test
// below does not take.
MPoint closestPointOnDegenerateTriangle(const MPoint& p, const MPoint& a, const MPoint& b, const MPoint& c) {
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
    // All corners coincide: a is the answer.
    return a;
}

struct Vec {
    double x, y, z;
};
Vec sub(const MPoint& a, const MPoint& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec div(const Vec& v, double s) {
    return {v.x / s, v.y / s, v.z / s};
}
double dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
MPoint along(const MPoint& a, const Vec& v, double t) {
    return MPoint(a.x + v.x * t, a.y + v.y * t, a.z + v.z * t);
}

}  // namespace

MPoint closestPointOnTriangle(const MPoint& p, const MPoint& a, const MPoint& b, const MPoint& c) {
    // Voronoi regions of vertices, then edges, then the face, on the edge vectors divided by the
    // longer of ab and ac, so that the tests do not depend on the mesh's scale. The arithmetic is
    // the same, step for step, as the bind builder's own closest point on a triangle: equally
    // close triangles of one surface then compare equal here as there, and a closest-point query
    // settles their tie as the builder does.
    const Vec ab = sub(b, a), ac = sub(c, a);
    const double s = std::max(std::sqrt(dot(ab, ab)), std::sqrt(dot(ac, ac)));
    if (!(s > 0.0) || !std::isfinite(s)) return closestPointOnDegenerateTriangle(p, a, b, c);
    const Vec abs = div(ab, s), acs = div(ac, s);
    const Vec n{abs.y * acs.z - abs.z * acs.y, abs.z * acs.x - abs.x * acs.z, abs.x * acs.y - abs.y * acs.x};
    if (!(dot(n, n) > std::numeric_limits<double>::min()))
        return closestPointOnDegenerateTriangle(p, a, b, c);
    const Vec ap = div(sub(p, a), s);
    const double d1 = dot(abs, ap), d2 = dot(acs, ap);
    if (d1 <= 0.0 && d2 <= 0.0) return a;
    const Vec bp = div(sub(p, b), s);
    const double d3 = dot(abs, bp), d4 = dot(acs, bp);
    if (d3 >= 0.0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return along(a, ab, d1 / (d1 - d3));
    const Vec cp = div(sub(p, c), s);
    const double d5 = dot(abs, cp), d6 = dot(acs, cp);
    if (d6 >= 0.0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return along(a, ac, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0)
        return along(b, sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double sum = va + vb + vc;
    if (!(sum > 0.0)) return closestPointOnDegenerateTriangle(p, a, b, c);
    const double v = vb / sum, w = vc / sum;
    const MPoint q = along(a, ab, v);
    return MPoint(q.x + ac.x * w, q.y + ac.y * w, q.z + ac.z * w);
}

TriangleBvh::TriangleBvh(std::vector<MPoint> corners) : corners_(std::move(corners)) {
    const int n = triangleCount();
    order_.resize(n);
    for (int i = 0; i < n; ++i) order_[i] = i;
    // Each triangle's own box, grown like the nodes' boxes: a leaf skips triangles whose box is
    // farther than the best so far.
    triangleBoxes_.resize(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) {
        Box& b = triangleBoxes_[static_cast<size_t>(t)];
        for (int a = 0; a < 3; ++a) {
            b.lo[a] = std::min({corners_[3 * t][a], corners_[3 * t + 1][a], corners_[3 * t + 2][a]});
            b.hi[a] = std::max({corners_[3 * t][a], corners_[3 * t + 1][a], corners_[3 * t + 2][a]});
            const double slack = kBoxSlack * (std::max(std::fabs(b.lo[a]), std::fabs(b.hi[a])) + 1.0);
            b.lo[a] -= slack;
            b.hi[a] += slack;
        }
    }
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
    // A computed closest point can sit a few ulps outside its triangle's exact box: grow the
    // box so that pruning never drops a triangle whose computed distance would tie or win.
    for (int a = 0; a < 3; ++a) {
        const double slack = kBoxSlack * (std::max(std::fabs(box.lo[a]), std::fabs(box.hi[a])) + 1.0);
        box.lo[a] -= slack;
        box.hi[a] += slack;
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
    const auto consider = [&](int t) {
        const MPoint q = closestPointOnTriangle(p, corners_[3 * t], corners_[3 * t + 1], corners_[3 * t + 2]);
        const double d = dot(sub(p, q), sub(p, q));
        if (d < best.distanceSquared || (d == best.distanceSquared && t < best.triangle)) {
            best.point = q;
            best.triangle = t;
            best.distanceSquared = d;
        }
    };
    // The last answer first: queries come in runs of nearby points, and a close first candidate
    // prunes most boxes. The winner does not depend on the order candidates are met in.
    if (lastTriangle_ >= 0) consider(lastTriangle_);
    // Median splits keep the depth near log2 of the leaf count; two entries per level suffice.
    int stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const NodeRec& node = nodes_[stack[--top]];
        // Equal distance can still win a tie on triangle index, so prune only boxes clearly
        // farther (the boxes are grown by a slack and the test has a margin, for rounding).
        if (boxDistanceSquared(node.box, p) > best.distanceSquared * (1.0 + kPruneMargin)) continue;
        if (node.left < 0) {
            for (int i = node.first; i < node.first + node.count; ++i) {
                const int t = order_[i];
                if (boxDistanceSquared(triangleBoxes_[static_cast<size_t>(t)], p) >
                    best.distanceSquared * (1.0 + kPruneMargin))
                    continue;
                consider(t);
            }
            continue;
        }
        const double dl = boxDistanceSquared(nodes_[node.left].box, p);
        const double dr = boxDistanceSquared(nodes_[node.right].box, p);
        // Push the farther child first so the nearer one is searched first.
        if (dl <= dr) {
            stack[top++] = node.right;
            stack[top++] = node.left;
        } else {
            stack[top++] = node.left;
            stack[top++] = node.right;
        }
    }
    lastTriangle_ = best.triangle;
    return best;
}

}  // namespace vorlanhost
