/*
 * Turns the body mesh into one flat triangle list with a range per polygon and a table of
 * edge-sharing polygons, and grows rings of polygons over that table. buildDriverSurface makes the
 * list in one walk over the polygons and the table from one sort of their edges. growPolygonRegion
 * reads the table and leaves its marks in the caller's region, so the surface must be built first
 * and one region must not serve two searches at once.
 */
#include "core/bind/DriverSurface.h"

#include <algorithm>
#include <utility>

namespace vorlan {

std::size_t DriverSurface::trianglesEnd(std::size_t p) const {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(polygonFirstTriangle[p] + polygonTriangleCount[p], triangles.size()));
}

void growPolygonRegion(const DriverSurface& surface, std::int32_t anchor, std::int32_t rings,
                       PolygonRegion& region) {
    // A depth is 0 or more exactly for the polygons listed in the region, so resetting those
    // restores all marks to -1. A different size means a fresh region or another surface, and the
    // marks are made anew.
    if (region.depth.size() != surface.polygonCount()) {
        region.depth.assign(surface.polygonCount(), -1);
    } else {
        for (std::int32_t p : region.polygons) region.depth[static_cast<std::size_t>(p)] = -1;
    }
    region.polygons.clear();
    // Tested after the cleanup, so a bad anchor leaves an empty region and not the previous one.
    if (anchor < 0 || static_cast<std::size_t>(anchor) >= surface.polygonCount()) return;
    region.depth[static_cast<std::size_t>(anchor)] = 0;
    region.polygons.push_back(anchor);
    // Every polygon in the region is the anchor or a neighbour, both within the polygon count.
    for (std::size_t head = 0; head < region.polygons.size(); ++head) {
        const std::size_t a = static_cast<std::size_t>(region.polygons[head]);
        // The outermost ring is kept but not expanded: on a strip 0-1-2-3 with anchor 0 and 2
        // rings, polygon 2 has depth 2 and polygon 3 stays at -1.
        if (region.depth[a] >= rings) continue;
        for (std::int32_t b : surface.polygonNeighbors[a]) {
            std::int32_t& depth = region.depth[static_cast<std::size_t>(b)];
            if (depth >= 0) continue;
            depth = region.depth[a] + 1;
            region.polygons.push_back(b);
        }
    }
}

DriverSurface buildDriverSurface(const MeshSnapshot& body, const std::vector<std::size_t>& starts) {
    DriverSurface out;
    const std::size_t polygonCount = body.polygonVertexCounts.size();
    const std::size_t idCount = body.polygonVertexIds.size();
    out.polygonFirstTriangle.assign(polygonCount, 0);
    out.polygonTriangleCount.assign(polygonCount, 0);
    const bool hostTriangulation = !body.triangleCounts.empty();

    std::size_t next = 0;  // running index into the triangulation's id list
    for (std::size_t p = 0; p < polygonCount; ++p) {
        out.polygonFirstTriangle[p] = out.triangles.size();
        const std::int32_t polygon = static_cast<std::int32_t>(p);
        if (hostTriangulation) {
            const std::int32_t count = p < body.triangleCounts.size() ? body.triangleCounts[p] : 0;
            for (std::int32_t k = 0; k < count; ++k) {
                // Too few ids left ends this polygon, and next stays put, so later polygons get no
                // triangles either: 7 ids with counts 2 and 1 give polygon 0 two triangles and
                // polygon 1 none.
                if (body.triangleVertexIds.size() - std::min(next, body.triangleVertexIds.size()) < 3) break;
                const std::int32_t* ids = body.triangleVertexIds.data() + next;
                out.triangles.push_back({{{ids[0], ids[1], ids[2]}}, polygon, k});
                ++out.polygonTriangleCount[p];
                next += 3;
            }
        } else {
            const std::size_t begin = std::min(starts[p], idCount), end = std::min(starts[p + 1], idCount);
            const std::int32_t* ids = body.polygonVertexIds.data() + begin;
            // A fan over ids 4 5 6 7 gives (4, 5, 6) and (4, 6, 7); fewer than three ids give
            // nothing.
            for (std::size_t i = 2; i < end - begin; ++i) {
                out.triangles.push_back(
                    {{{ids[0], ids[i - 1], ids[i]}}, polygon, static_cast<std::int32_t>(i - 2)});
                ++out.polygonTriangleCount[p];
            }
        }
    }

    // Edge-sharing polygons: sort (edge key, polygon) pairs so that every edge's polygons are
    // adjacent, then pair them up.
    std::vector<std::pair<std::uint64_t, std::int32_t>> edges;
    edges.reserve(idCount);
    for (std::size_t p = 0; p < polygonCount; ++p) {
        const std::size_t begin = std::min(starts[p], idCount), end = std::min(starts[p + 1], idCount);
        const std::size_t n = end - begin;
        if (n < 2) continue;
        const std::int32_t* ids = body.polygonVertexIds.data() + begin;
        for (std::size_t j = 0; j < n; ++j) {
            const std::uint32_t a = static_cast<std::uint32_t>(ids[j]),
                                b = static_cast<std::uint32_t>(ids[(j + 1) % n]);
            // The larger id fills the high half, so an edge walked from 3 to 7 or from 7 to 3 has
            // the same key.
            const std::uint64_t key = (static_cast<std::uint64_t>(std::max(a, b)) << 32) | std::min(a, b);
            edges.emplace_back(key, static_cast<std::int32_t>(p));
        }
    }
    std::sort(edges.begin(), edges.end());
    out.polygonNeighbors.assign(polygonCount, {});
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t end = i;
        while (end < edges.size() && edges[end].first == edges[i].first) ++end;
        for (std::size_t x = i; x < end; ++x) {
            for (std::size_t y = x + 1; y < end; ++y) {
                const std::int32_t p = edges[x].second, q = edges[y].second;
                // A polygon can hold the same edge twice, as one with two vertices does.
                if (p == q) continue;
                out.polygonNeighbors[static_cast<std::size_t>(p)].push_back(q);
                out.polygonNeighbors[static_cast<std::size_t>(q)].push_back(p);
            }
        }
        i = end;
    }
    // Polygons sharing two edges were listed twice. The ascending order also fixes the order in
    // which growPolygonRegion visits neighbours.
    for (std::vector<std::int32_t>& list : out.polygonNeighbors) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return out;
}

}  // namespace vorlan
