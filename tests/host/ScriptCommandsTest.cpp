// The commands a batch script uses to look at and arrange a scene (ls, listRelatives, xform,
// getAttr and setAttr on the kinds of attributes, connectAttr, the evaluation switches and the
// view commands), with the host's names, flags and results.
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFrameContext.h>
#include <maya/MPlug.h>
#include <vorlanhost/GpuEvaluation.h>
#include <vorlanhost/Viewport.h>

#include <algorithm>
#include <cmath>

#include "HostTestSupport.h"

namespace {

using V = std::vector<std::string>;

// Runs script commands against one small scene and compares the words they return, or the host's
// state afterwards, with fixed expectations. SetUp builds that scene for each test. Larger tests
// are tables whose rows run top to bottom in the same scene, so a row can depend on edits made by
// the rows above it and the order must be kept; the view fitting table instead starts a new scene
// per row. Commands expected to work go through ok, while those whose failure or warning matters
// go through vorlanhost::run, which hands back the messages too.
class ScriptCommands : public hosttest::HostTest {
protected:
    // grp (translate 10 0 0, scale 2) > arm > armShape (an empty mesh), and a quad q beside.
    void SetUp() override {
        HostTest::SetUp();
        // The offset and the scale make object and world values differ for anything under grp, so
        // a command that mixes up the two spaces gives a wrong number.
        ok("createNode transform -n grp; setAttr grp.translate 10 0 0; setAttr grp.scale 2 2 2");
        ok("createNode transform -n arm -p grp; createNode mesh -n armShape -p arm");
        hosttest::quad("q");
    }
};

// Parses every result as a number, for comparisons with a tolerance.
std::vector<double> numbers(const V& words) {
    std::vector<double> out;
    // std::stod throws when a word does not start with a number, so a result that is not numeric
    // cannot pass as a value.
    for (const auto& w : words) out.push_back(std::stod(w));
    return out;
}

void expectNear(const V& got, const std::vector<double>& expected) {
    const std::vector<double> values = numbers(got);
    // The sizes must agree before the loop, which indexes both vectors by the result's length. A
    // failed ASSERT leaves only this helper, and the calling test goes on with its next row.
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-9) << "value " << i;
}

TEST_F(ScriptCommands, ListingNodesAndRelatives) {
    // Both the selection rows and the final listRelatives row rely on this selection and its
    // order: with no node named, listRelatives starts from arm and so finds grp.
    ok("select arm q");
    struct Row {
        const char* command;
        V expected;
    };
    // Types match derived types as well, so shape finds the meshes and objectSet finds the shading
    // groups. Named nodes come back in argument order (q before grp), whereas a type filter
    // follows the scene. A selected transform does not stand for its shape, which is why filtering
    // the selection by mesh gives nothing, and the pattern under grp reaches its child arm but not
    // armShape one level deeper.
    const Row rows[] = {
        {"ls -type mesh", {"armShape", "qShape"}},
        {"ls -type mesh -type transform", {"grp", "arm", "armShape", "q", "qShape"}},
        {"ls -type shape -long", {"|grp|arm|armShape", "|q|qShape"}},
        {"ls -type dagNode -shapes", {"armShape", "qShape"}},
        {"ls -selection", {"arm", "q"}},
        {"ls -sl -long", {"|grp|arm", "|q"}},
        {"ls -sl -type mesh", {}},
        {"ls \"*Shape\"", {"armShape", "qShape"}},
        {"ls q grp", {"q", "grp"}},
        {"ls \"grp|*\"", {"arm"}},
        {"ls -transforms -showType \"a*\"", {"arm", "transform"}},
        {"ls -type objectSet", {"initialShadingGroup", "initialParticleSE"}},
        {"ls nothingLikeThis", {}},
        {"listRelatives grp", {"arm"}},
        {"listRelatives -allDescendents grp", {"arm", "armShape"}},
        {"listRelatives -allDescendents -fullPath -type mesh grp", {"|grp|arm|armShape"}},
        {"listRelatives -shapes q", {"qShape"}},
        {"listRelatives -shapes grp", {}},
        {"listRelatives -parent armShape", {"arm"}},
        {"listRelatives -parent -fullPath armShape", {"|grp|arm"}},
        {"listRelatives -parent grp", {}},
        {"listRelatives -parent", {"grp"}},  // the selection's first item is arm
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(ok(r.command), r.expected);
    }
    // Intermediate objects can be left out.
    ok("setAttr armShape.intermediateObject 1");
    // Only armShape was flagged, so the quad's shape is left here and arm has no shape to report
    // in the next check.
    EXPECT_EQ(ok("ls -type mesh -noIntermediate"), V{"qShape"});
    EXPECT_EQ(ok("listRelatives -shapes -noIntermediate arm"), V{});
}

