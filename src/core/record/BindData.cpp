/*
 * Implements the bind record's moves and the geometry a parsed record depends on: footprint
 * capsules and the collision hull test. For each neighbour edge the text parser turns two islands
 * into core segments and passes their ends to the distance function, which yields the edge's rest
 * axis distance. The hull test runs once per island while parsing: cheap count checks first, then
 * normalisation, a geometric test of each triangle, and finally checks on sorted copies of
 * triangles and edges. The functions keep no state between calls except buffers the caller chooses
 * to pass in.
 */
#include "core/record/BindData.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/base/Tolerances.h"

namespace vorlan {

BindData::BindData(BindData&& o) noexcept
    : vertexCount(std::exchange(o.vertexCount, 0)),
      targetTopology(std::exchange(o.targetTopology, {})),
      driverTopology(std::exchange(o.driverTopology, {})),
      scaleIds(std::exchange(o.scaleIds, {})),
      islands(std::exchange(o.islands, {})),
      spacingEdges(std::exchange(o.spacingEdges, {})),
      collisionEdges(std::exchange(o.collisionEdges, {})),
      contactCache(std::exchange(o.contactCache, {})) {}

// reset() assigns a temporary through this operator, so the old lists are released as each field
// is replaced. A new field has to be added here and in the move constructor, or it will not travel
// with a move.
BindData& BindData::operator=(BindData&& o) noexcept {
    if (this != &o) {
        vertexCount = std::exchange(o.vertexCount, 0);
        targetTopology = std::exchange(o.targetTopology, {});
        driverTopology = std::exchange(o.driverTopology, {});
        scaleIds = std::exchange(o.scaleIds, {});
        islands = std::exchange(o.islands, {});
        spacingEdges = std::exchange(o.spacingEdges, {});
        collisionEdges = std::exchange(o.collisionEdges, {});
        contactCache = std::exchange(o.contactCache, {});
    }
    return *this;
}

Segment footprintSegment(const BindIsland& island) {
    Vec3 d{1.0, 0.0, 0.0};
    if (island.footprintAxis.length() >= kDirectionEpsilon) d = island.footprintAxis.normalized();
    // A zero half length gives two equal ends, which segmentDistance treats as a point. Axis (0,
    // 2, 0), center at the origin and half length 3 give (0, -3, 0) and (0, 3, 0).
    const Vec3 half = d * island.footprintHalfLength;
    return {island.footprintCenter - half, island.footprintCenter + half};
}

double segmentDistance(const Point& p1, const Point& q1, const Point& p2, const Point& q2) {
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
    if (a <= kSegmentEpsilon && e <= kSegmentEpsilon) return (p1 - p2).length();
    double s = 0.0, t = 0.0;
    if (a <= kSegmentEpsilon) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = dot(d1, r);
        if (e <= kSegmentEpsilon) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = dot(d1, d2);
            // This is the squared length of d1 × d2, so it vanishes for parallel directions.
            const double denom = a * e - b * b;
            // Parallel segments have no unique closest pair; s = 0 picks one.
            s = std::fabs(denom) > kSegmentEpsilon ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            // tn is t still multiplied by e, so it is compared with 0 and e before dividing. If t
            // has to be clamped, s is solved again for that end of the second segment. With p1
            // (0,0,0), q1 (4,0,0), p2 (1,3,0), q2 (1,1,0), tn is 6 and e is 4, so t becomes 1, s
            // is 0.25 and the distance is 1.
            const double tn = b * s + f;
            if (tn < 0.0) {
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (tn > e) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            } else {
                t = tn / e;
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).length();
}

bool isClosedConvexHull(ArrayView<Point> points, ArrayView<std::array<std::int32_t, 3>> triangles) {
    HullCheckScratch scratch;
    return isClosedConvexHull(points, triangles, scratch);
}

bool isClosedConvexHull(ArrayView<Point> points, ArrayView<std::array<std::int32_t, 3>> triangles,
                        HullCheckScratch& scratch) {
    const std::size_t v = points.size(), f = triangles.size();
    if (v == 0 && f == 0) return true;
    // A closed triangulated surface without holes has 2v - 4 faces: 4 for a tetrahedron, 12 for a
    // cube's 8 corners. Testing v < 4 first keeps the unsigned subtraction from wrapping.
    if (v < 4 || f != 2 * v - 4) return false;

    Vec3 lo{points[0].x, points[0].y, points[0].z}, hi = lo;
    for (const Point& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        for (std::size_t k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    const Vec3 extent = hi - lo;
    const double h = std::max({extent.x, extent.y, extent.z});
    // Finite points can still lie so far apart that the extent overflows; coincident points give
    // zero and cannot be scaled.
    if (!std::isfinite(h) || !(h > 0.0)) return false;
    const Vec3 mid = (lo + hi) * 0.5;

    std::vector<Vec3>& q = scratch.normalised;
    q.resize(v);
    Vec3 centroid;
    for (std::size_t i = 0; i < v; ++i) {
        // Coordinates end up within about -0.5 to 0.5, which makes the fixed tolerances below
        // relative to the hull's size.
        q[i] = (points[i].asVector() - mid) / h;
        centroid += q[i];
    }
    centroid = centroid / static_cast<double>(v);

    // Every check yields a plain false, so their order does not matter: the per-triangle
    // geometry runs first, and the duplicate and edge bookkeeping is checked after sorting flat
    // arrays (no node-based containers; the parser runs this once per island).
    std::vector<char>& used = scratch.used;
    std::vector<std::array<std::int32_t, 3>>& sortedTriangles = scratch.sortedTriangles;
    std::vector<std::uint64_t>& edges = scratch.edgeKeys;
    used.assign(v, 0);
    sortedTriangles.clear();
    edges.clear();
    double volume = 0.0;

    for (const auto& tri : triangles) {
        for (std::int32_t idx : tri)
            if (idx < 0 || static_cast<std::size_t>(idx) >= v) return false;
        const std::size_t i = static_cast<std::size_t>(tri[0]), j = static_cast<std::size_t>(tri[1]),
                          k = static_cast<std::size_t>(tri[2]);
        if (i == j || j == k || i == k) return false;
        std::array<std::int32_t, 3> sorted = tri;
        std::sort(sorted.begin(), sorted.end());
        sortedTriangles.push_back(sorted);

        Vec3 n = cross(q[j] - q[i], q[k] - q[i]);
        const double len = n.length();
        // The negated comparison also rejects NaN.
        if (!std::isfinite(len) || !(len > kHullAreaEpsilon)) return false;
        n = n / len;
        if (dot(centroid - q[i], n) > kHullOrientationEpsilon) return false;
        // Convexity means no point lies in front of any face plane, so the cost is triangles times
        // points.
        for (const Vec3& p : q)
            if (dot(p - q[i], n) > kHullConvexityEpsilon) return false;
        // Each term is six times a signed tetrahedron volume, and the sum is compared without
        // dividing.
        volume += dot(q[i] - centroid, cross(q[j] - centroid, q[k] - centroid));

        const std::size_t ring[3] = {i, j, k};
        for (std::size_t e = 0; e < 3; ++e) {
            const std::size_t start = ring[e], end = ring[(e + 1) % 3];
            used[start] = 1;
            // Undirected edge in the high bits, direction in the lowest bit.
            const auto smaller = static_cast<std::uint64_t>(std::min(start, end));
            const auto larger = static_cast<std::uint64_t>(std::max(start, end));
            // Indices stay below 2^31, so the fields cannot overlap. Edge 2 to 5 gives an even
            // key, and 5 to 2 gives that key plus one.
            edges.push_back((smaller << 33) | (larger << 1) | (start < end ? 0u : 1u));
        }
    }
    if (!(volume > kHullAreaEpsilon)) return false;
    // A point that no triangle uses fails the hull.
    if (std::find(used.begin(), used.end(), 0) != used.end()) return false;

    // The same triangle in any winding appears twice.
    std::sort(sortedTriangles.begin(), sortedTriangles.end());
    if (std::adjacent_find(sortedTriangles.begin(), sortedTriangles.end()) != sortedTriangles.end())
        return false;

    // Closed and consistently oriented: every undirected edge is used exactly twice, once in each
    // direction. Sorted, the keys must then come in pairs (edge, forward) (edge, backward).
    std::sort(edges.begin(), edges.end());
    for (std::size_t e = 0; e < edges.size(); e += 2) {
        // Keys 20, 21 pass; 20, 20 means two triangles run along the edge the same way, and 20, 24
        // means an open edge.
        if ((edges[e] & 1u) != 0 || e + 1 == edges.size() || edges[e + 1] != edges[e] + 1) return false;
        if (e + 2 < edges.size() && (edges[e + 2] >> 1) == (edges[e] >> 1)) return false;
    }
    return true;
}

}  // namespace vorlan
