// Convex hulls of island points.
//
// The 2D outline is Andrew's monotone chain. Its only hard part is the orientation test: the
// footprint coordinates of a plate's rim are often nearly collinear, and a naive cross product
// can flip sign there. orientation2D scales both difference vectors by powers of two (exact) and
// evaluates the determinant with two fused multiply-adds, the second recovering the rounding
// error of the product e2x·e1y, so the sign is right for all but pathological inputs.
//
// The 3D collision hull is the classic incremental (beneath-beyond) method: start from a
// well-spread tetrahedron, then add the points one at a time; the faces a new point sees are
// removed and the horizon around them is closed with a fan of new faces to the point. The
// problems and our answers:
//   * Scale. Islands range from millimetres to metres, so the points are mapped into a unit
//     box first and every tolerance is relative to the island's size.
//   * Determinism. The same point set must give the same hull in any input order: the points
//     are sorted by (x, y, z) and deduplicated, the tetrahedron is chosen by first-index-wins
//     extremes, points are added in sorted order, and the horizon is walked in ascending edge
//     key order (an ordered set), so new faces are created in a fixed order.
//   * Orientation. Every face is oriented away from one fixed interior point (the centroid of
//     the starting tetrahedron), which stays inside the growing hull.
//   * Robustness. Nearly coplanar configurations can still break the incremental structure.
//     We do not repair it: the result is checked (a horizon of fewer than three edges, a
//     degenerate new face, a point outside a finished face, or a failed closed-hull test) and
//     on any failure the island gets its axis-aligned bounding box, which is always valid.
//     Flat islands (zero-thickness plates) have no volume and get no hull at all.
#include "core/bind/ConvexHull.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/base/Tolerances.h"
#include "core/record/BindData.h"

