// Driver sampling: which island vertices glue the island to the body, and where on the body
// each of them lands (one body triangle and barycentric coordinates per sample), plus the
// island's anchor polygon, its local driver patch, its rest frame and its driver normal.
//
// Search order and tie-breaks: the triangles are tested in the stated order (patch order, the
// query polygon's triangles, or all triangles ascending) and a triangle replaces the best only
// when it is strictly closer, so the first of equally close triangles wins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/bind/DriverSurface.h"
#include "core/record/BindData.h"

namespace vorlan {

class BodyTriangleIndex;

// Where driver samples may land: the whole body, or the island's local driver patch. The same
// values select the islands that may become neighbours (the patch being the driver patch).
enum class RegionMode : std::int32_t { Global = 0, Patch = 1 };

struct PolygonHit {
    bool found = false;
    std::int32_t polygon = -1;
};

// The body polygon holding the surface point closest to a world point; found = false when
// there is none (an empty body). The plug-in wraps the host's accelerated query; the core has
// its own (BodyTriangleIndex.h).
using ClosestPolygonQuery = std::function<PolygonHit(const Point&)>;

// Farthest point sampling: all vertices in island order when there are no more than
// sampleCount; otherwise the vertex nearest the island's mean first, then repeatedly the vertex
// farthest from those chosen (earliest vertex on ties). Exactly min(size, sampleCount) ids.
std::vector<std::int32_t> chooseSampleVertices(const std::vector<std::int32_t>& vertexIds,
                                               const std::vector<Point>& points, std::int32_t sampleCount);

// Body triangles within `rings` edge-sharing steps of the anchor polygon, in breadth-first
// polygon order (neighbours ascending), each triangle once. Empty for an invalid anchor.
// `region` is working storage, reusable across islands.
std::vector<std::uint64_t> localDriverPatch(const DriverSurface& surface, std::int32_t anchor,
                                            std::int32_t rings, PolygonRegion& region);

struct TriangleClosestPoint {
    bool found = false;
    Point point;                                         // on the triangle
    std::array<double, 3> barycentric{{1.0, 0.0, 0.0}};  // of a, b, c; sum 1
};

// Closest point to p on triangle abc by Voronoi regions (vertex, then edge, then face), on
// vectors scaled by the longer of ab and ac so the tests are scale-free. Fails for a triangle
// without area (or with non-finite corners). A point beyond a corner gets exactly that corner.
TriangleClosestPoint closestPointOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c);

// The best triangle of a search so far; the candidate test below is the only way it changes.
struct NearestTriangle {
    bool found = false;
    std::size_t triangle = 0;  // index into DriverSurface::triangles
    double distanceSquared = std::numeric_limits<double>::max();
    TriangleClosestPoint closest;
};

// The candidate test: skips triangle t when a vertex id is not a valid body point or the
// triangle has no area; otherwise it becomes the best when strictly closer to p than the best.
void considerTriangle(const Point& p, std::size_t t, const DriverSurface& surface,
                      const std::vector<Point>& bodyPoints, NearestTriangle& best);

struct SampleResult {
    std::vector<DriverSample> samples;  // one per sample vertex, in order
    std::string error;                  // the first failure; empty on success
};

// One DriverSample per sample vertex (weight 1). Patch mode searches only `patch` (indices at
// or beyond the triangle count are skipped). Global mode searches the query polygon's triangles
// and, when that finds nothing (or there is no query), every triangle: through `index` when
// given (same result, see BodyTriangleIndex), else by a plain scan. Triangles with a bad vertex id or no area
// are skipped.
SampleResult sampleIsland(const std::vector<std::int32_t>& sampleVertexIds,
                          const std::vector<Point>& scalesPoints, const std::vector<Point>& bodyPoints,
                          const DriverSurface& surface, RegionMode mode,
                          const std::vector<std::uint64_t>& patch, const ClosestPolygonQuery& query,
                          const BodyTriangleIndex* index);

// Rows: unit first edge of the sample's triangle, the in-plane perpendicular, the triangle's
// unit normal, and the sample's point. A degenerate triangle gives the identity axes.
Matrix4 restFrame(const DriverSample& sample, const std::vector<Point>& bodyPoints);

struct DriverNormal {
    Vec3 normal{0.0, 0.0, 1.0};  // unit
    double stability = 0.0;      // |weighted sum of unit normals| / weight sum, in [0, 1]
};

// Weighted mean of the sample triangles' unit normals; when they cancel out (length <= 1e-10)
// the normal is the rest frame's third row and the stability near 0.
DriverNormal driverNormalAndStability(const std::vector<DriverSample>& samples,
                                      const std::vector<Point>& bodyPoints, const Matrix4& frame);

}  // namespace vorlan
