#include "core/bind/BindBuilder.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/bind/BodyTriangleIndex.h"
#include "core/bind/ConvexHull.h"
#include "core/bind/DriverSurface.h"
#include "core/bind/Islands.h"
#include "core/bind/Neighbours.h"
#include "core/record/BindText.h"
#include "core/record/Topology.h"

namespace vorlan {

namespace {

BuildResult failure(std::string message) {
    BuildResult out;
    out.error = std::move(message);
    return out;
}

BuildResult interruption() {
    BuildResult out = failure("vorlanBind: the bind was interrupted.");
    out.interrupted = true;
    return out;
}

// Empty when the mesh's lists are consistent; otherwise the message naming what is wrong.
std::string checkMesh(const MeshSnapshot& mesh, const char* name, bool idsMustBeValid) {
    const std::string prefix = std::string("vorlanBind: ") + name + " mesh ";
    // Points and polygons are stored as int32 ids. Bounding the id lists as well keeps every
    // triangle index of the body within the 32 bits its search tree stores them in.
    constexpr std::size_t kMaxCount = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (mesh.points.size() > kMaxCount || mesh.polygonVertexCounts.size() > kMaxCount ||
        mesh.polygonVertexIds.size() > kMaxCount || mesh.triangleVertexIds.size() > kMaxCount) {
        return prefix + "is too large.";
    }
    std::size_t total = 0;
    for (std::int32_t c : mesh.polygonVertexCounts) {
        if (c < 0) return prefix + "has a negative polygon vertex count.";
        total += static_cast<std::size_t>(c);
    }
    if (total != mesh.polygonVertexIds.size())
        return prefix + "polygon vertex counts do not match its vertex id list.";
    if (idsMustBeValid) {
        for (std::int32_t id : mesh.polygonVertexIds) {
            if (id < 0 || static_cast<std::size_t>(id) >= mesh.points.size()) {
                return prefix + "has a polygon vertex id outside its points.";
            }
        }
        for (const Point& p : mesh.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return prefix + "has a non-finite point.";
        }
    }
    if (!mesh.triangleCounts.empty()) {
        if (mesh.triangleCounts.size() != mesh.polygonVertexCounts.size()) {
            return prefix + "triangulation does not match its polygons.";
        }
        for (std::int32_t c : mesh.triangleCounts) {
            if (c < 0) return prefix + "triangulation does not match its polygons.";
        }
    }
    return {};
}

// The bind text reader normalises every unit vector it reads. A computed unit vector is within
// an ulp or two of length 1 but not always a fixed point of normalisation (repeating it can even
// cycle), so we store a fixed point: then the record parses back bit-exact, and the builder's
// derived values (edge axis distances) equal the ones every consumer recomputes. The search
// moves each component by at most one ulp beyond the normalised vector; if no fixed point lies
// there, the normalised vector is kept.
Vec3 stableUnit(const Vec3& v) {
    const Vec3 n = v.normalized();
    if (n.normalized() == n) return n;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dz = -1; dz <= 1; ++dz) {
                const auto step = [](double x, int d) {
                    return d == 0 ? x : std::nextafter(x, d > 0 ? 2.0 : -2.0);
                };
                const Vec3 c{step(n.x, dx), step(n.y, dy), step(n.z, dz)};
                if (c.normalized() == c) return c;
            }
        }
    }
    return n;
}

std::string checkOptions(const BindOptions& o) {
    const auto modeValid = [](RegionMode m) { return m == RegionMode::Global || m == RegionMode::Patch; };
    if (o.sampleCount <= 0) return "vorlanBind: sampleCount must be greater than 0.";
    if (o.spacingNeighborCount <= 0) return "vorlanBind: spacingNeighborCount must be greater than 0.";
    if (!std::isfinite(o.spacingNeighborRadius) || o.spacingNeighborRadius < 0.0) {
        return "vorlanBind: spacingNeighborRadius must be a finite value of 0 or more.";
    }
    if (!modeValid(o.driverRegionMode) || !modeValid(o.spacingRegionMode) ||
        !modeValid(o.collisionRegionMode)) {
        return "vorlanBind: region mode must be 0 (global) or 1 (patch).";
    }
    if (o.driverRegionRings < 0 || o.spacingRegionRings < 0 || o.collisionRegionRings < 0) {
        return "vorlanBind: region rings must be 0 or more.";
    }
    return {};
}

}  // namespace

