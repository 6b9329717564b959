/*
 * Checks and stores polygon faces, and derives triangles and closest-point hierarchies from them
 * on demand. The derived data sits in mutable caches: the const getters fill them on first use,
 * and pointsChanged or topologyChanged drops them. Code that writes the public vectors directly
 * has to call one of these two afterwards, or the getters go on answering for the old shape. bvh
 * builds on the triangulation, which in turn calls triangulatePolygon once per polygon.
 */
#include "mesh/MeshGeometry.h"
#include <maya/MVector.h>

#include <cmath>

namespace vorlanhost {

namespace {
// Twice-areas at or below this (relative to the polygon's squared extent) are not ears: they
// would make slivers; such vertices are clipped last.
constexpr double kEarAreaRelative = 1e-14;
}  // namespace

// The caches are left out: the copy starts without them and builds its own at the first query.
MeshGeometry::MeshGeometry(const MeshGeometry& o)
    : points(o.points),
      counts(o.counts),
      connects(o.connects),
      offsets(o.offsets),
      uvSets(o.uvSets),
      currentUVSet(o.currentUVSet) {}

MeshGeometry& MeshGeometry::operator=(const MeshGeometry& o) {
    if (this == &o) return *this;
    points = o.points;
    counts = o.counts;
    connects = o.connects;
    offsets = o.offsets;
    uvSets = o.uvSets;
    currentUVSet = o.currentUVSet;
    // The caches still describe the faces this mesh had before the assignment.
    topologyChanged();
    return *this;
}

bool MeshGeometry::setTopology(const std::vector<MPoint>& pts, const std::vector<int>& polygonCounts,
                               const std::vector<int>& polygonConnects, std::string* error) {
    // Every check runs before the first write, which is how a failed call leaves the mesh as it
    // was.
    size_t total = 0;
    for (size_t p = 0; p < polygonCounts.size(); ++p) {
        if (polygonCounts[p] < 3) {
            if (error) *error = "polygon " + std::to_string(p) + " has fewer than 3 vertices";
            return false;
        }
        total += static_cast<size_t>(polygonCounts[p]);
    }
    if (total != polygonConnects.size()) {
        if (error)
            *error = "polygon counts sum to " + std::to_string(total) + " but " +
                     std::to_string(polygonConnects.size()) + " vertex ids were given";
        return false;
    }
    for (int id : polygonConnects)
        if (id < 0 || static_cast<size_t>(id) >= pts.size()) {
            if (error) *error = "vertex id " + std::to_string(id) + " is out of range";
            return false;
        }
    points = pts;
    counts = polygonCounts;
    connects = polygonConnects;
    // Running sum with one extra entry: counts 4, 3, 4 give offsets 0, 4, 7, 11, and the last
    // equals connects.size().
    offsets.assign(counts.size() + 1, 0);
    for (size_t p = 0; p < counts.size(); ++p) offsets[p + 1] = offsets[p] + counts[p];
    // UV ids are assigned per face vertex, so they mean nothing for the new faces. Set names and
    // coordinates stay.
    for (UVSet& s : uvSets) s.uvCounts.clear(), s.uvIds.clear();
    topologyChanged();
    return true;
}

void MeshGeometry::pointsChanged() const {
    // Ear choice depends on positions, so the triangulation goes too.
    triangulated_ = false;
    // This destroys the hierarchies, so a reference obtained from bvh() must not be held across an
    // edit.
    objectBvh_.reset();
    worldBvh_.reset();
}
void MeshGeometry::topologyChanged() const {
    pointsChanged();
}

const std::vector<int>& MeshGeometry::triangleCounts() const {
    triangulate();
    return triCounts_;
}
const std::vector<int>& MeshGeometry::triangleVertices() const {
    triangulate();
    return triVerts_;
}

const std::vector<int>& MeshGeometry::triangleOwners() const {
    triangulate();
    return triOwners_;
}

void MeshGeometry::triangulate() const {
    if (triangulated_) return;
    triCounts_.assign(counts.size(), 0);
    triVerts_.clear();
    triOwners_.clear();
    for (size_t p = 0; p < counts.size(); ++p) {
        // The call appends to triVerts_, so triangles lie in polygon order and triOwners_ gets one
        // entry per three ids. MeshReduce relies on that order.
        triCounts_[p] = triangulatePolygon(points, connects.data() + offsets[p], counts[p], triVerts_);
        triOwners_.insert(triOwners_.end(), static_cast<size_t>(triCounts_[p]), static_cast<int>(p));
    }
    triangulated_ = true;
}

// Keeps one object-space hierarchy and one for the last other matrix. Asking for a different
// matrix replaces the latter and ends the life of the reference returned for it.
const TriangleBvh& MeshGeometry::bvh(const MMatrix& m) const {
    const bool object = m == MMatrix::identity;
    std::unique_ptr<TriangleBvh>& slot = object ? objectBvh_ : worldBvh_;
    if (slot && (object || worldBvhMatrix_ == m)) return *slot;
    const std::vector<int>& tv = triangleVertices();
    std::vector<MPoint> corners(tv.size());
    for (size_t i = 0; i < tv.size(); ++i) corners[i] = object ? points[tv[i]] : points[tv[i]] * m;
    slot.reset(new TriangleBvh(std::move(corners)));
    if (!object) worldBvhMatrix_ = m;
    return *slot;
}

UVSet* MeshGeometry::findUVSet(const std::string& name) {
    for (UVSet& s : uvSets)
        if (s.name == name) return &s;
    return nullptr;
}
const UVSet* MeshGeometry::findUVSet(const std::string& name) const {
    for (const UVSet& s : uvSets)
        if (s.name == name) return &s;
    return nullptr;
}

int triangulatePolygon(const std::vector<MPoint>& points, const int* ids, int n, std::vector<int>& out) {
    if (n < 3) return 0;
    if (n == 3) {
        out.insert(out.end(), {ids[0], ids[1], ids[2]});
        return 1;
    }
    // Newell normal; project on the plane of its two smaller components.
    MVector normal;
    // The longest squared edge. It scales the ear threshold, so the choice of ears does not depend
    // on the size of the model.
    double extent = 0.0;
    for (int i = 0; i < n; ++i) {
        const MPoint& a = points[ids[i]];
        const MPoint& b = points[ids[(i + 1) % n]];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
        extent = std::max(extent, (b - a) * (b - a));
    }
    int drop = 2;
    if (std::fabs(normal.x) >= std::fabs(normal.y) && std::fabs(normal.x) >= std::fabs(normal.z))
        drop = 0;
    else if (std::fabs(normal.y) >= std::fabs(normal.z))
        drop = 1;
    // Dropping the axis with the largest normal component keeps the projection from collapsing to
    // a line. Taking the other two in cyclic order (drop 1 gives u = 2, v = 0) keeps the
    // orientation, so the sign of that component alone makes convex corners positive in cross().
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    const double sign = normal[drop] >= 0.0 ? 1.0 : -1.0;
    std::vector<double> px(n), py(n);
    for (int i = 0; i < n; ++i) px[i] = points[ids[i]][u], py[i] = points[ids[i]][v];
    auto cross = [&](int a, int b, int c) {
        return sign * ((px[b] - px[a]) * (py[c] - py[a]) - (py[b] - py[a]) * (px[c] - px[a]));
    };
    const double minArea = kEarAreaRelative * extent;
    std::vector<int> ring(n);
    for (int i = 0; i < n; ++i) ring[i] = i;
    int produced = 0;
    while (ring.size() > 3) {
        const int m = static_cast<int>(ring.size());
        int ear = -1;
        // The search starts at the ring's second corner, so a convex polygon comes out as a fan
        // from its first vertex (a quad is cut from its first to its third vertex): the same
        // triangles a consumer without the host's triangulation makes of it.
        for (int k = 0; k < m && ear < 0; ++k) {
            const int i = (k + 1) % m;
            const int a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
            if (cross(a, b, c) <= minArea) continue;  // reflex or flat corner
            bool inside = false;
            for (int j = 0; j < m && !inside; ++j) {
                const int q = ring[j];
                if (q == a || q == b || q == c) continue;
                // Points on the triangle's edge count as inside, so an ear never touches another
                // corner of the ring.
                inside = cross(a, b, q) >= 0.0 && cross(b, c, q) >= 0.0 && cross(c, a, q) >= 0.0;
            }
            if (!inside) ear = i;
        }
        // No ear (a degenerate or self-intersecting polygon): clip the first corner anyway.
        if (ear < 0) ear = 0;
        // Each round removes exactly one corner, ear or not, so the loop ends after n - 3 rounds:
        // a pentagon takes two, and the last three corners make its third triangle.
        const int a = ring[(ear + m - 1) % m], b = ring[ear], c = ring[(ear + 1) % m];
        out.insert(out.end(), {ids[a], ids[b], ids[c]});
        ++produced;
        ring.erase(ring.begin() + ear);
    }
    out.insert(out.end(), {ids[ring[0]], ids[ring[1]], ids[ring[2]]});
    return produced + 1;
}

}  // namespace vorlanhost
