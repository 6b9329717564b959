// Topology signatures of host meshes: thin readers that hand a mesh's polygon lists to the
// core's signature and bind checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "core/record/BindData.h"

namespace vorlan {

// The last polygon lists a signature was computed from. Hashing is byte by byte and strictly
// serial, while comparing lists runs at memory speed, so a mesh whose lists have not changed
// since the last evaluation gets its signature back without hashing it again.
struct TopologyMemo {
    std::int32_t vertexCount = -1;
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> ids;
    TopologySignature signature;
};

// Reads the per-polygon vertex counts and ids of `mesh`; a mesh that cannot be read is reported
// through the host's API-error report and its status returned, with `signature` unchanged.
MStatus meshTopologySignature(const MObject& mesh, TopologySignature& signature,
                              TopologyMemo* memo = nullptr);

// True when the mesh reads and its signature equals `expected`; otherwise `message` becomes
// "<meshName> mesh topology does not match the bind. Rebind with vorlanBind.".
bool matchesSignature(const MObject& mesh, const TopologySignature& expected, const std::string& meshName,
                      std::string& message, TopologyMemo* memo = nullptr);

// The driver is checked first (as "Driver") and the target only when the driver matches (as
// "Target"), so a message never names both.
bool checkBindTopology(const BindData& bind, const MObject& target, const MObject& driver,
                       std::string& message, TopologyMemo* targetMemo = nullptr,
                       TopologyMemo* driverMemo = nullptr);

}  // namespace vorlan
