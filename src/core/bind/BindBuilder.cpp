#include "core/bind/BindBuilder.h"

#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "core/bind/BodyTriangleIndex.h"
#include "core/bind/ConvexHull.h"
#include "core/bind/DriverSurface.h"
#include "core/bind/Islands.h"
#include "core/bind/Neighbours.h"
#include "core/record/BindText.h"
#include "core/record/RecordArena.h"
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

// Islands per parallel task of the per-island stages.
constexpr std::size_t kIslandsPerTask = 256;
// Islands built per wave: the progress callback and a caller's query are served from the calling
// thread between waves, so a wave is a few tenths of a second at most, and enough tasks for two
// threads to share evenly.
constexpr std::size_t kIslandsPerWave = 16 * kIslandsPerTask;

BuildResult buildBindRecord(const MeshSnapshot& scales, const MeshSnapshot& body,
                            const ClosestPolygonQuery& query, const BindOptions& options,
                            const BuildProgress& progress, Execution execution) {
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

    const bool needAnchor = options.driverRegionMode == RegionMode::Patch ||
                            options.spacingRegionMode == RegionMode::Patch ||
                            options.collisionRegionMode == RegionMode::Patch;
    const bool globalSamples = options.driverRegionMode == RegionMode::Global;

    // Every island is measured on its own, in parallel; each task writes only its islands' slots.
    // The islands go in waves, and within a wave the first failure in island order is the
    // build's, so the result is that of building the islands one by one.
    const std::size_t count = partition.islandVertices.size();
    std::vector<BindIsland> islands(count);
    // The islands' lists go to one arena (RecordArena.h), as a parsed bind's do: a few large
    // blocks instead of four heap allocations per island, and a page fault per 2 MiB instead of
    // per 4 KiB. Sized by a bound on what they hold: outline and hull at most one point per
    // vertex, the hull's triangles at most two per vertex, and at most one sample per vertex.
    const std::size_t vertexCount = scales.points.size();
    const std::size_t sampleBound =
        std::min(vertexCount, count * static_cast<std::size_t>(options.sampleCount));
    const auto arena = std::make_shared<RecordArena>(
        vertexCount * (2 * sizeof(Point) + 2 * sizeof(std::array<std::int32_t, 3>)) +
        sampleBound * sizeof(DriverSample));
    std::vector<std::int32_t> anchors(count, -1);
    std::vector<std::vector<std::int32_t>> sampleIds;
    std::vector<std::vector<PolygonHit>> sampleHits;
    std::vector<std::string> taskErrors;
    tbb::enumerable_thread_specific<PolygonRegion> regions;
    for (std::size_t wave = 0; wave < count; wave += kIslandsPerWave) {
        const std::size_t waveEnd = std::min(count, wave + kIslandsPerWave);
        const std::size_t tasks = (waveEnd - wave + kIslandsPerTask - 1) / kIslandsPerTask;
        taskErrors.assign(tasks, std::string());
        sampleIds.assign(waveEnd - wave, {});
        const auto eachTask = [&](auto&& measure) {
            forEachIndex(tasks, 2, execution, [&](std::size_t t) {
                const std::size_t first = wave + t * kIslandsPerTask;
                const std::size_t last = std::min(waveEnd, first + kIslandsPerTask);
                for (std::size_t id = first; id < last && taskErrors[t].empty(); ++id) {
                    if (!partition.islandVertices[id].empty()) measure(id, taskErrors[t]);
                }
            });
        };

        eachTask([&](std::size_t id, std::string&) {
            const std::vector<std::int32_t>& vertices = partition.islandVertices[id];
            const CenterAndRadius cr = islandCenterAndRadius(vertices, scales.points);
            islands[id].center = cr.center;
            islands[id].radius = cr.radius;
            sampleIds[id - wave] = chooseSampleVertices(vertices, scales.points, options.sampleCount);
        });

        // The calling thread hears of each island before it is built and asks a caller's query
        // (the host's, which may not be safe off its thread) in island order: the anchor of
        // every island and, in global mode, the polygon under every sample vertex. The parallel
        // stage below reads the answers back in the order sampleIsland asks for them.
        std::size_t queryFailure = waveEnd;  // the first island whose anchor query failed
        if (query && globalSamples) sampleHits.assign(waveEnd - wave, {});
        for (std::size_t id = wave; id < waveEnd; ++id) {
            if (progress && !progress(id, count)) return interruption();
            if (!query || partition.islandVertices[id].empty()) continue;
            if (needAnchor) {
                const PolygonHit hit = query(islands[id].center);
                if (!hit.found || hit.polygon < 0) {
                    queryFailure = id;
                    break;
                }
                anchors[id] = hit.polygon;
            }
            if (globalSamples) {
                for (std::int32_t v : sampleIds[id - wave])
                    sampleHits[id - wave].push_back(query(scales.points[static_cast<std::size_t>(v)]));
            }
        }

        eachTask([&](std::size_t id, std::string& error) {
            if (id >= queryFailure) {
                if (id == queryFailure) error = "vorlanBind: could not find a driver patch anchor polygon.";
                return;
            }
            BindIsland& island = islands[id];
            island.hull = RecordList<Point>(RecordAllocator<Point>(arena));
            island.collisionHull = RecordList<Point>(RecordAllocator<Point>(arena));
            island.collisionTriangles =
                RecordList<std::array<std::int32_t, 3>>(RecordAllocator<std::array<std::int32_t, 3>>(arena));
            island.samples = RecordList<DriverSample>(RecordAllocator<DriverSample>(arena));
            const std::vector<std::int32_t>& vertices = partition.islandVertices[id];
            if (needAnchor && !query) {
                const PolygonHit hit = ownQuery(island.center);
                if (!hit.found || hit.polygon < 0) {
                    error = "vorlanBind: could not find a driver patch anchor polygon.";
                    return;
                }
                anchors[id] = hit.polygon;
            }
            std::vector<std::uint64_t> patch;
            if (!globalSamples) {
                patch = localDriverPatch(surface, anchors[id], options.driverRegionRings, regions.local());
                if (patch.empty()) {
                    error = "vorlanBind: local driver patch contains no valid triangles.";
                    return;
                }
            }

            // Without a host query the index answers each sample at once: its nearest triangle is
            // the one our own query's polygon would give back (the first of the equally close
            // triangles lies in that polygon), so asking for the polygon first would only repeat it.
            std::size_t asked = 0;
            const std::vector<PolygonHit>* hits = query && globalSamples ? &sampleHits[id - wave] : nullptr;
            const ClosestPolygonQuery answered = [hits, &asked](const Point&) {
                return asked < hits->size() ? (*hits)[asked++] : PolygonHit{};
            };
            SampleResult sampled = sampleIsland(sampleIds[id - wave], scales.points, body.points, surface,
                                                options.driverRegionMode, patch,
                                                hits ? answered : ClosestPolygonQuery{}, &index);
            if (!sampled.error.empty()) {
                error = std::move(sampled.error);
                return;
            }
            const std::vector<DriverSample>& samples = sampled.samples;
            // The rest frame only orients the driver normal and the footprint here; it does not
            // leave the builder, as the text does not carry it.
            const Matrix4 frame =
                samples.empty() ? Matrix4::identity() : restFrame(samples.front(), body.points);
            const DriverNormal driver = driverNormalAndStability(samples, body.points, frame);
            island.driverNormal = driver.normal;
            island.driverNormalStability = driver.stability;
            island.samples.assign(samples.begin(), samples.end());

            const Vec3 faceNormal =
                islandFaceNormal(partition.islandPolygons[id], scales, scalesStarts, frame.row(2));
            computeFootprint(vertices, scales.points, faceNormal, frame, island);

            island.footprintAxis = stableUnit(island.footprintAxis);
            island.footprintNormal = stableUnit(island.footprintNormal);
            island.driverNormal = stableUnit(island.driverNormal);

            std::vector<Point> islandPoints;
            islandPoints.reserve(vertices.size());
            for (std::int32_t v : vertices)
                islandPoints.push_back(scales.points[static_cast<std::size_t>(v)]);
            CollisionHull hull = buildCollisionHull(islandPoints);
            island.collisionHull.assign(hull.points.begin(), hull.points.end());
            island.collisionTriangles.assign(hull.triangles.begin(), hull.triangles.end());
        });
        for (std::string& error : taskErrors) {
            if (!error.empty()) return failure(std::move(error));
        }
    }
    sampleIds = {};
    sampleHits = {};
    if (progress && !progress(count, count)) return interruption();

    // Island extraction never makes an island without vertices; were there one, it would get no
    // record, and the ids of those after it would close up.
    BindData bind;
    std::vector<std::int32_t> anchorPolygons;
    bind.islands.reserve(count);
    anchorPolygons.reserve(count);
    for (std::size_t id = 0; id < count; ++id) {
        if (partition.islandVertices[id].empty()) continue;
        bind.islands.push_back(std::move(islands[id]));
        anchorPolygons.push_back(anchors[id]);
    }
    islands = {};
    if (!needAnchor) anchorPolygons.assign(bind.islands.size(), -1);

    bind.spacingEdges = neighbourEdges(bind.islands, options.spacingNeighborCount,
                                       options.spacingNeighborRadius, options.spacingRegionMode,
                                       options.spacingRegionRings, surface, anchorPolygons, execution);
    const bool sameRegion = options.collisionRegionMode == options.spacingRegionMode &&
                            (options.collisionRegionMode == RegionMode::Global ||
                             options.collisionRegionRings == options.spacingRegionRings);
    if (sameRegion) {
        bind.collisionEdges = bind.spacingEdges;
    } else {
        bind.collisionEdges = neighbourEdges(
            bind.islands, options.spacingNeighborCount, options.spacingNeighborRadius,
            options.collisionRegionMode, options.collisionRegionRings, surface, anchorPolygons, execution);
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
                      const BindOptions& options, const BuildProgress& progress, Execution execution) {
    BuildResult out = buildBindRecord(scales, body, query, options, progress, execution);
    if (out.ok) out.text = writeBindText(out.bind);
    return out;
}

}  // namespace vorlan
