// Topology signatures tie a bind to the exact meshes it was made from: the island ids, the
// driver samples' body vertex ids and every per-vertex list index into those meshes. A
// signature ignores positions and changes when vertices, polygons or their order change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record/BindData.h"

namespace vorlan {

// FNV-1a 64 over the vertex count, the polygon count, every polygon's vertex count, the length
// of the flat id list and every id, each fed as four little-endian bytes.
TopologySignature computeTopologySignature(std::int32_t vertexCount,
                                           const std::vector<std::int32_t>& polygonVertexCounts,
                                           const std::vector<std::int32_t>& polygonVertexIds);

// "<meshName> mesh topology does not match the bind. Rebind with vorlanBind.": also what a mesh
// whose topology cannot be read at all is told.
std::string topologyMismatchMessage(const std::string& meshName);

// True when `actual` equals `expected`; otherwise `message` becomes
// "<meshName> mesh topology does not match the bind. Rebind with vorlanBind.".
bool matchesSignature(const TopologySignature& actual, const TopologySignature& expected,
                      const std::string& meshName, std::string& message);

// Clears `message`, checks the driver (named "Driver") and only then the target ("Target"), so
// the driver is the one reported when both differ.
bool checkBindTopology(const BindData& bind, const TopologySignature& target, const TopologySignature& driver,
                       std::string& message);

}  // namespace vorlan
