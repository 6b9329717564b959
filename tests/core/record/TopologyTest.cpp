/*
 * Checks that mesh connectivity is condensed into a signature that reacts to every tested change,
 * and that a bind is accepted only for meshes whose signatures match the stored ones. Signatures
 * are built from a vertex count, a list of polygon sizes and one flat list of vertex ids. The last
 * test stores two of them in a BindData and passes candidates to checkBindTopology, which returns
 * a verdict and fills in a message.
 */
#include <gtest/gtest.h>

#include "core/record/Topology.h"

namespace vorlan {
namespace {

TEST(Topology, SingleTriangleSignature) {
    const TopologySignature s = computeTopologySignature(3, {3}, {0, 1, 2});
    EXPECT_EQ(s.vertexCount, 3);
    EXPECT_EQ(s.polygonCount, 1);
    // The exact value is pinned, so a changed hash computation fails here even if it still tells
    // meshes apart.
    EXPECT_EQ(s.hash, 8990976820432766004ULL);
}

TEST(Topology, OrderAndNumberingChangeTheHash) {
    const std::vector<std::int32_t> counts{3, 4};
    // The sizes {3, 4} cut this list into 0,1,2 and 1,3,4,2; sizes {4, 3} would cut it into
    // 0,1,2,1 and 3,4,2, so ids alone cannot identify the mesh.
    const std::vector<std::int32_t> ids{0, 1, 2, 1, 3, 4, 2};
    const std::uint64_t base = computeTopologySignature(5, counts, ids).hash;
    struct Row {
        const char* name;
        std::int32_t vertexCount;
        std::vector<std::int32_t> counts, ids;
    } rows[] = {
        {"reversed polygon", 5, counts, {2, 1, 0, 1, 3, 4, 2}},
        {"renumbered vertex", 5, counts, {0, 1, 2, 1, 3, 5, 2}},
        {"extra vertex", 6, counts, ids},
        {"split differently", 5, {4, 3}, ids},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(computeTopologySignature(row.vertexCount, row.counts, row.ids).hash, base);
    }
    const TopologySignature empty = computeTopologySignature(0, {}, {});
    EXPECT_NE(empty.hash, 0u);
    EXPECT_EQ(empty.vertexCount, 0);
}

TEST(Topology, DriverIsReportedFirst) {
    BindData bind;
    bind.targetTopology = computeTopologySignature(3, {3}, {0, 1, 2});
    bind.driverTopology = computeTopologySignature(4, {4}, {0, 1, 2, 3});
    // Same counts as the bound target with the winding reversed, so only the hash can reveal the
    // target mismatch.
    const TopologySignature wrong = computeTopologySignature(3, {3}, {2, 1, 0});
    struct Row {
        const char* name;
        TopologySignature target, driver;
        bool ok;
        const char* message;
    } rows[] = {
        {"both match", bind.targetTopology, bind.driverTopology, true, ""},
        {"target differs", wrong, bind.driverTopology, false,
         "Target mesh topology does not match the bind. Rebind with vorlanBind."},
        {"driver differs", bind.targetTopology, wrong, false,
         "Driver mesh topology does not match the bind. Rebind with vorlanBind."},
        {"both differ", wrong, wrong, false,
         "Driver mesh topology does not match the bind. Rebind with vorlanBind."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts non-empty so the matching row proves that success clears old text.
        std::string message = "stale";
        EXPECT_EQ(checkBindTopology(bind, row.target, row.driver, message), row.ok);
        EXPECT_EQ(message, row.message);
    }
}

}  // namespace
}  // namespace vorlan
