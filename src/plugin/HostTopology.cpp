/*
 * Decides whether a mesh still has the topology a bind was made for. The mesh's polygon lists
 * become a signature, which is compared with the one stored in the bind; checkBindTopology does
 * this for the driver and then the target. A memo lets an unchanged mesh skip the hashing, though
 * its lists are still read and compared on each call.
 */
#include "plugin/HostTopology.h"

#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>

#include <utility>

#include "core/record/Topology.h"
#include "plugin/HostConvert.h"
#include "plugin/StatusCheck.h"

namespace vorlan {

namespace {

bool sameList(const MIntArray& list, const std::vector<std::int32_t>& known) {
    if (list.length() != known.size()) return false;
    for (unsigned int i = 0; i < list.length(); ++i)
        if (list[i] != known[i]) return false;
    return true;
}

}  // namespace

MStatus meshTopologySignature(const MObject& mesh, TopologySignature& signature, TopologyMemo* memo) {
    MStatus status;
    MFnMesh fn(mesh, &status);
    VORLAN_CHECK(status);
    MIntArray counts, ids;
    VORLAN_CHECK(fn.getVertices(counts, ids));
    const int vertexCount = fn.numVertices(&status);
    VORLAN_CHECK(status);
    // The vertex count is compared as well, since vertices outside any polygon appear in neither
    // list. A fresh memo holds -1, which no mesh has, so it cannot match.
    if (memo != nullptr && memo->vertexCount == vertexCount && sameList(counts, memo->counts) &&
        sameList(ids, memo->ids)) {
        signature = memo->signature;
        return MStatus::kSuccess;
    }
    std::vector<std::int32_t> countList = toInt32Vector(counts), idList = toInt32Vector(ids);
    signature = computeTopologySignature(vertexCount, countList, idList);
    if (memo != nullptr) {
        // Filled only after the signature is computed, because the moves take both lists away.
        memo->vertexCount = vertexCount;
        memo->counts = std::move(countList);
        memo->ids = std::move(idList);
        memo->signature = signature;
    }
    return MStatus::kSuccess;
}

bool matchesSignature(const MObject& mesh, const TopologySignature& expected, const std::string& meshName,
                      std::string& message, TopologyMemo* memo) {
    TopologySignature actual;
    if (!meshTopologySignature(mesh, actual, memo)) {
        message = topologyMismatchMessage(meshName);
        return false;
    }
    return vorlan::matchesSignature(actual, expected, meshName, message);
}

bool checkBindTopology(const BindData& bind, const MObject& target, const MObject& driver,
                       std::string& message, TopologyMemo* targetMemo, TopologyMemo* driverMemo) {
    // Drops any text the caller's string still holds from an earlier check.
    message.clear();
    return matchesSignature(driver, bind.driverTopology, "Driver", message, driverMemo) &&
           matchesSignature(target, bind.targetTopology, "Target", message, targetMemo);
}

}  // namespace vorlan