TEST_F(ScriptCommands, XformSetsAndQueriesInObjectAndWorldSpace) {
    struct Row {
        const char* edit;   // run first (may be empty)
        const char* query;  // its result, compared with a tolerance
        std::vector<double> expected;
    };
    // Each row starts from the values the previous one left. World to object divides out grp: x 14
    // gives (14 - 10) / 2 = 2. A relative object move of 1 then gives 3, or 10 + 2 * 3 = 16 in the
    // world, and a relative world move of 2 gives 18, or 4 in object space. Rotations about Y add
    // up, so 30 + 20 = 50, and a world angle of 10 needs 10 - 30 = -20 on arm. Scales multiply: 3
    // under a scale of 2 is 6.
    const Row rows[] = {
        {"", "xform -q -ws -t arm", {10, 0, 0}},
        {"xform -t 1 2 3 arm", "xform -q -os -t arm", {1, 2, 3}},
        {"", "xform -q -ws -t arm", {12, 4, 6}},
        {"xform -ws -t 14 0 0 arm", "getAttr arm.translate", {2, 0, 0}},
        {"xform -r -t 1 0 0 arm", "xform -q -ws -t arm", {16, 0, 0}},
        {"xform -r -ws -t 2 0 0 arm", "getAttr arm.translate", {4, 0, 0}},
        {"xform -ro 0 20 0 arm", "getAttr arm.rotate", {0, 20, 0}},
        {"", "xform -q -ro arm", {0, 20, 0}},
        {"setAttr grp.rotateY 30", "xform -q -ws -ro arm", {0, 50, 0}},
        {"xform -ws -ro 0 10 0 arm", "getAttr arm.rotateY", {-20}},
        {"xform -r -ws -ro 0 5 0 arm", "xform -q -ws -ro arm", {0, 15, 0}},
        {"xform -s 3 1 1 arm", "xform -q -ws -s arm", {6, 2, 2}},
        {"xform -ws -s 4 4 4 arm", "getAttr arm.scale", {2, 2, 2}},
        {"xform -r -s 2 1 1 arm", "getAttr arm.scale", {4, 2, 2}},
        {"xform -m 1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1 q", "getAttr q.translate", {7, 8, 9}},
        {"", "xform -q -m q", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.edit) + " / " + r.query);
        // An empty edit means the row only queries what is already there.
        if (*r.edit) ok(r.edit);
        expectNear(ok(r.query), r.expected);
    }
    // Edits undo; queries do not enter the undo queue.
    const size_t depth = vorlanhost::undoDepth();
    ok("xform -q -t q");
    EXPECT_EQ(vorlanhost::undoDepth(), depth);
    // The newest edit in the table is the matrix set on q, and the getAttr and query calls after
    // it add nothing to undo. One undo therefore takes q from 7 8 9 back to the origin.
    ok("undo");
    expectNear(ok("getAttr q.translate"), {0, 0, 0});
}