namespace vorlan {

namespace {

bool lessXyz(const Point& a, const Point& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

// Exact rescaling by 2^-k, k the exponent of the larger absolute component.
void scaleToUnitExponent(double& x, double& y) {
    int exponent = 0;
    std::frexp(std::max(std::fabs(x), std::fabs(y)), &exponent);
    x = std::ldexp(x, -exponent);
    y = std::ldexp(y, -exponent);
}

// Corners are indices into the sorted, deduplicated points.
struct Face {
    std::size_t a, b, c;
    Vec3 normal;  // unit, outward
};

struct HorizonEdge {
    std::pair<std::size_t, std::size_t> key;  // (smaller, larger)
    std::size_t from, to;                     // as in the face that inserted it
};

class IncrementalHull {
public:
    IncrementalHull(const std::vector<Vec3>& scaled, const Vec3& interior)
        : t_(scaled), interior_(interior) {}

    bool addFace(std::size_t a, std::size_t b, std::size_t c) {
        Vec3 normal = cross(t_[b] - t_[a], t_[c] - t_[a]);
        const double length = normal.length();
        if (!(length > kFaceAreaEpsilon)) return false;
        normal = normal / length;
        if (dot(normal, interior_ - t_[a]) > 0.0) {
            normal = -normal;
            std::swap(b, c);
        }
        faces_.push_back({a, b, c, normal});
        return true;
    }

    // Adds point x; false when the hull breaks.
    bool addPoint(std::size_t x) {
        horizon_.clear();
        kept_.clear();
        bool seen = false;
        for (const Face& f : faces_) {
            if (dot(t_[x] - t_[f.a], f.normal) <= kPlaneEpsilon) {
                kept_.push_back(f);
                continue;
            }
            seen = true;
            toggle(f.a, f.b);
            toggle(f.b, f.c);
            toggle(f.c, f.a);
        }
        if (!seen) return true;
        if (horizon_.size() < 3) return false;
        std::sort(horizon_.begin(), horizon_.end(),
                  [](const HorizonEdge& l, const HorizonEdge& r) { return l.key < r.key; });
        faces_.swap(kept_);
        for (const HorizonEdge& e : horizon_) {
            if (!addFace(e.from, e.to, x)) return false;
        }
        return true;
    }

    bool containsAll() const {
        for (const Face& f : faces_) {
            for (const Vec3& p : t_) {
                if (dot(p - t_[f.a], f.normal) > kContainmentEpsilon) return false;
            }
        }
        return true;
    }

    const std::vector<Face>& faces() const { return faces_; }

private:
    // An edge shared by two faces that both see the point is interior to the removed region and
    // cancels out; what remains is the horizon. Horizons are small, so a flat list is fastest.
    void toggle(std::size_t from, std::size_t to) {
        const std::pair<std::size_t, std::size_t> key{std::min(from, to), std::max(from, to)};
        for (std::size_t i = 0; i < horizon_.size(); ++i) {
            if (horizon_[i].key == key) {
                horizon_[i] = horizon_.back();
                horizon_.pop_back();
                return;
            }
        }
        horizon_.push_back({key, from, to});
    }

    const std::vector<Vec3>& t_;
    Vec3 interior_;
    std::vector<Face> faces_, kept_;
    std::vector<HorizonEdge> horizon_;
};

// Corner k takes the maximum x, y, z for set bits 0, 1, 2; each pair of triangles is one box
// side, wound outward.
constexpr std::int32_t kBoxTriangles[12][3] = {
    {0, 2, 3}, {0, 3, 1},  // z = min
    {4, 5, 7}, {4, 7, 6},  // z = max
    {0, 4, 6}, {0, 6, 2},  // x = min
    {1, 3, 7}, {1, 7, 5},  // x = max
    {0, 1, 5}, {0, 5, 4},  // y = min
    {2, 6, 7}, {2, 7, 3},  // y = max
};

CollisionHull boxHull(const Point& lo, const Point& hi) {
    CollisionHull out;
    for (int k = 0; k < 8; ++k) {
        out.points.emplace_back((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
    }
    for (const auto& t : kBoxTriangles) out.triangles.push_back({t[0], t[1], t[2]});
    out.built = isClosedConvexHull(out.points, out.triangles);
    if (!out.built) out = CollisionHull{};
    return out;
}

}  // namespace

double orientation2D(const Point& a, const Point& b, const Point& c) {
    double e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    if (!(std::max(std::fabs(e1x), std::fabs(e1y)) > 0.0) ||
        !(std::max(std::fabs(e2x), std::fabs(e2y)) > 0.0)) {
        return 0.0;
    }
    scaleToUnitExponent(e1x, e1y);
    scaleToUnitExponent(e2x, e2y);
    const double product = e2x * e1y;
    return std::fma(e1x, e2y, -product) + std::fma(-e1y, e2x, product);
}

std::vector<Point> convexOutline(std::vector<Point> points) {
    std::sort(points.begin(), points.end(),
              [](const Point& l, const Point& r) { return l.x < r.x || (l.x == r.x && l.y < r.y); });
    std::vector<Point> unique;
    unique.reserve(points.size());
    for (const Point& p : points) {
        if (unique.empty() || p.x != unique.back().x || p.y != unique.back().y) {
            unique.emplace_back(p.x, p.y, 0.0);
        }
    }
    if (unique.size() < 3) return {};

    std::vector<Point> chain;
    chain.reserve(unique.size() + 1);
    for (const Point& p : unique) {
        while (chain.size() >= 2 && orientation2D(chain[chain.size() - 2], chain.back(), p) <= 0.0)
            chain.pop_back();
        chain.push_back(p);
    }
    const std::size_t lowerLength = chain.size();
    for (std::size_t i = unique.size() - 1; i-- > 0;) {
        while (chain.size() > lowerLength &&
               orientation2D(chain[chain.size() - 2], chain.back(), unique[i]) <= 0.0) {
            chain.pop_back();
        }
        chain.push_back(unique[i]);
    }
    chain.pop_back();  // repeats the first point
    if (chain.size() < 3) return {};
    return chain;
}

CollisionHull buildCollisionHull(const std::vector<Point>& input) {
    if (input.size() < 4) return {};
    for (const Point& p : input) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return {};
    }
    std::vector<Point> unique(input);
    std::sort(unique.begin(), unique.end(), lessXyz);
    unique.erase(
        std::unique(unique.begin(), unique.end(),
                    [](const Point& l, const Point& r) { return l.x == r.x && l.y == r.y && l.z == r.z; }),
        unique.end());
    for (Point& p : unique) p.w = 1.0;
    if (unique.size() < 4) return {};

    Point lo = unique[0], hi = unique[0];
    for (const Point& p : unique) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vec3 extent = hi - lo;
    const Point boxCenter = lo + extent * 0.5;
    const double size = std::max({extent.x, extent.y, extent.z});
    if (!(size > 0.0) || !std::isfinite(size)) return {};
    std::vector<Vec3> t(unique.size());
    for (std::size_t i = 0; i < unique.size(); ++i) t[i] = (unique[i] - boxCenter) / size;

    const std::size_t count = t.size();
    std::size_t e = 0;
    double best = -1.0;
    for (std::size_t i = 1; i < count; ++i) {
        const double d = (t[i] - t[0]).lengthSquared();
        if (d > best) best = d, e = i;
    }
    if (best <= kLineEpsilon) return {};
    const Vec3 u = (t[e] - t[0]) / std::sqrt(best);
    std::size_t j = 0;
    best = -1.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = cross(t[i] - t[0], u).lengthSquared();
        if (d > best) best = d, j = i;
    }
    if (best <= kLineEpsilon) return {};
    const Vec3 n = cross(t[e] - t[0], t[j] - t[0]).normalized();
    std::size_t q = 0;
    best = -1.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = std::fabs(dot(n, t[i] - t[0]));
        if (d > best) best = d, q = i;
    }
    if (best <= kPlaneEpsilon) return {};

