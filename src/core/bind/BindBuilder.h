// The bind builder: two meshes in, one bind record (and its text) out. It extracts the islands
// of the scales mesh, measures each at rest, glues it to the body through driver samples,
// builds its collision hull, chooses spacing and collision neighbours, and signs both meshes'
// topology. Pure logic over two snapshots and a closest-polygon query on the body, so the
// plug-in (with the host's query) and the command-line tool (with BodyTriangleIndex) share it.
// The islands are measured and their neighbours listed in parallel, with the same result as one
// thread; a caller's query is asked from the calling thread only. It keeps no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/base/Parallel.h"
#include "core/bind/DriverSampling.h"
#include "core/bind/MeshSnapshot.h"
#include "core/record/BindData.h"

namespace vorlan {

struct BindOptions {
    std::int32_t sampleCount = 16;                      // > 0: most driver samples per island
    std::int32_t spacingNeighborCount = 6;              // > 0: most neighbours listed per island
    double spacingNeighborRadius = 0.0;                 // >= 0: largest center distance of an edge; 0 = none
    RegionMode driverRegionMode = RegionMode::Global;   // Patch: samples only on the local driver patch
    std::int32_t driverRegionRings = 12;                // >= 0
    RegionMode spacingRegionMode = RegionMode::Global;  // Patch: neighbours only within the driver patch
    std::int32_t spacingRegionRings = 8;                // >= 0
    RegionMode collisionRegionMode = RegionMode::Global;
    std::int32_t collisionRegionRings = 8;  // >= 0
};

// Called on the calling thread before each island is built (islandsDone = 0 .. islandCount - 1)
// and once more when every island is built (islandsDone = islandCount), before the neighbour
// edges; returning false stops the build, which then fails with `interrupted` set. The islands
// are built in parallel waves of a few thousand, each announced island by island before it runs.
using BuildProgress = std::function<bool(std::size_t islandsDone, std::size_t islandCount)>;

struct BuildResult {
    bool ok = false;
    bool interrupted = false;  // the progress callback stopped the build
    std::string error;         // "vorlanBind: ..." on failure; empty on success
    BindData bind;             // the finished record, nothing in it that `text` lacks; empty on failure
    std::string text;          // writeBindText of `bind`; empty on failure
    std::int32_t islandCount = 0;
};

// The whole build. Fails, with nothing returned but the message, on bad input (malformed mesh
// lists, non-finite points, options out of range) and when an island cannot be glued to the
// body. `query` must answer for the body snapshot; when it is empty, the core's own
// BodyTriangleIndex answers. `progress`, when given, hears how far the build is and may stop it.
// `execution` Serial runs every stage on the calling thread (the result is the same).
BuildResult buildBind(const MeshSnapshot& scales, const MeshSnapshot& body, const ClosestPolygonQuery& query,
                      const BindOptions& options, const BuildProgress& progress = {},
                      Execution execution = Execution::Automatic);

// The same without writing the text (bind text cost left out); `text` stays empty.
BuildResult buildBindRecord(const MeshSnapshot& scales, const MeshSnapshot& body,
                            const ClosestPolygonQuery& query, const BindOptions& options,
                            const BuildProgress& progress = {}, Execution execution = Execution::Automatic);

}  // namespace vorlan