TEST_F(ScriptCommands, AttributesOfEveryKindSetAndQuery) {
    // The plug-in supplies the enum, string and weight array attributes that the scene's own nodes
    // are not used for here, so it must be loaded before the node is created.
    ok(std::string("loadPlugin \"") + VORLAN_TEST_SNAP_PLUGIN + "\"");
    ok("createNode hostSnapDeformer -n snap");
    struct Row {
        const char* command;
        V expected;
    };
    // Rows share the scene. Weights are written at index 3 and then 1 but read back in index
    // order, and the size is 2 because it counts the elements that exist, not the highest index
    // plus one. The second connection to grp.ty replaces the first by force; after the disconnect
    // grp.ty keeps its last value, 5, although q.ty moves on to 6. Connecting the whole translate
    // then brings that 6 across, with x still 0 and z set to 4.
    const Row rows[] = {
        {"setAttr q.rotateX 45; getAttr q.rotateX", {"45"}},
        {"setAttr q.rotate 30 -123.456 0.1; getAttr q.rotate", {"30", "-123.456", "0.1"}},
        {"getAttr -type q.rotate", {"double3"}},
        {"getAttr -type q.visibility", {"bool"}},
        {"getAttr -type q.worldMatrix", {"matrix"}},
        {"getAttr -type snap.mode", {"enum"}},
        {"getAttr -type snap.label", {"string"}},
        {"getAttr snap.mode", {"0"}},
        {"getAttr -asString snap.mode", {"closest"}},
        {"setAttr snap.mode 1; getAttr -asString snap.mode", {"off"}},
        {"setAttr snap.mode closest; getAttr snap.mode", {"0"}},
        {"setAttr -type \"string\" snap.label \"two words\"; getAttr snap.label", {"two words"}},
        {"setAttr snap.pull 0.25; getAttr snap.pull", {"0.25"}},
        {"setAttr \"snap.weightList[0].weights[3]\" 0.5; setAttr \"snap.weightList[0].weights[1]\" 0.75; "
         "getAttr snap.weightList[0].weights",
         {"0.75", "0.5"}},
        {"getAttr \"snap.weightList[0].weights[3]\"", {"0.5"}},
        {"getAttr -size snap.weightList[0].weights", {"2"}},
        {"connectAttr q.tx grp.ty", {"Connected q.translateX to grp.translateY."}},
        {"connectAttr -f q.ty grp.ty", {"Connected q.translateY to grp.translateY."}},
        {"setAttr q.ty 5; getAttr grp.ty", {"5"}},
        {"disconnectAttr q.ty grp.ty; setAttr q.ty 6; getAttr grp.ty", {"5"}},
        // A connected compound carries its children, and the matrices follow.
        {"connectAttr q.translate grp.translate; setAttr q.tz 4; getAttr grp.tz", {"4"}},
        {"xform -q -ws -t grp", {"0", "6", "4"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(ok(r.command), r.expected);
    }
    // Plug-ins read angles in radians.
    const MObject q = vorlanhost::findNode("q");
    // The rows left rotateY at -123.456 degrees, which getAttr reports as such, while the plug
    // gives about -2.1547.
    EXPECT_NEAR(MPlug(q, MFnDependencyNode(q).attribute("rotateY")).asDouble(), -123.456 * M_PI / 180.0,
                1e-15);
    // The scene is emptied first so that no snap node is left when its plug-in is unloaded.
    vorlanhost::newScene();
    ok("unloadPlugin hostSnapPlugin");
}

TEST_F(ScriptCommands, EvaluationSwitchesFollowTheHost) {
    EXPECT_EQ(ok("evaluationManager -q -mode"), V{"off"});
    // The deformer evaluator waits for the evaluation manager, as in the host.
    const auto enabled = vorlanhost::run("evaluator -name \"deformer\" -enable true");
    ASSERT_TRUE(enabled.ok());
    ASSERT_FALSE(enabled.messages.empty());
    EXPECT_EQ(enabled.messages.back().kind, vorlanhost::MessageKind::Warning);
    EXPECT_FALSE(vorlanhost::gpuEvaluation());
    EXPECT_EQ(ok("evaluator -q -name deformer -enable"), V{"1"});
    ok("evaluationManager -mode \"serial\"");
    EXPECT_EQ(ok("evaluationManager -query -mode"), V{"serial"});
    EXPECT_TRUE(vorlanhost::gpuEvaluation());
    ok("evaluationManager -mode \"off\"");
    EXPECT_FALSE(vorlanhost::gpuEvaluation());
    // The opposite case: the manager is running, but GPU evaluation also needs the evaluator
    // enabled.
    ok("evaluationManager -mode parallel; evaluator -name deformer -enable false");
    EXPECT_FALSE(vorlanhost::gpuEvaluation());
}

TEST_F(ScriptCommands, ViewFitFramesTheMeshesWithAMargin) {
    // A wide strip and a tall one, seen from an angle: the fitted view's widest reach is 90% of
    // the picture's half-size in the direction that limits it, whatever the meshes' shape.
    struct Row {
        const char* name;
        double sx, sy;
        const char* fit;
        double fill;
    };
    // The two proportions make width the limit in one case and height in the other. The last row
    // leaves the far mesh visible, so a fit that ignored the given name would take it in and
    // shrink the strip.
    const Row rows[] = {
        {"wide", 10.0, 1.0, "viewFit -allObjects", 0.9},
        {"tall", 1.0, 10.0, "viewFit -allObjects", 0.9},
        {"tall, filling half", 1.0, 10.0, "viewFit -all -fitFactor 0.5", 0.5},
        {"the named mesh only", 10.0, 1.0, "viewFit strip", 0.9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        vorlanhost::newScene();
        vorlanhost::createMesh("strip",
                               {{-r.sx, -r.sy, 0}, {r.sx, -r.sy, 0}, {r.sx, r.sy, 0}, {-r.sx, r.sy, 0}}, {4},
                               {0, 1, 2, 3});
        vorlanhost::createMesh("far", {{100, 0, 0}, {101, 0, 0}, {100, 1, 0}}, {3}, {0, 1, 2});
        // A hidden mesh is not fitted; a visible one is, unless the fit names other meshes.
        if (std::string(r.fit).find("-all") != std::string::npos) ok("setAttr far.visibility off");
        ok("viewPlace -eye 3 4 30 -lookAt 1 1 0");
        ok(r.fit);
        const vorlanhost::ViewportCamera cam = vorlanhost::sceneCamera(1280, 720);
        // The same picture size is used for the camera and the frame, because the projection
        // depends on the aspect and the reach below is measured in these pixels.
        const MHWRender::MFrameContext frame(cam.viewMatrix(), cam.projectionMatrix(), 0, 0, 1280, 720,
                                             MDagPath());
        double reach = 0.0;
        for (const MPoint& p : {MPoint(-r.sx, -r.sy, 0), MPoint(r.sx, -r.sy, 0), MPoint(r.sx, r.sy, 0),
                                MPoint(-r.sx, r.sy, 0)}) {
            double x, y;
            frame.worldToViewport(p, x, y);
            // Distance from the picture's centre, as a share of its half-size in each direction;
            // the largest over the four corners counts. A fill of 0.9 puts the outermost corner
            // 576 pixels from the centre across, or 324 up or down. Taking absolute values makes
            // the direction of y irrelevant.
            reach = std::max({reach, std::fabs(x - 640.0) / 640.0, std::fabs(y - 360.0) / 360.0});
        }
        EXPECT_NEAR(reach, r.fill, 1e-9);
    }
}

TEST_F(ScriptCommands, RenameWithOneNameRenamesTheSelection) {
    ok("select q");
    EXPECT_EQ(one("rename quad"), "quad");
    EXPECT_EQ(one("objExists quad"), "1");
    // With nothing selected there is no node to take the new name, so the command must fail rather
    // than do nothing quietly.
    ok("select -cl");
    EXPECT_FALSE(vorlanhost::run("rename other").ok());
}

TEST_F(ScriptCommands, FileNewEmptiesTheSceneAndKeepsTheLog) {
    ok("viewPlace -eye 1 2 3 -lookAt 0 0 0");
    // The result is that of the last command in the line, the listing, so it is empty only if the
    // new scene dropped grp, arm and q.
    const auto r = vorlanhost::run("select q; file -new -force; ls -type transform");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.result, V{});
    EXPECT_EQ(vorlanhost::undoDepth(), 0u);
    EXPECT_EQ(ok("ls -type objectSet").size(), 2u) << "the default sets come back";
    EXPECT_EQ(vorlanhost::sceneCamera(640, 480).eye, MPoint(28, 21, 28)) << "the default camera comes back";
}

}  // namespace