BuildResult buildBindRecord(const MeshSnapshot& scales, const MeshSnapshot& body,
                            const ClosestPolygonQuery& query, const BindOptions& options,
                            const BuildProgress& progress) {
    std::string problem = checkOptions(options);
    if (problem.empty()) problem = checkMesh(scales, "scales", true);
    if (problem.empty()) problem = checkMesh(body, "body", false);
    if (!problem.empty()) return failure(std::move(problem));

    const std::vector<std::size_t> scalesStarts = polygonStarts(scales);
    const std::vector<std::size_t> bodyStarts = polygonStarts(body);
    IslandPartition partition = extractIslands(scales, scalesStarts);
    const DriverSurface surface = buildDriverSurface(body, bodyStarts);
    const BodyTriangleIndex index(surface, body.points);
    const ClosestPolygonQuery ownQuery = query ? ClosestPolygonQuery{} : makeClosestPolygonQuery(index, body);
    const ClosestPolygonQuery& closestPolygon = query ? query : ownQuery;

    const bool needAnchor = options.driverRegionMode == RegionMode::Patch ||
                            options.spacingRegionMode == RegionMode::Patch ||
                            options.collisionRegionMode == RegionMode::Patch;

    BindData bind;
    bind.islands.reserve(partition.islandVertices.size());
    std::vector<std::int32_t> anchorPolygons;
    anchorPolygons.reserve(partition.islandVertices.size());
    PolygonRegion region;
    const std::vector<std::uint64_t> noPatch;
    std::vector<Point> islandPoints;
    const std::size_t islandCount = partition.islandVertices.size();
    for (std::size_t id = 0; id < islandCount; ++id) {
        if (progress && !progress(id, islandCount)) return interruption();
        const std::vector<std::int32_t>& vertices = partition.islandVertices[id];
        if (vertices.empty()) continue;
        BindIsland island;
        const CenterAndRadius cr = islandCenterAndRadius(vertices, scales.points);
        island.center = cr.center;
        island.radius = cr.radius;
        const std::vector<std::int32_t> sampleIds =
            chooseSampleVertices(vertices, scales.points, options.sampleCount);

        std::int32_t anchor = -1;
        if (needAnchor) {
            const PolygonHit hit = closestPolygon(island.center);
            if (!hit.found || hit.polygon < 0)
                return failure("vorlanBind: could not find a driver patch anchor polygon.");
            anchor = hit.polygon;
        }
        std::vector<std::uint64_t> patch;
        if (options.driverRegionMode == RegionMode::Patch) {
            patch = localDriverPatch(surface, anchor, options.driverRegionRings, region);
            if (patch.empty()) return failure("vorlanBind: local driver patch contains no valid triangles.");
        }

        // Without a host query the index answers each sample at once: its nearest triangle is
        // the one our own query's polygon would give back (the first of the equally close
        // triangles lies in that polygon), so asking for the polygon first would only repeat it.
        SampleResult sampled = sampleIsland(sampleIds, scales.points, body.points, surface,
                                            options.driverRegionMode, patch, query, &index);
        if (!sampled.error.empty()) return failure(std::move(sampled.error));
        island.samples = std::move(sampled.samples);
        // The rest frame only orients the driver normal and the footprint here; it does not
        // leave the builder, as the text does not carry it.
        const Matrix4 frame =
            island.samples.empty() ? Matrix4::identity() : restFrame(island.samples.front(), body.points);
        const DriverNormal driver = driverNormalAndStability(island.samples, body.points, frame);
        island.driverNormal = driver.normal;
        island.driverNormalStability = driver.stability;

        const Vec3 faceNormal =
            islandFaceNormal(partition.islandPolygons[id], scales, scalesStarts, frame.row(2));
        computeFootprint(vertices, scales.points, faceNormal, frame, island);

        island.footprintAxis = stableUnit(island.footprintAxis);
        island.footprintNormal = stableUnit(island.footprintNormal);
        island.driverNormal = stableUnit(island.driverNormal);

        islandPoints.clear();
        for (std::int32_t v : vertices) islandPoints.push_back(scales.points[static_cast<std::size_t>(v)]);
        CollisionHull hull = buildCollisionHull(islandPoints);
        island.collisionHull = std::move(hull.points);
        island.collisionTriangles = std::move(hull.triangles);

        bind.islands.push_back(std::move(island));
        anchorPolygons.push_back(anchor);
    }
    if (progress && !progress(islandCount, islandCount)) return interruption();

    bind.spacingEdges =
        neighbourEdges(bind.islands, options.spacingNeighborCount, options.spacingNeighborRadius,
                       options.spacingRegionMode, options.spacingRegionRings, surface, anchorPolygons);
    const bool sameRegion = options.collisionRegionMode == options.spacingRegionMode &&
                            (options.collisionRegionMode == RegionMode::Global ||
                             options.collisionRegionRings == options.spacingRegionRings);
    if (sameRegion) {
        bind.collisionEdges = bind.spacingEdges;
    } else {
        bind.collisionEdges = neighbourEdges(bind.islands, options.spacingNeighborCount,
                                             options.spacingNeighborRadius, options.collisionRegionMode,
                                             options.collisionRegionRings, surface, anchorPolygons);
    }

    bind.targetTopology = computeTopologySignature(static_cast<std::int32_t>(scales.points.size()),
                                                   scales.polygonVertexCounts, scales.polygonVertexIds);
    bind.driverTopology = computeTopologySignature(static_cast<std::int32_t>(body.points.size()),
                                                   body.polygonVertexCounts, body.polygonVertexIds);
    bind.vertexCount = static_cast<std::int32_t>(scales.points.size());
    bind.scaleIds = std::move(partition.scaleIds);

    BuildResult out;
    out.ok = true;
    out.islandCount = static_cast<std::int32_t>(bind.islands.size());
    out.bind = std::move(bind);
    return out;
}

BuildResult buildBind(const MeshSnapshot& scales, const MeshSnapshot& body, const ClosestPolygonQuery& query,
                      const BindOptions& options, const BuildProgress& progress) {
    BuildResult out = buildBindRecord(scales, body, query, options, progress);
    if (out.ok) out.text = writeBindText(out.bind);
    return out;
}

}  // namespace vorlan