    const Vec3 interior = (t[0] + t[e] + t[j] + t[q]) * 0.25;
    IncrementalHull hull(t, interior);
    bool ok =
        hull.addFace(0, e, j) && hull.addFace(0, q, e) && hull.addFace(0, j, q) && hull.addFace(e, q, j);
    for (std::size_t x = 0; ok && x < count; ++x) {
        if (x == 0 || x == e || x == j || x == q) continue;
        ok = hull.addPoint(x);
    }
    ok = ok && hull.containsAll();
    if (!ok) return boxHull(lo, hi);

    CollisionHull out;
    // The output's triangles hold int32 ids, as the bind record does. The hull's points are a
    // subset of one island's vertices, and the bind builder refuses meshes with more points than
    // int32 ids reach, so the narrowing below keeps every value.
    std::vector<std::int32_t> outputIndex(unique.size(), -1);
    for (const Face& f : hull.faces()) outputIndex[f.a] = outputIndex[f.b] = outputIndex[f.c] = 0;
    for (std::size_t i = 0; i < unique.size(); ++i) {
        if (outputIndex[i] < 0) continue;
        outputIndex[i] = static_cast<std::int32_t>(out.points.size());
        out.points.push_back(unique[i]);
    }
    out.triangles.reserve(hull.faces().size());
    for (const Face& f : hull.faces()) {
        std::array<std::int32_t, 3> tri{outputIndex[f.a], outputIndex[f.b], outputIndex[f.c]};
        // Rotate, keeping the cyclic order (and so the orientation), until the smallest is first.
        const auto smallest = std::min_element(tri.begin(), tri.end());
        std::rotate(tri.begin(), smallest, tri.end());
        out.triangles.push_back(tri);
    }
    std::sort(out.triangles.begin(), out.triangles.end());
    if (!isClosedConvexHull(out.points, out.triangles)) return boxHull(lo, hi);
    out.built = true;
    return out;
}

}  // namespace vorlan
