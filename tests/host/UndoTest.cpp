// Modifiers and the undo queue restore exactly: a deleted node comes back with its name,
// values, connections and DAG place; redo repeats the edit.
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MObjectHandle.h>
#include <maya/MPlugArray.h>

#include "HostTestSupport.h"

namespace {

class Undo : public hosttest::PluginHostTest {
protected:
    void SetUp() override {
        PluginHostTest::SetUp();
        ok("createNode hostTestNode -n up; createNode hostTestNode -n mid; createNode hostTestNode -n down");
        // The 4 set on mid.input is hidden by the connection made right after it, so mid reads 2.5
        // while up drives it.
        ok("setAttr up.input 1.25; setAttr mid.input 4; connectAttr up.output mid.input -f; "
           "connectAttr mid.output down.input");
    }
    // Name, input value and every connection of a node, as text.
    static std::string state(const std::string& name) {
        MObject node = vorlanhost::findNode(name);
        // The word "missing" lets the tests compare existence and content through the same string.
        if (node.isNull()) return "missing";
        MFnDependencyNode fn(node);
        // std::to_string prints six decimals, which is why the expected texts below say 18.000000.
        std::string s = fn.name().str() + " in=" + std::to_string(fn.findPlug("input", true).asDouble());
        MPlugArray plugs;
        fn.getConnections(plugs);
        for (unsigned int i = 0; i < plugs.length(); ++i) {
            MPlugArray other;
            // Both directions are asked for, so the text covers what drives the node as well as
            // what it drives.
            plugs[i].connectedTo(other, true, true);
            for (unsigned int k = 0; k < other.length(); ++k)
                s += " " + plugs[i].name().str() + "~" + other[k].name().str();
        }
        return s;
    }
};

TEST_F(Undo, DeletedNodeReturnsWithNameValuesAndConnections) {
    const std::string before = state("mid");
    // A handle tells two conditions apart: after the delete the node is no longer valid in the
    // scene, yet still alive, because undo needs the same object back.
    MObjectHandle handle(vorlanhost::findNode("mid"));
    MDGModifier mod;
    ASSERT_TRUE(mod.deleteNode(handle.object()));
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(state("mid"), "missing");
    EXPECT_FALSE(handle.isValid());
    EXPECT_TRUE(handle.isAlive());
    EXPECT_EQ(state("down").find("mid"), std::string::npos);
    ASSERT_TRUE(mod.undoIt());
    EXPECT_TRUE(handle.isValid());
    EXPECT_EQ(state("mid"), before);
    // This value passes through the whole restored chain: 1.25 * 2 * 2 * 2 = 10.
    EXPECT_EQ(MFnDependencyNode(vorlanhost::findNode("down")).findPlug("output", true).asDouble(),
              2.0 * 2.0 * 2.5);
    // The same modifier deletes again and restores again.
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(state("mid"), "missing");
    ASSERT_TRUE(mod.undoIt());
    EXPECT_EQ(state("mid"), before);
}

TEST_F(Undo, CommandsUndoAndRedoThroughTheQueue) {
    const std::string before = state("mid");
    // The depth is compared relative to this start, since the commands run in SetUp are on the
    // queue too.
    const size_t depth = vorlanhost::undoDepth();
    ok("delete mid");
    EXPECT_EQ(vorlanhost::undoDepth(), depth + 1);
    ok("undo");
    EXPECT_EQ(state("mid"), before);
    ok("redo");
    EXPECT_EQ(state("mid"), "missing");
    // This undo leaves the delete waiting in redo, so the rename has something to clear.
    ok("undo");
    ok("rename mid middle");
    EXPECT_EQ(vorlanhost::redoDepth(), 0u) << "a new command clears redo";
    ok("undo");
    EXPECT_EQ(state("mid"), before);
    // Undo past the start only warns.
    while (vorlanhost::undoDepth() > 0) ok("undo");
    // The queue is now empty. The result is kept here because the undo succeeds and its outcome
    // shows in the message.
    const auto r = vorlanhost::run("undo");
    EXPECT_TRUE(r.ok());
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].kind, vorlanhost::MessageKind::Warning);
    // Draining the queue also took back the createNode commands of SetUp.
    EXPECT_EQ(state("up"), "missing");
}

TEST_F(Undo, ModifierEditsUndoInReverseOrder) {
    MFnDependencyNode up(vorlanhost::findNode("up"));
    MDGModifier mod;
    MObject made = mod.createNode("hostTestNode");
    // The new node's object can be named and connected before doIt; the edits are queued and run
    // together, in this order.
    mod.renameNode(made, "fresh");
    mod.newPlugValueDouble(up.findPlug("input", true), 9.0);
    mod.connect(up.findPlug("output", true), MFnDependencyNode(made).findPlug("input", true));
    mod.commandToExecute("createNode hostTestNode -n viaCommand");
    ASSERT_TRUE(mod.doIt());
    // The new node reads up's output, 2 * 9 = 18, which shows that the value edit and the
    // connection both took effect.
    EXPECT_EQ(state("fresh"), "fresh in=18.000000 fresh.input~up.output");
    EXPECT_NE(state("viaCommand"), "missing");
    ASSERT_TRUE(mod.undoIt());
    EXPECT_EQ(state("fresh"), "missing");
    EXPECT_EQ(state("viaCommand"), "missing");
    EXPECT_EQ(up.findPlug("input", true).asDouble(), 1.25);
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(state("fresh"), "fresh in=18.000000 fresh.input~up.output");
    EXPECT_NE(state("viaCommand"), "missing");
}

TEST_F(Undo, DeletingATransformTakesItsShapeAndUndoRestoresTheHierarchy) {
    hosttest::quad("q");
    ok("createNode transform -n grp");
    MFnDagNode grp(vorlanhost::findNode("grp"));
    MObject q = vorlanhost::findNode("q");
    // This puts q below grp, so deleting grp has to take two further levels with it, q and qShape.
    grp.addChild(q);
    ok("sets -e -forceElement initialShadingGroup q");
    ok("delete grp");
    EXPECT_TRUE(vorlanhost::findNode("qShape").isNull());
    ok("undo");
    ASSERT_FALSE(vorlanhost::findNode("qShape").isNull());
    EXPECT_EQ(MDagPath::getAPathTo(vorlanhost::findNode("qShape")).fullPathName(), MString("|grp|q|qShape"));
    // Set membership is a connection on the shape, so it has to return along with the DAG path.
    EXPECT_EQ(ok("listConnections -type shadingEngine qShape.instObjGroups"),
              std::vector<std::string>{"initialShadingGroup"});
}

TEST_F(Undo, DagModifierCreatesShapesUnderNewTransforms) {
    MDagModifier mod;
    // A shape type yields its new parent transform, not the shape; the mesh is reached as child 0
    // after doIt.
    MObject transform = mod.createNode("mesh");
    ASSERT_TRUE(transform.hasFn(MFn::kTransform));
    ASSERT_TRUE(mod.doIt());
    MFnDagNode fn(transform);
    ASSERT_EQ(fn.childCount(), 1u);
    EXPECT_TRUE(fn.child(0).hasFn(MFn::kMesh));
    ASSERT_TRUE(mod.undoIt());
    EXPECT_FALSE(MObjectHandle(transform).isValid());
    ASSERT_TRUE(mod.doIt());
    // One child, not two: redo brings the shape back without adding a second one.
    EXPECT_EQ(MFnDagNode(transform).childCount(), 1u);
}

}  // namespace
