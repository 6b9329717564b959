/*
 * Splits a mesh into connected pieces and measures a piece at rest: center, radius, normal, and a
 * flat capsule with its outline. The offsets from polygonStarts come first, because extractIslands
 * and islandFaceNormal find a polygon's ids through them. The vertex and polygon lists of the
 * partition are the input of the measuring functions. computeFootprint goes last: it needs the
 * island's center and radius already set, and it replaces that radius with an in-plane one. No
 * state is kept between calls.
 */
#include "core/bind/Islands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Tolerances.h"
#include "core/bind/ConvexHull.h"

namespace vorlan {

namespace {

bool validId(std::int32_t id, std::size_t count) {
    return id >= 0 && static_cast<std::size_t>(id) < count;
}

// Disjoint sets over 0 to n-1, where a root is its own parent. Rank bounds a tree's height from
// above; find shortens paths without lowering it.
struct UnionFind {
    std::vector<std::size_t> parent;
    std::vector<std::int32_t> rank;

    explicit UnionFind(std::size_t n) : parent(n), rank(n, 0) {
        for (std::size_t v = 0; v < n; ++v) parent[v] = v;
    }
    std::size_t find(std::size_t v) {
        std::size_t root = v;
        while (parent[root] != root) root = parent[root];
        // Second walk over the same path, hanging its vertices directly under the root: the chain
        // 3-2-1-0 leaves 3, 2 and 1 all pointing at 0.
        while (parent[v] != root) {
            const std::size_t next = parent[v];
            parent[v] = root;
            v = next;
        }
        return root;
    }
    // On equal rank b's root goes under a's root, which gains a rank.
    void join(std::size_t a, std::size_t b) {
        const std::size_t ra = find(a), rb = find(b);
        if (ra == rb) return;
        if (rank[ra] < rank[rb]) {
            parent[ra] = rb;
        } else if (rank[rb] < rank[ra]) {
            parent[rb] = ra;
        } else {
            parent[rb] = ra;
            ++rank[ra];
        }
    }
};

}  // namespace

// Counts 4, -1, 3 give 0, 4, 4, 7. The starts do not decrease, so the unsigned end - begin of the
// callers cannot wrap, even after both are clamped to the id list.
std::vector<std::size_t> polygonStarts(const MeshSnapshot& mesh) {
    std::vector<std::size_t> starts(mesh.polygonVertexCounts.size() + 1, 0);
    for (std::size_t p = 0; p < mesh.polygonVertexCounts.size(); ++p) {
        starts[p + 1] = starts[p] + static_cast<std::size_t>(std::max(mesh.polygonVertexCounts[p], 0));
    }
    return starts;
}

IslandPartition extractIslands(const MeshSnapshot& mesh, const std::vector<std::size_t>& starts) {
    const std::size_t vertexCount = mesh.points.size();
    const std::size_t idCount = mesh.polygonVertexIds.size();
    const std::size_t polygonCount = mesh.polygonVertexCounts.size();
    UnionFind sets(vertexCount);
    for (std::size_t p = 0; p < polygonCount; ++p) {
        const std::size_t begin = std::min(starts[p], idCount), end = std::min(starts[p + 1], idCount);
        if (end - begin < 2) continue;
        const std::int32_t a = mesh.polygonVertexIds[begin];
        if (!validId(a, vertexCount)) continue;
        // Joining with the first vertex is enough to connect the others to each other through it.
        for (std::size_t j = begin + 1; j < end; ++j) {
            const std::int32_t b = mesh.polygonVertexIds[j];
            if (validId(b, vertexCount)) sets.join(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
        }
    }

    IslandPartition out;
    out.scaleIds.assign(vertexCount, -1);
    std::vector<std::int32_t> islandOfRoot(vertexCount, -1);
    // Island and vertex ids fit int32: there are no more of either than mesh points, which the
    // bind builder checks against the record's id range before it gets here.
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const std::size_t root = sets.find(v);
        // The root is whichever vertex won the joins, so numbers are given on first sight instead.
        // With sets {0, 3} and {1, 2}, vertex 0 opens island 0, vertex 1 opens island 1, and
        // scaleIds becomes 0 1 1 0.
        if (islandOfRoot[root] < 0) {
            islandOfRoot[root] = static_cast<std::int32_t>(out.islandVertices.size());
            out.islandVertices.emplace_back();
        }
        out.scaleIds[v] = islandOfRoot[root];
        out.islandVertices[static_cast<std::size_t>(islandOfRoot[root])].push_back(
            static_cast<std::int32_t>(v));
    }

    out.islandPolygons.resize(out.islandVertices.size());
    const std::size_t islandCount = out.islandVertices.size();
    for (std::size_t p = 0; p < polygonCount; ++p) {
        const std::size_t begin = std::min(starts[p], idCount), end = std::min(starts[p + 1], idCount);
        for (std::size_t j = begin; j < end; ++j) {
            const std::int32_t v = mesh.polygonVertexIds[j];
            if (!validId(v, vertexCount)) continue;
            const std::int32_t island = out.scaleIds[static_cast<std::size_t>(v)];
            if (!validId(island, islandCount)) continue;
            out.islandPolygons[static_cast<std::size_t>(island)].push_back(static_cast<std::int32_t>(p));
            // One valid vertex settles the island; going on would list the polygon once per
            // vertex.
            break;
        }
    }
    return out;
}

CenterAndRadius islandCenterAndRadius(const std::vector<std::int32_t>& vertexIds,
                                      const std::vector<Point>& points) {
    CenterAndRadius out;
    Vec3 sum;
    std::size_t count = 0;
    for (std::int32_t v : vertexIds) {
        if (!validId(v, points.size())) continue;
        sum += points[static_cast<std::size_t>(v)].asVector();
        ++count;
    }
    // Without a valid vertex the defaults stand, and the division below is not reached with a zero
    // count.
    if (count == 0) return out;
    out.center = Point(sum / static_cast<double>(count));
    for (std::int32_t v : vertexIds) {
        if (validId(v, points.size()))
            out.radius = std::max(out.radius, (points[static_cast<std::size_t>(v)] - out.center).length());
    }
    return out;
}

Vec3 islandFaceNormal(const std::vector<std::int32_t>& polygonIds, const MeshSnapshot& mesh,
                      const std::vector<std::size_t>& starts, const Vec3& reference) {
    const std::vector<Point>& points = mesh.points;
    const std::size_t idCount = mesh.polygonVertexIds.size();
    Vec3 sum;
    for (std::int32_t polygon : polygonIds) {
        if (!validId(polygon, mesh.polygonVertexCounts.size())) continue;
        const std::size_t p = static_cast<std::size_t>(polygon);
        const std::size_t begin = std::min(starts[p], idCount), end = std::min(starts[p + 1], idCount);
        if (end - begin < 3) continue;
        const std::int32_t* ids = mesh.polygonVertexIds.data() + begin;
        if (!validId(ids[0], points.size())) continue;
        const Point& p0 = points[static_cast<std::size_t>(ids[0])];
        for (std::size_t i = 2; i < end - begin; ++i) {
            if (validId(ids[i - 1], points.size()) && validId(ids[i], points.size())) {
                // The cross product is as long as twice the triangle's area, which gives the
                // weighting: a unit square in xy adds (0, 0, 1) twice, and the sum (0, 0, 2)
                // normalises to +z.
                sum += cross(points[static_cast<std::size_t>(ids[i - 1])] - p0,
                             points[static_cast<std::size_t>(ids[i])] - p0);
            }
        }
    }
    const double referenceLength = reference.length();
    Vec3 normal{0.0, 0.0, 1.0};
    const double sumLength = sum.length();
    // The faces of a closed piece cancel out, so a near-zero sum carries no direction and the
    // reference decides.
    if (sumLength > kLengthEpsilon) {
        normal = sum / sumLength;
    } else if (referenceLength > kLengthEpsilon) {
        normal = reference / referenceLength;
    }
    // Polygons wound the other way give the opposite normal, which is turned here. Without a
    // usable reference the winding decides the side.
    if (referenceLength > kLengthEpsilon && dot(normal, reference / referenceLength) < 0.0) normal = -normal;
    return normal;
}

Vec3 perpendicularTo(const Vec3& n) {
    // With |n.x| below 0.9, removing n from +x leaves a length above 0.43. Otherwise |n.y| is
    // below 0.44 and +y leaves about 0.9 or more, so the division stays well conditioned for a
    // unit n.
    const Vec3 a = std::fabs(n.x) < 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
    const Vec3 r = a - n * dot(a, n);
    const double length = r.length();
    return length > kLengthEpsilon ? r / length : Vec3{1.0, 0.0, 0.0};
}

void computeFootprint(const std::vector<std::int32_t>& vertexIds, const std::vector<Point>& points,
                      const Vec3& faceNormal, const Matrix4& restFrame, BindIsland& island) {
    // Written first so that an early return below still leaves a complete footprint: a disc of the
    // island's radius around its center, with no hull.
    island.footprintCenter = island.center;
    island.footprintAxis = {1.0, 0.0, 0.0};
    island.footprintNormal = {0.0, 0.0, 1.0};
    island.footprintRadius = island.radius;
    island.footprintHalfLength = 0.0;
    island.hull.clear();
    if (vertexIds.size() < 2) return;

    const Point& center = island.center;
    Vec3 n{0.0, 0.0, 1.0};
    const Vec3 frameNormal = restFrame.row(2);
    if (faceNormal.length() > kLengthEpsilon) {
        n = faceNormal / faceNormal.length();
    } else if (frameNormal.length() > kLengthEpsilon) {
        n = frameNormal / frameNormal.length();
    }
    island.footprintNormal = n;

    double radius = 0.0;
    for (std::int32_t v : vertexIds) {
        if (!validId(v, points.size())) continue;
        const Vec3 d = points[static_cast<std::size_t>(v)] - center;
        // Only the part of d in the plane counts: with n = +z, d = (3, 4, 5) has length 5 here,
        // not 7.07.
        radius = std::max(radius, (d - n * dot(d, n)).length());
    }
    island.radius = radius;
    island.footprintRadius = radius;

    const Vec3 frameX = restFrame.row(0);
    Vec3 u = frameX - n * dot(frameX, n);
    // The projection vanishes when the frame's first row is parallel to n; any in-plane direction
    // then serves as u.
    u = u.length() <= kLengthEpsilon ? perpendicularTo(n) : u / u.length();
    Vec3 v = cross(n, u);
    v = v.length() <= kLengthEpsilon ? perpendicularTo(n) : v / v.length();

    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    std::size_t m = 0;
    for (std::int32_t id : vertexIds) {
        if (!validId(id, points.size())) continue;
        const Vec3 d = points[static_cast<std::size_t>(id)] - center;
        const double x = dot(d, u), y = dot(d, v);
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        ++m;
    }
    if (m < 2) return;

    // Principal direction of the in-plane second moments: half the angle of the moment tensor.
    double c = 1.0, s = 0.0;
    if (std::fabs(sxy) > kMomentEpsilon || std::fabs(sxx - syy) > kMomentEpsilon) {
        // Vertices at (1, 1) and (-1, -1) give sxx = syy = sxy = 2, so theta is 90 degrees and its
        // half, 45, points along the diagonal.
        const double theta = std::atan2(2.0 * sxy, sxx - syy);
        c = std::cos(theta / 2.0);
        s = std::sin(theta / 2.0);
    }
    // Here theta is near plus or minus 180 degrees, its sign hanging on rounding in sxy. Setting v
    // directly keeps the axis from flipping between v and -v.
    if (std::fabs(sxy) <= kMomentEpsilon && sxx < syy) {
        c = 0.0;
        s = 1.0;
    }
    Vec3 axis = u * c + v * s;
    if (axis.length() <= kLengthEpsilon) return;
    axis = axis / axis.length();
    Vec3 across = cross(n, axis);
    across = across.length() <= kLengthEpsilon ? v : across / across.length();

    constexpr double kHuge = std::numeric_limits<double>::max();
    double minP = kHuge, maxP = -kHuge, minQ = kHuge, maxQ = -kHuge;
    for (std::int32_t id : vertexIds) {
        if (!validId(id, points.size())) continue;
        const Vec3 d = points[static_cast<std::size_t>(id)] - center;
        const double x = dot(d, axis), y = dot(d, across);
        minP = std::min(minP, x);
        maxP = std::max(maxP, x);
        minQ = std::min(minQ, y);
        maxQ = std::max(maxQ, y);
    }
    // Still at the start values when every projection was NaN, since such comparisons are false.
    if (minP == kHuge || minQ == kHuge) return;
    const double halfP = std::max((maxP - minP) / 2.0, 0.0);
    const double halfQ = std::max((maxQ - minQ) / 2.0, 0.0);
    if (halfP <= kLengthEpsilon && halfQ <= kLengthEpsilon) return;

    // The middle of the extents, not the mean of the vertices: a range of -1 to 3 along the axis
    // moves the center by 1.
    island.footprintCenter = center + axis * ((maxP + minP) / 2.0) + across * ((maxQ + minQ) / 2.0);
    island.footprintAxis = axis;
    // A straight line of vertices has no width: its capsule becomes a disc of the island radius.
    const double width = halfQ > kLengthEpsilon ? halfQ : island.radius;
    // The round caps take up width at both ends: half extents 5 and 2 give h = 3. A piece no
    // longer than it is wide gets 0, a disc.
    const double h = std::max(halfP - width, 0.0);
    island.footprintHalfLength = h;

    std::vector<Point> flat;
    flat.reserve(vertexIds.size());
    double footprintRadius = 0.0;
    for (std::int32_t id : vertexIds) {
        if (!validId(id, points.size())) continue;
        const Vec3 d = points[static_cast<std::size_t>(id)] - island.footprintCenter;
        const double x = dot(d, axis), y = dot(d, across);
        flat.emplace_back(x, y, 0.0);
        // Distance from the vertex to the capsule's segment, from -h to h on the axis. With h = 3
        // a vertex at (5, 2) gives hypot(2, 2) = 2.83, more than the width 2, so the final radius
        // reaches the corners too.
        footprintRadius = std::max(footprintRadius, std::hypot(std::max(std::fabs(x) - h, 0.0), y));
    }
    island.footprintRadius = footprintRadius;
    // The outline is in axis and across coordinates relative to footprintCenter, so it has meaning
    // only together with those fields.
    const std::vector<Point> outline = convexOutline(std::move(flat));
    island.hull.assign(outline.begin(), outline.end());
}

}  // namespace vorlan
