/*
 * Reduces a mesh's connectivity to a signature and compares the current meshes with the signatures
 * kept in a bind. One running hash takes in the values, so the order of the add calls is part of
 * the result and saved binds depend on it.
 */
#include "core/record/Topology.h"

namespace vorlan {

namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

struct Fnv1a {
    std::uint64_t hash = kFnvOffsetBasis;
    // Two's-complement bytes, least significant first, whatever the machine's byte order.
    void add(std::int32_t value) {
        // Unsigned, so the shifts bring in zeros: -2 becomes 0xfffffffe and feeds fe, ff, ff, ff.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (bits >> shift) & 0xffu;
            hash *= kFnvPrime;
        }
    }
};

}  // namespace

TopologySignature computeTopologySignature(std::int32_t vertexCount,
                                           const std::vector<std::int32_t>& polygonVertexCounts,
                                           const std::vector<std::int32_t>& polygonVertexIds) {
    Fnv1a fnv;
    fnv.add(vertexCount);
    // Each length precedes its list, marking where the list ends: counts {3} with ids {3, 0, 1}
    // feed 1, 3, 3, 3, 0, 1.
    fnv.add(static_cast<std::int32_t>(polygonVertexCounts.size()));
    for (std::int32_t count : polygonVertexCounts) fnv.add(count);
    fnv.add(static_cast<std::int32_t>(polygonVertexIds.size()));
    for (std::int32_t id : polygonVertexIds) fnv.add(id);
    return {vertexCount, static_cast<std::int32_t>(polygonVertexCounts.size()), fnv.hash};
}

std::string topologyMismatchMessage(const std::string& meshName) {
    return meshName + " mesh topology does not match the bind. Rebind with vorlanBind.";
}

bool matchesSignature(const TopologySignature& actual, const TopologySignature& expected,
                      const std::string& meshName, std::string& message) {
    if (actual == expected) return true;
    message = topologyMismatchMessage(meshName);
    return false;
}

bool checkBindTopology(const BindData& bind, const TopologySignature& target, const TopologySignature& driver,
                       std::string& message) {
    // A match leaves the message alone, so without this an earlier call's text would survive
    // success.
    message.clear();
    // A driver mismatch ends the && before the target check can overwrite its message.
    return matchesSignature(driver, bind.driverTopology, "Driver", message) &&
           matchesSignature(target, bind.targetTopology, "Target", message);
}

}  // namespace vorlan
