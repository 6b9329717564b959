/*
 * Carries island identity through a mesh reduction and puts the reduced vertices back on the
 * source surface. Island indices are written as u coordinates before the reduction and decoded to
 * one island per vertex afterwards; snapping then uses those islands to limit each vertex's search
 * to its own island's triangles. Failures come back as a false flag, with an error text only where
 * the user can act on it, and results are handed out only once every check has passed. The source
 * points given to the snap must already be scaled, since the recorded weights refer to them.
 */
#include "core/bind/ProxyIslands.h"

#include <cmath>
#include <limits>

#include "core/base/Tolerances.h"
#include "core/bind/DriverSampling.h"

namespace vorlan {

const char* const kIslandIdentityMessage =
    "vorlanCreateProxy: mesh reduction did not preserve island identity. Increase -maxVertices or repair "
    "the source mesh.";
const char* const kNoUsableSurfaceMessage =
    "vorlanCreateProxy: a reduced island has no usable source surface. Increase -maxVertices or repair the "
    "source mesh.";

namespace {

// Snapping a vertex costs a few dozen triangle tests: worth a thread from about a thousand on.
constexpr std::size_t kSnapParallelFrom = 1024;

// The island of source vertex `v`, or -1 when it has none.
std::int32_t islandOf(std::int64_t v, const std::vector<std::int32_t>& scaleIds, std::size_t islandCount) {
    // The 64-bit parameter takes both point indices and signed mesh ids, so a negative id is
    // rejected before the cast to an unsigned index.
    if (v < 0 || static_cast<std::size_t>(v) >= scaleIds.size()) return -1;
    const std::int32_t k = scaleIds[static_cast<std::size_t>(v)];
    return k >= 0 && static_cast<std::size_t>(k) < islandCount ? k : -1;
}

// The source triangles of every island, as one list in island order (triangle order within an
// island): island k's triangles are triangles[begin[k] .. begin[k + 1]).
struct IslandTriangles {
    std::vector<std::size_t> begin;
    std::vector<std::size_t> triangles;
};

// A counting sort in two passes: the first finds each triangle's owner and counts per island, the
// second places the triangles. Triangles that span islands or touch a vertex without one keep
// owner -1 and are left out; one or two ids left over at the end of the list are ignored.
IslandTriangles groupTrianglesByIsland(const std::vector<std::int32_t>& triangleVertexIds,
                                       const std::vector<std::int32_t>& scaleIds, std::size_t islandCount) {
    const std::size_t triangleCount = triangleVertexIds.size() / 3;
    std::vector<std::int32_t> owner(triangleCount, -1);
    IslandTriangles out;
    out.begin.assign(islandCount + 1, 0);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const std::int32_t k = islandOf(triangleVertexIds[3 * t], scaleIds, islandCount);
        if (k < 0 || islandOf(triangleVertexIds[3 * t + 1], scaleIds, islandCount) != k ||
            islandOf(triangleVertexIds[3 * t + 2], scaleIds, islandCount) != k)
            continue;
        owner[t] = k;
        // Counts are stored one slot late so that the running sum turns them into starts: islands
        // with 2, 0 and 3 triangles give 0, 2, 0, 3 and then 0, 2, 2, 5. An island without
        // triangles gets an empty range.
        ++out.begin[static_cast<std::size_t>(k) + 1];
    }
    for (std::size_t k = 0; k < islandCount; ++k) out.begin[k + 1] += out.begin[k];
    out.triangles.resize(out.begin[islandCount]);
    // Write positions, copied from the starts so that `begin` stays intact; filling in ascending t
    // keeps triangle order within an island.
    std::vector<std::size_t> next(out.begin.begin(), out.begin.end() - 1);
    for (std::size_t t = 0; t < triangleCount; ++t)
        if (owner[t] >= 0) out.triangles[next[static_cast<std::size_t>(owner[t])]++] = t;
    return out;
}

// One result per vertex, so parallel iterations need not share an error state.
enum class SnapOutcome : unsigned char { Snapped, InvalidIsland, NoSurface };

}  // namespace

std::vector<Point> scaleIslandPoints(const std::vector<Point>& points,
                                     const std::vector<std::int32_t>& scaleIds,
                                     const std::vector<BindIsland>& islands, double scale) {
    std::vector<Point> out = points;
    // Written as a negated comparison so that a NaN scale also returns the plain copy.
    if (!(std::abs(scale - 1.0) > kProxyScaleOn)) return out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int32_t k = islandOf(static_cast<std::int64_t>(i), scaleIds, islands.size());
        if (k < 0) continue;
        const Point& center = islands[static_cast<std::size_t>(k)].center;
        out[i] = center + (points[i] - center) * scale;
    }
    return out;
}

