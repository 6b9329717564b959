// Shading membership: new meshes start in initialShadingGroup; sets -e -forceElement moves a
// shape and listConnections on its instObjGroups agrees, through undo and deformer creation.
#include "HostTestSupport.h"

namespace {

using V = std::vector<std::string>;

class Shading : public hosttest::HostTest {
protected:
    static V engineOf(const std::string& shape) {
        return ok("listConnections -type \"shadingEngine\" " + shape + ".instObjGroups");
    }
};

TEST_F(Shading, MembershipFollowsForceElementAndUndo) {
    hosttest::quad("q");
    hosttest::quad("r");
    EXPECT_EQ(engineOf("qShape"), V{"initialShadingGroup"});
    EXPECT_EQ(ok("listConnections -s 1 -d 0 initialShadingGroup.dagSetMembers"), (V{"qShape", "rShape"}));

    ok("createNode shadingEngine -n red");
    ok("sets -e -forceElement red q");
    EXPECT_EQ(engineOf("qShape"), V{"red"});
    EXPECT_EQ(ok("listConnections -s 1 -d 0 initialShadingGroup.dagSetMembers"), V{"rShape"});
    // Forcing into the set a shape is already in changes nothing.
    ok("sets -e -forceElement red qShape");
    EXPECT_EQ(ok("listConnections -s 1 -d 0 red.dagSetMembers"), V{"qShape"});

    ok("undo");
    ok("undo");
    EXPECT_EQ(engineOf("qShape"), V{"initialShadingGroup"});
    ok("redo");
    EXPECT_EQ(engineOf("qShape"), V{"red"});
}

TEST_F(Shading, DeformedShapeKeepsItsEngineAndItsOriginalHasNone) {
    ok(std::string("loadPlugin \"") + VORLAN_DEFORMER_PLUGIN + "\"");
    hosttest::quad("q");
    ok("createNode shadingEngine -n red; sets -e -forceElement red q");
    ok("deformer -type hostOffsetDeformer q");
    EXPECT_EQ(engineOf("qShape"), V{"red"});
    EXPECT_EQ(engineOf("qShapeOrig"), V{});
    vorlanhost::newScene();
    ok("unloadPlugin hostDeformerPlugin");
}

}  // namespace
