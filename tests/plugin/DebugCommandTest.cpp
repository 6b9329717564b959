// vorlanDebugDraw as a user runs it: locators created, replaced and cleared with undo and redo,
// its flags and its refusals, and the contact report as its result.
#include <maya/MFnDependencyNode.h>

#include <string>
#include <vector>

#include "DebugSceneSupport.h"
#include "plugin/ContactReportReader.h"
#include "plugin/NodeNames.h"

namespace plugintest {
namespace {

using vorlanhost::Message;
using vorlanhost::MessageKind;

// Every test starts from a scene with the deformer vd and an empty message list, so the messages
// it checks come from its own commands.
class DebugCommand : public DebugScene {
protected:
    void SetUp() override {
        DebugScene::SetUp();
        // Built once and shared by all tests of the fixture. It is const, and the scene is built
        // from it again for each test.
        static const Creature creature = makeCreature(12);
        buildScene(creature);
        vorlanhost::clearMessages();
    }
    static std::vector<std::string> locators() { return ok("ls -type vorlanDebugLocator"); }
    static std::vector<std::string> selection() { return ok("ls -selection"); }
    // An empty result becomes an empty string, so a missing value fails the comparison instead of
    // calling front on an empty vector.
    static std::string get(const std::string& plug) {
        const std::vector<std::string> r = ok("getAttr " + plug);
        return r.empty() ? "" : r.front();
    }
    // Asks for the source side alone, so the answer is the node that feeds the locator's
    // vorlanNode plug, or an empty string when nothing is connected.
    static std::string linkOf(const std::string& shape) {
        const std::vector<std::string> r =
            ok("listConnections -source true -destination false " + shape + ".vorlanNode");
        return r.empty() ? "" : r.front();
    }
};

TEST(NodeNames, SanitizeGivesNamesEveryNodeAccepts) {
    struct Row {
        const char* input;
        const char* expected;
    };
    // Replacement works on bytes: an accented letter of two UTF-8 bytes becomes two underscores. A
    // leading digit is kept behind an added underscore, so "9" becomes "_9", and an empty name
    // becomes "_".
    const Row rows[] = {
        {"vorlan1", "vorlan1"}, {"my:deformer 1", "my_deformer_1"}, {"1abc", "_1abc"},      {"", "_"},
        {"a-b.c|d", "a_b_c_d"}, {"\xc3\xa9t\xc3\xa9", "__t__"},     {"_9lives", "_9lives"}, {"9", "_9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(vorlan::sanitizeNodeName(row.input), row.expected);
    }
}

TEST_F(DebugCommand, CreatesALinkedLocatorWithTheGivenSwitches) {
    struct Row {
        const char* name;
        const char* args;
        const char* locator;  // transform name
        // Expected attribute values as getAttr prints them. The modes current, radius, capsule,
        // convexHull and all read back as 0 to 4, and hull is accepted as another word for 3.
        const char *mode, *edges, *collision, *lift, *xray;
    };
    // When a switch and its opposite are both given, the later one wins: "-lift -noLift" leaves 0
    // and "-noLift -li" leaves 1. Short and long flags are mixed to cover both spellings.
    const Row rows[] = {
        {"defaults", "vd", "vorlanDebug_vd", "0", "1", "1", "0", "0"},
        {"hull", "-mode hull vd", "vorlanDebug_vd", "3", "1", "1", "0", "0"},
        {"mode word lowercased", "-m ConvexHull vd", "vorlanDebug_vd", "3", "1", "1", "0", "0"},
        {"all, no edges, no collision", "-mode all -ne -noCollision vd", "vorlanDebug_vd", "4", "0", "0", "0",
         "0"},
        {"lift then noLift", "-mode capsule -lift -noLift vd", "vorlanDebug_vd", "2", "1", "1", "0", "0"},
        {"noLift then lift", "-mode Radius -noLift -li vd", "vorlanDebug_vd", "1", "1", "1", "1", "0"},
        {"xray", "-xr -mode current vd", "vorlanDebug_vd", "0", "1", "1", "0", "1"},
        {"xray then noXray", "-xray -nx vd", "vorlanDebug_vd", "0", "1", "1", "0", "0"},
        {"named", "-name look vd", "look", "0", "1", "1", "0", "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ok("select -clear");
        // Read after the selection is cleared, so that the difference checked below counts the
        // debug command alone.
        const std::size_t undo = vorlanhost::undoDepth();
        vorlanhost::clearMessages();
        const std::vector<std::string> result = ok(std::string("vorlanDebugDraw ") + row.args);
        const std::string locator = row.locator, shape = locator + "Shape";
        // The result is the transform's path, with a leading bar because it sits directly under
        // the world. The listing by type gives the shape's name instead.
        EXPECT_EQ(result, std::vector<std::string>{"|" + locator});
        EXPECT_EQ(locators(), std::vector<std::string>{shape});
        EXPECT_EQ(linkOf(shape), "vd");
        EXPECT_EQ(get(shape + ".debugMode"), row.mode);
        EXPECT_EQ(get(shape + ".showEdges"), row.edges);
        EXPECT_EQ(get(shape + ".showCollision"), row.collision);
        EXPECT_EQ(get(shape + ".showLift"), row.lift);
        EXPECT_EQ(get(shape + ".xray"), row.xray);
        EXPECT_EQ(get(shape + ".lineWidth"), "2") << "the rest keep their defaults";
        EXPECT_EQ(selection(), std::vector<std::string>{locator});
        const std::vector<Message> info = {
            {MessageKind::Info, "vorlanDebugDraw: created live debug locator |" + locator + " for vd."}};
        EXPECT_EQ(vorlanhost::messages(), info);
        // Creating the locator, linking it, setting its switches and selecting it make a single
        // undo step.
        EXPECT_EQ(vorlanhost::undoDepth(), undo + 1);
        // The undo also prepares the next row, which expects exactly one locator and mostly uses
        // the same default name.
        ok("undo");
        EXPECT_TRUE(locators().empty());
    }
}

TEST_F(DebugCommand, RefusesBadArgumentsAndChangesNothing) {
    // The scene needs something for each refusal to run into: a second deformer with its own
    // locator "theirs", and a transform whose two children must not be lost.
    addMesh("other", makeCreature(4).scales);
    ok("deformer -type vorlan -name vd2 otherShape");
    ok("createNode transform -name crowded");
    ok("createNode transform -name kid1 -parent crowded");
    ok("createNode transform -name kid2 -parent crowded");
    ok("vorlanDebugDraw -name theirs vd2");
    struct Row {
        const char* name;
        const char* select;  // selection before the command
        const char* args;
        std::string error;  // the whole message, or the part of it that names what the host refused
    };
    const std::string modeError =
        "vorlanDebugDraw: -mode requires current, radius, capsule, convexHull, or all.";
    const Row rows[] = {
        {"flag in another case", "", "-Mode all vd", "-Mode"},
        {"mode without value", "", "vd -mode", "-mode"},
        {"unknown mode", "", "-mode sphere vd", modeError},
        {"name without value", "", "vd -name", "-name"},
        {"two targets", "", "vd vd2", "vorlanDebugDraw"},
        {"report with clear", "", "-report -clear vd",
         "vorlanDebugDraw: -report cannot be combined with -clear."},
        {"not a deformer", "", "bodyShape", "vorlanDebugDraw target must be a vorlan deformer node."},
        {"no such target", "", "nothing", "vorlanDebugDraw: no object matches name nothing."},
        {"ambiguous target", "", "vd*", "vorlanDebugDraw: vd* matches more than one object."},
        {"nothing selected", "", "",
         "vorlanDebugDraw requires a vorlan node argument or selected vorlan node."},
        {"mesh selected first", "scales vd", "", "vorlanDebugDraw target must be a vorlan deformer node."},
        {"transform with two children", "", "-name crowded vd",
         "vorlanDebugDraw: refusing to replace a transform with unrelated children: crowded"},
        {"another deformer's locator", "", "-name theirs vd",
         "vorlanDebugDraw: locator does not belong to the requested vorlan node: theirs"},
        {"an unrelated node", "", "-name body vd",
         "vorlanDebugDraw: name belongs to an unrelated node: body"},
        {"clearing another deformer's locator", "", "-clear -name theirs vd",
         "vorlanDebugDraw: locator does not belong to the requested vorlan node: theirs"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second select is added when the row names something. "scales vd" keeps that order,
        // so the mesh comes first and the command refuses it although a deformer follows.
        ok(std::string("select -clear ") + (*row.select ? std::string("; select ") + row.select : ""));
        const std::vector<std::string> before = ok("ls");
        const std::size_t undo = vorlanhost::undoDepth();
        vorlanhost::clearMessages();
        // Uses run and not ok, because here the command is expected to fail.
        const vorlanhost::CommandRun r = vorlanhost::run(std::string("vorlanDebugDraw ") + row.args);
        EXPECT_FALSE(r.ok());
        ASSERT_FALSE(vorlanhost::messages().empty());
        // The host checks the declared syntax first and speaks for the flags it refuses; its
        // message names the flag. Everything past that check is the command's own message.
        const Message& first = vorlanhost::messages().front();
        EXPECT_EQ(first.kind, MessageKind::Error);
        // Searching backwards from position 0 is a test for a prefix. The bare command name has 15
        // characters and fails the length test, so it is looked for inside the host's message,
        // while the command's own messages must match in full.
        if (row.error.rfind("vorlanDebugDraw", 0) == 0 && row.error.size() > 16) {
            EXPECT_EQ(first.text, row.error);
        } else {
            EXPECT_NE(first.text.find(row.error), std::string::npos) << first.text;
        }
        // Names, the other locator's link and the undo depth together show that a refused command
        // left nothing behind, not even an empty undo step.
        EXPECT_EQ(ok("ls"), before);
        EXPECT_EQ(linkOf("theirsShape"), "vd2");
        EXPECT_EQ(vorlanhost::undoDepth(), undo);
    }
}

// A second run replaces the first locator; its undo brings the first back, selection and all.
TEST_F(DebugCommand, ReplacesItsOwnLocatorAndUndoBringsItBack) {
    ok("vorlanDebugDraw -mode radius vd");
    // The handle tells this node from a later one with the same name, which the name alone cannot
    // do.
    const MObject first = vorlanhost::findNode("vorlanDebug_vdShape");
    // Gives the undo a selection of its own to restore. Without it the first run's locator would
    // still be selected, and its return would prove little.
    ok("select body");
    ok("vorlanDebugDraw -mode all vd");
    EXPECT_EQ(locators(), std::vector<std::string>{"vorlanDebug_vdShape"});
    EXPECT_FALSE(vorlanhost::findNode("vorlanDebug_vdShape") == first);
    EXPECT_EQ(get("vorlanDebug_vdShape.debugMode"), "4");

    ok("undo");
    EXPECT_EQ(locators(), std::vector<std::string>{"vorlanDebug_vdShape"});
    // Undo must bring back the same node, not a fresh copy with equal settings.
    EXPECT_TRUE(vorlanhost::findNode("vorlanDebug_vdShape") == first);
    EXPECT_EQ(get("vorlanDebug_vdShape.debugMode"), "1");
    EXPECT_EQ(linkOf("vorlanDebug_vdShape"), "vd");
    EXPECT_EQ(selection(), std::vector<std::string>{"body"});

    ok("redo");
    EXPECT_EQ(get("vorlanDebug_vdShape.debugMode"), "4");
    EXPECT_EQ(selection(), std::vector<std::string>{"vorlanDebug_vd"});
}

TEST_F(DebugCommand, ClearRemovesTheDeformersLocatorsUndoably) {
    // Nothing to clear: still a success, undoable with nothing to undo.
    std::size_t undo = vorlanhost::undoDepth();
    // The default name is returned even though no such locator exists, and without the leading bar
    // that a creation gives.
    EXPECT_EQ(ok("vorlanDebugDraw -clear vd"), std::vector<std::string>{"vorlanDebug_vd"});
    EXPECT_EQ(vorlanhost::undoDepth(), undo + 1);
    ok("undo");

    ok("vorlanDebugDraw vd");
    // Another name adds a second locator for the same deformer. Replacement concerns the locator
    // of the requested name, so both remain.
    ok("vorlanDebugDraw -name second vd");
    ok("select body");
    EXPECT_EQ(locators().size(), 2u);
    undo = vorlanhost::undoDepth();
    // Without a name, clear takes both locators of vd, whatever they are called, yet still returns
    // the default name alone.
    EXPECT_EQ(ok("vorlanDebugDraw -c vd"), std::vector<std::string>{"vorlanDebug_vd"});
    EXPECT_TRUE(locators().empty());
    EXPECT_TRUE(ok("ls vorlanDebug_vd second").empty()) << "the transforms go too";
    ok("undo");
    EXPECT_EQ(locators().size(), 2u);
    EXPECT_EQ(linkOf("secondShape"), "vd");
    ok("redo");
    EXPECT_TRUE(locators().empty());
    // The redo puts back the one step that the undo took away, so the depth is again one above the
    // value read before the clear.
    EXPECT_EQ(vorlanhost::undoDepth(), undo + 1);

    // A named clear removes that one only.
    ok("undo");
    EXPECT_EQ(ok("vorlanDebugDraw -clear -name second vd"), std::vector<std::string>{"second"});
    EXPECT_EQ(locators(), std::vector<std::string>{"vorlanDebug_vdShape"});
}

TEST_F(DebugCommand, ReportIsTheResultAndNotUndoable) {
    // No target is named in the report command below, so it must take the deformer from the
    // selection.
    ok("select vd");
    const std::size_t undo = vorlanhost::undoDepth();
    const std::vector<std::string> result = ok("vorlanDebugDraw -report");
    MString expected;
    // The command must return exactly what the builder gives for the same node. The assertion
    // stops the test if there is no text to compare.
    ASSERT_TRUE(vorlan::buildContactReport(vorlanhost::findNode("vd"), expected));
    EXPECT_EQ(result, std::vector<std::string>{expected.asChar()});
    EXPECT_EQ(vorlanhost::undoDepth(), undo);
    EXPECT_TRUE(locators().empty());
    // A deformer the report cannot use: its one error, and the command fails.
    ASSERT_TRUE(plugOf("vd", "bindData").setString(""));
    // The check below reads the first message, so anything logged earlier must be gone.
    vorlanhost::clearMessages();
    EXPECT_FALSE(vorlanhost::run("vorlanDebugDraw -r vd").ok());
    EXPECT_EQ(vorlanhost::messages().front(), (Message{MessageKind::Error, vorlan::kContactReportError}));
}

}  // namespace
}  // namespace plugintest