// For 1000 points and at most 50 vertices per island, 10 islands give 500, while 30 islands give
// 1500, cut to 1000.
std::int64_t proxyVertexTarget(std::size_t pointCount, std::size_t islandCount, std::int32_t maxVertices) {
    if (maxVertices <= 0) return 0;
    const std::uint64_t points = pointCount;
    const std::uint64_t perIsland = static_cast<std::uint64_t>(maxVertices);
    // island count × maxVertices only when it cannot overflow; otherwise it exceeds any point count.
    const bool fits = islandCount <= std::numeric_limits<std::uint64_t>::max() / perIsland;
    // The fallback is the point count because the minimum below would pick it anyway.
    const std::uint64_t budget = fits ? static_cast<std::uint64_t>(islandCount) * perIsland : points;
    const std::uint64_t target = std::min(points, budget);
    return static_cast<std::int64_t>(std::min<std::uint64_t>(
        target, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
}

std::vector<ProxySourceVertex> identitySourceMap(std::size_t count) {
    std::vector<ProxySourceVertex> map(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::int32_t>(i);
        // The weights keep their default (1, 0, 0), so the combination is vertex i itself.
        map[i].mapped = true;
        map[i].sourceVertices = {v, v, v};
    }
    return map;
}

// UV ids equal island indices because the UVs are created in island order, so a face-vertex can
// store its island directly as its UV id.
IslandUVEncoding encodeIslandUVs(const std::vector<std::int32_t>& scaleIds, std::size_t islandCount,
                                 const std::vector<std::int32_t>& polygonVertexIds) {
    IslandUVEncoding out;
    if (islandCount > kMaxProxyIslands) {
        out.error = "vorlanCreateProxy: too many islands to preserve reduction identity.";
        return out;
    }
    out.u.resize(islandCount);
    out.v.assign(islandCount, 0.0f);
    for (std::size_t k = 0; k < islandCount; ++k) out.u[k] = static_cast<float>(k);
    out.uvIds.resize(polygonVertexIds.size());
    for (std::size_t f = 0; f < polygonVertexIds.size(); ++f) {
        const std::int32_t k = islandOf(polygonVertexIds[f], scaleIds, islandCount);
        // Returns a fresh object, so the half-filled arrays are dropped and the error stays empty.
        if (k < 0) return IslandUVEncoding{};
        out.uvIds[f] = k;
    }
    out.ok = true;
    return out;
}

// Works in local arrays and moves them to the output at the very end, so a failed read leaves
// `vertexIslands` empty, whatever it held before.
bool readIslandUVs(const std::vector<float>& u, const std::vector<std::int32_t>& uvCounts,
                   const std::vector<std::int32_t>& uvIds, const std::vector<std::int32_t>& polygonCounts,
                   const std::vector<std::int32_t>& polygonVertexIds, std::int32_t vertexCount,
                   std::size_t islandCount, std::vector<std::int32_t>& vertexIslands) {
    vertexIslands.clear();
    if (vertexCount < 0 || uvCounts.size() != polygonCounts.size() || uvIds.size() != polygonVertexIds.size())
        return false;
    std::vector<std::int32_t> islands(static_cast<std::size_t>(vertexCount), -1);
    std::vector<char> seen(islandCount, 0);
    // Position in the two face-vertex lists, running on across polygons.
    std::size_t cursor = 0;
    for (std::size_t p = 0; p < polygonCounts.size(); ++p) {
        const std::int32_t count = polygonCounts[p];
        if (count != uvCounts[p] || count < 0) return false;
        // Checked before the corners are read; `cursor` never passes the list's size, so the
        // subtraction cannot wrap.
        if (static_cast<std::size_t>(count) > polygonVertexIds.size() - cursor) return false;
        std::int32_t polygonIsland = -1;
        for (std::int32_t c = 0; c < count; ++c, ++cursor) {
            const std::int32_t uv = uvIds[cursor];
            const std::int32_t vertex = polygonVertexIds[cursor];
            if (uv < 0 || static_cast<std::size_t>(uv) >= u.size() || vertex < 0 || vertex >= vertexCount)
                return false;
            const double x = static_cast<double>(u[static_cast<std::size_t>(uv)]);
            if (!std::isfinite(x) || x < 0.0) return false;
            const double nearest = std::round(x);
            // The range is tested while the value is still a double, because converting one too
            // large for an int32 is undefined. With 3 islands, a u of 3 is rejected.
            if (!(std::abs(x - nearest) <= kIslandUVTolerance) || nearest >= static_cast<double>(islandCount))
                return false;
            const auto k = static_cast<std::int32_t>(nearest);
            std::int32_t& island = islands[static_cast<std::size_t>(vertex)];
            // -1 means not assigned yet. The first corner decides for its vertex and its polygon,
            // and later corners must match both: a vertex read as island 2 in one polygon and 5 in
            // another fails the whole read.
            if ((island != -1 && island != k) || (polygonIsland != -1 && polygonIsland != k)) return false;
            island = k;
            polygonIsland = k;
            seen[static_cast<std::size_t>(k)] = 1;
        }
    }
    // A vertex that no polygon uses is still -1 here and fails the read.
    for (const std::int32_t k : islands)
        if (k < 0) return false;
    // An island that lost all its vertices shows up as a flag never set.
    for (const char s : seen)
        if (!s) return false;
    vertexIslands = std::move(islands);
    return true;
}

// Groups the triangles once, searches per vertex in parallel, then inspects the outcomes in order.
// Each iteration writes only its own slot of `points`, `map` and `outcome` and otherwise reads
// shared data, so no locking is needed.
ProxySnap snapToSourceIslands(const std::vector<Point>& reducedPoints,
                              const std::vector<std::int32_t>& vertexIslands,
                              const std::vector<std::int32_t>& scaleIds, std::size_t islandCount,
                              const std::vector<Point>& sourcePoints,
                              const std::vector<std::int32_t>& triangleVertexIds, Execution execution) {
    ProxySnap out;
    if (reducedPoints.size() != vertexIslands.size()) return out;
    const IslandTriangles groups = groupTrianglesByIsland(triangleVertexIds, scaleIds, islandCount);
    // Grouping checked the ids against `scaleIds` only, which may differ in length from
    // `sourcePoints`.
    const auto validPoint = [&sourcePoints](std::int32_t id) {
        return id >= 0 && static_cast<std::size_t>(id) < sourcePoints.size();
    };

    const std::size_t n = reducedPoints.size();
    std::vector<Point> points(reducedPoints);
    std::vector<ProxySourceVertex> map(n);
    std::vector<SnapOutcome> outcome(n, SnapOutcome::Snapped);
    forEachIndex(n, kSnapParallelFrom, execution, [&](std::size_t i) {
        const std::int32_t k = vertexIslands[i];
        if (k < 0 || static_cast<std::size_t>(k) >= islandCount) {
            outcome[i] = SnapOutcome::InvalidIsland;
            return;
        }
        const Point& p = reducedPoints[i];
        bool found = false;
        double best = std::numeric_limits<double>::infinity();
        std::size_t bestTriangle = 0;
        TriangleClosestPoint bestHit;
        for (std::size_t g = groups.begin[static_cast<std::size_t>(k)];
             g < groups.begin[static_cast<std::size_t>(k) + 1]; ++g) {
            const std::size_t t = groups.triangles[g];
            const std::int32_t a = triangleVertexIds[3 * t], b = triangleVertexIds[3 * t + 1],
                               c = triangleVertexIds[3 * t + 2];
            if (!validPoint(a) || !validPoint(b) || !validPoint(c)) continue;
            const TriangleClosestPoint hit = closestPointOnTriangle(
                p, sourcePoints[static_cast<std::size_t>(a)], sourcePoints[static_cast<std::size_t>(b)],
                sourcePoints[static_cast<std::size_t>(c)]);
            // A triangle that yields no closest point is passed over, so an island made only of
            // such triangles ends as NoSurface.
            if (!hit.found) continue;
            const double d = (hit.point - p).lengthSquared();
            // The first hit is taken whatever its distance: one that overflowed to infinity is not
            // less than the initial `best`. After that only a strictly smaller distance replaces
            // it, which leaves ties with the earlier triangle.
            if (!found || d < best) {
                found = true;
                best = d;
                bestTriangle = t;
                bestHit = hit;
            }
        }
        if (!found) {
            outcome[i] = SnapOutcome::NoSurface;
            return;
        }
        ProxySourceVertex& entry = map[i];
        entry.mapped = true;
        entry.sourceVertices = {triangleVertexIds[3 * bestTriangle], triangleVertexIds[3 * bestTriangle + 1],
                                triangleVertexIds[3 * bestTriangle + 2]};
        // Same corner order as `sourceVertices`, so weight j belongs to source vertex j.
        entry.weights = bestHit.barycentric;
        // The recorded combination itself, so the point and its record agree to the last bit.
        const Point& pa = sourcePoints[static_cast<std::size_t>(entry.sourceVertices[0])];
        const Point& pb = sourcePoints[static_cast<std::size_t>(entry.sourceVertices[1])];
        const Point& pc = sourcePoints[static_cast<std::size_t>(entry.sourceVertices[2])];
        const std::array<double, 3>& w = entry.weights;
        points[i] = Point(w[0] * pa.x + w[1] * pb.x + w[2] * pc.x, w[0] * pa.y + w[1] * pb.y + w[2] * pc.y,
                          w[0] * pa.z + w[1] * pb.z + w[2] * pc.z);
    });
    // Runs after the parallel loop and in index order, so the reported failure does not depend on
    // thread timing. If vertex 3 has no surface and vertex 7 an invalid island, the surface
    // message is returned.
    for (const SnapOutcome o : outcome) {
        if (o == SnapOutcome::InvalidIsland) return out;
        if (o == SnapOutcome::NoSurface) {
            out.error = kNoUsableSurfaceMessage;
            return out;
        }
    }
    // Reached only when every vertex was snapped; before this, `out` holds no points or map.
    out.ok = true;
    out.points = std::move(points);
    out.sourceMap = std::move(map);
    return out;
}

}  // namespace vorlan
