// Deformers in the host: the test offset deformer put into mesh histories with the deformer
// command. Expected positions are worked out by hand from envelope * weight * offset on the
// member vertices; the node's history is checked through connections and the geometry filter
// function sets.
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnWeightGeometryFilter.h>
#include <maya/MPlug.h>

#include "HostTestSupport.h"

namespace {

using V = std::vector<std::string>;

// The plug-in is loaded before a test and unloaded after it, so tests can name the type
// hostOffsetDeformer freely. The helpers look nodes up by name at each call, which matters because
// undo, redo and new scenes remove nodes and bring them back.
class Deformer : public hosttest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ok(std::string("loadPlugin \"") + VORLAN_DEFORMER_PLUGIN + "\"");
    }
    void TearDown() override {
        // The scene is emptied first so that no node of the plug-in's type is left when the
        // plug-in goes.
        vorlanhost::newScene();
        ok("unloadPlugin hostDeformerPlugin");
    }
    // Reading the points brings the shape's history up to date, so a call both evaluates the
    // deformers and returns object-space positions. It uses EXPECT_TRUE because a fatal assertion
    // can't stand in a function that returns a value.
    static std::vector<MPoint> points(const std::string& shape) {
        MPointArray pts;
        EXPECT_TRUE(MFnMesh(vorlanhost::findNode(shape)).getPoints(pts));
        return pts.items();
    }
    static MPlug plug(const std::string& node, const std::string& attr) {
        return MFnDependencyNode(vorlanhost::findNode(node)).findPlug(attr.c_str(), true);
    }
    static MDagPath pathOf(const std::string& name) {
        return MDagPath::getAPathTo(vorlanhost::findNode(name));
    }
};

// The z of each vertex of the unit quad after the deformer moved it by offset (0, 0, 1).
TEST_F(Deformer, OffsetFollowsEnvelopeWeightsAndMembership) {
    struct Row {
        const char* name;
        const char* geometry;  // what the deformer command is given
        V edits;               // commands run after creation
        std::vector<double> z;
    };
    // A member vertex without a painted weight counts as 1, and a vertex outside the membership
    // stays put. In the multiply row vertex 2 gets 0.5 * 0.5 = 0.25 and the others 0.5 * 1 = 0.5.
    // Weights are indexed by vertex number, not by place among the members: in the bulk row
    // weights[3] reaches vertex 3, the third member.
    const std::vector<Row> rows = {
        {"whole mesh", "qShape", {}, {1, 1, 1, 1}},
        {"transform names its shape", "q", {}, {1, 1, 1, 1}},
        {"envelope 0 leaves the points alone", "q", {"setAttr d.envelope 0"}, {0, 0, 0, 0}},
        {"envelope scales", "q", {"setAttr d.envelope 0.5"}, {0.5, 0.5, 0.5, 0.5}},
        {"painted weights scale",
         "q",
         {"setAttr d.weightList[0].weights[1] 0.25", "setAttr d.weightList[0].weights[3] 0"},
         {1, 0.25, 1, 0}},
        {"weights and envelope multiply",
         "q",
         {"setAttr d.weightList[0].weights[2] 0.5", "setAttr d.envelope 0.5"},
         {0.5, 0.5, 0.25, 0.5}},
        {"members only", "q.vtx[1:2]", {}, {0, 1, 1, 0}},
        {"members from two items", "q.vtx[0] q.vtx[3]", {}, {1, 0, 0, 1}},
        {"members, painted, in bulk",
         "qShape.vtx[1:3]",
         {"setAttr d.bulk 1", "setAttr d.weightList[0].weights[3] 0.5"},
         {0, 1, 1, 0.5}},
        {"has-no-effect passes through", "q", {"setAttr d.nodeState 1"}, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new scene per row frees the names q and d and drops the edits of the row before; the
        // plug-in stays loaded.
        vorlanhost::newScene();
        hosttest::quad("q");
        EXPECT_EQ(one(std::string("deformer -type hostOffsetDeformer -name d ") + row.geometry), "d");
        ok("setAttr d.offset 0 0 1");
        for (const auto& e : row.edits) ok(e);
        const auto pts = points("qShape");
        ASSERT_EQ(pts.size(), 4u);
        for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(pts[i].z, row.z[i]) << "vertex " << i;
    }
}

TEST_F(Deformer, DeformGetsTheWorldMatrixOfTheDrivenShape) {
    hosttest::quad("q");
    // The translation must drop out, since the offset is a direction; only the scale changes the
    // results below.
    ok("setAttr q.translate 5 0 0; setAttr q.scale 2 2 2");
    ok("deformer -type hostOffsetDeformer -n d q");
    ok("setAttr d.offset 2 0 0");
    // Object space: x moves by 2 object units.
    EXPECT_DOUBLE_EQ(points("qShape")[1].x, 3.0);
    // World space: 2 world units are 1 object unit under a scale of 2.
    ok("setAttr d.worldSpace 1");
    EXPECT_DOUBLE_EQ(points("qShape")[1].x, 2.0);
    // Moving the transform re-evaluates with the new matrix.
    ok("setAttr q.scale 4 4 4");
    // Vertex 1 starts at x = 1, and 2 world units under a scale of 4 are 0.5 object units, so 1 +
    // 0.5 = 1.5.
    EXPECT_DOUBLE_EQ(points("qShape")[1].x, 1.5);
}

// Creation makes qShapeOrig under the same transform, feeds the deformer from its worldMesh and
// drives qShape.inMesh with the output. The deformer thus reads undeformed points, and evaluating
// again can't add the offset twice.
TEST_F(Deformer, CreationKeepsTheOriginalInAnIntermediateShape) {
    hosttest::quad("q");
    ok("deformer -type hostOffsetDeformer -n d q; setAttr d.offset 0 0 1");
    MFnDagNode orig(vorlanhost::findNode("qShapeOrig"));
    ASSERT_FALSE(orig.object().isNull());
    EXPECT_TRUE(orig.isIntermediateObject());
    EXPECT_EQ(MFnDagNode(orig.parent(0)).name(), MString("q"));
    EXPECT_EQ(ok("listConnections -s 1 -d 0 -p 1 d.input[0].inputGeometry"), V{"qShapeOrig.worldMesh[0]"});
    EXPECT_EQ(ok("listConnections -s 0 -d 1 -p 1 d.outputGeometry[0]"), V{"qShape.inMesh"});
    EXPECT_EQ(points("qShapeOrig")[2].z, 0.0) << "the original stays undeformed";
    EXPECT_EQ(points("qShape")[2].z, 1.0);
    EXPECT_EQ(ok("deformer -q -geometry d"), V{"qShape"});
}

// Geometry indices follow the order of the command's arguments, so aShape is 0 and b, a transform
// that stands for bShape, is 1. The same index picks the input, the output and the weight list of
// a shape.
TEST_F(Deformer, OneDeformerOnTwoShapesHasTwoOutputs) {
    hosttest::quad("a");
    hosttest::quad("b");
    ok("deformer -type hostOffsetDeformer -n d aShape b; setAttr d.offset 0 0 1");
    EXPECT_EQ(ok("deformer -q -geometry d"), (V{"aShape", "bShape"}));
    EXPECT_EQ(ok("deformer -q -geometryIndices d"), (V{"0", "1"}));

    MFnWeightGeometryFilter fn(vorlanhost::findNode("d"));
    EXPECT_EQ(fn.numOutputConnections(), 2u);
    EXPECT_EQ(fn.indexForOutputShape(vorlanhost::findNode("bShape")), 1u);
    EXPECT_EQ(fn.outputShapeAtIndex(0), vorlanhost::findNode("aShape"));
    EXPECT_EQ(fn.inputShapeAtIndex(1), vorlanhost::findNode("bShapeOrig"));
    MDagPath path;
    ASSERT_TRUE(fn.getPathAtIndex(1, path));
    EXPECT_EQ(path.fullPathName(), MString("|b|bShape"));
    MObjectArray inputs;
    ASSERT_TRUE(fn.getInputGeometry(inputs));
    ASSERT_EQ(inputs.length(), 2u);
    EXPECT_EQ(inputs[0], vorlanhost::findNode("aShapeOrig"));

    // Weights painted through the function set reach only b.
    MFnSingleIndexedComponent comp;
    // create() also attaches comp to the new component, so the addElement calls fill vertices. The
    // later create() moves comp on to another component and leaves vertices as it is.
    MObject vertices = comp.create(MFn::kMeshVertComponent);
    comp.addElement(0);
    comp.addElement(2);
    MFloatArray old;
    ASSERT_TRUE(fn.setWeight(pathOf("bShape"), vertices, 0.5f, &old));
    // The old weights come back in component order, here for vertices 0 and 2, and unpainted ones
    // read as 1.
    EXPECT_EQ(old.items(), (std::vector<float>{1.0f, 1.0f}));
    MFloatArray weights;
    ASSERT_TRUE(fn.getWeights(1, vertices, weights));
    EXPECT_EQ(weights.items(), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(points("bShape")[2].z, 0.5);
    EXPECT_EQ(points("bShape")[1].z, 1.0);
    EXPECT_EQ(points("aShape")[2].z, 1.0);
    // A complete component covers every vertex.
    MObject all = comp.create(MFn::kMeshVertComponent);
    comp.setCompleteData(4);
    ASSERT_TRUE(fn.getWeights(pathOf("bShape"), all, weights));
    EXPECT_EQ(weights.items(), (std::vector<float>{0.5f, 1.0f, 0.5f, 1.0f}));
}

// The setAttr is an undo step of its own, so the offset is taken back first and the node second,
// and redo brings the node back before the offset that needs it.
TEST_F(Deformer, UndoRemovesTheNodeAndRestoresHistory) {
    hosttest::quad("q");
    ok("deformer -type hostOffsetDeformer -n d q");
    ok("setAttr d.offset 0 0 1");
    EXPECT_EQ(points("qShape")[0].z, 1.0);
    ok("undo");  // the offset
    ok("undo");  // the deformer
    EXPECT_TRUE(vorlanhost::findNode("d").isNull());
    EXPECT_TRUE(vorlanhost::findNode("qShapeOrig").isNull());
    // With no source left on inMesh the shape has to show its own points again; vertex 2 at x = 1
    // tells the restored quad from one whose points were zeroed.
    EXPECT_EQ(ok("listConnections -s 1 -d 0 qShape.inMesh"), V{});
    EXPECT_EQ(points("qShape")[2].z, 0.0);
    EXPECT_DOUBLE_EQ(points("qShape")[2].x, 1.0);
    ok("redo");
    ok("redo");
    EXPECT_EQ(ok("deformer -q -geometry d"), V{"qShape"});
    EXPECT_EQ(points("qShape")[2].z, 1.0);
}

TEST_F(Deformer, SecondDeformerStacksOnTheFirst) {
    hosttest::quad("q");
    ok("deformer -type hostOffsetDeformer -n first q; setAttr first.offset 0 0 1");
    // The first deformer already feeds qShape.inMesh, so the second goes between it and the shape
    // and reuses the original. Both offsets then add up to (1, 0, 1) at vertex 0.
    ok("deformer -type hostOffsetDeformer -n second q; setAttr second.offset 1 0 0");
    EXPECT_EQ(ok("listConnections -s 1 -d 0 second.input[0].inputGeometry"), V{"first"});
    EXPECT_EQ(ok("listConnections -s 0 -d 1 first.outputGeometry[0]"), V{"second"});
    EXPECT_TRUE(vorlanhost::findNode("qShapeOrig1").isNull()) << "one original shape only";
    const auto pts = points("qShape");
    EXPECT_DOUBLE_EQ(pts[0].x, 1.0);
    EXPECT_DOUBLE_EQ(pts[0].z, 1.0);
    // Both see the chain's ends through the function set.
    EXPECT_EQ(MFnGeometryFilter(vorlanhost::findNode("second")).inputShapeAtIndex(0),
              vorlanhost::findNode("qShapeOrig"));
    EXPECT_EQ(MFnGeometryFilter(vorlanhost::findNode("first")).outputShapeAtIndex(0),
              vorlanhost::findNode("qShape"));
    EXPECT_EQ(ok("deformer -q -geometry first"), V{"qShape"});
    // The chain pulls through: a change on the first reaches the shape.
    ok("setAttr first.envelope 0");
    EXPECT_DOUBLE_EQ(points("qShape")[0].z, 0.0);
    // Statements joined by a semicolon are separate undo steps, which is why second's offset and
    // its creation take one undo each. The queries in between leave no step.
    ok("undo");  // envelope
    ok("undo");  // second offset
    ok("undo");  // second deformer
    EXPECT_EQ(ok("listConnections -s 1 -d 0 qShape.inMesh"), V{"first"});
    EXPECT_DOUBLE_EQ(points("qShape")[0].x, 0.0);
    EXPECT_DOUBLE_EQ(points("qShape")[0].z, 1.0);
}

// Deleting deformers splices them out of the history: the shape shows what fed them, keeps the
// rest of its history, and undo puts the deformers and their connections back.
TEST_F(Deformer, DeleteSplicesTheDeformerOutOfTheHistory) {
    struct Row {
        const char* name;
        const char* deleted;
        const char* feedsShape;  // what drives qShape.inMesh afterwards
        double x, z;             // vertex 0 afterwards
    };
    // With first deleted, second is fed by the original and only its x offset remains, so vertex 0
    // is at (1, 0, 0). Deleting both in one command must splice past each of them, or the shape
    // would hang on a node that is itself going away.
    const Row rows[] = {
        {"the only deformer", "first", "qShapeOrig", 0, 0},
        {"the last of two", "second", "first", 0, 1},
        {"the first of two", "first", "second", 1, 0},
        {"both at once", "first second", "qShapeOrig", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        hosttest::quad("q");
        ok("deformer -type hostOffsetDeformer -n first q; setAttr first.offset 0 0 1");
        // This condition goes by the row's name, so renaming the first row would add a second
        // deformer and break its expected values.
        if (std::string(row.name) != "the only deformer")
            ok("deformer -type hostOffsetDeformer -n second q; setAttr second.offset 1 0 0");
        const std::vector<MPoint> before = points("qShape");
        const V feedBefore = ok("listConnections -s 1 -d 0 qShape.inMesh");
        ok(std::string("delete ") + row.deleted);
        EXPECT_EQ(ok("listConnections -s 1 -d 0 qShape.inMesh"), V{row.feedsShape});
        EXPECT_FALSE(vorlanhost::findNode("qShapeOrig").isNull()) << "the history stays";
        EXPECT_DOUBLE_EQ(points("qShape")[0].x, row.x);
        EXPECT_DOUBLE_EQ(points("qShape")[0].z, row.z);
        // One undo is enough even for the row that deletes two nodes, since the delete is one
        // statement.
        ok("undo");
        EXPECT_EQ(ok("listConnections -s 1 -d 0 qShape.inMesh"), feedBefore);
        EXPECT_EQ(points("qShape")[0].x, before[0].x);
        EXPECT_EQ(points("qShape")[0].z, before[0].z);
        ok("redo");
        EXPECT_EQ(ok("listConnections -s 1 -d 0 qShape.inMesh"), V{row.feedsShape});
        EXPECT_DOUBLE_EQ(points("qShape")[0].z, row.z);
    }
}

TEST_F(Deformer, BadArgumentsAreRefused) {
    hosttest::quad("q");
    ok("createNode transform -n empty");
    struct Row {
        const char* command;
        const char* message;
    };
    // mesh is a real node type, so the command has to ask whether a type is a deformer, not just
    // whether it exists. The quad's vertices end at 3, so q.vtx[2:9] is refused as a whole rather
    // than cut down to 2 and 3.
    const std::vector<Row> rows = {
        {"deformer q", "deformer: the -type flag is required."},
        {"deformer -type mesh q", "deformer: Unknown deformer type: mesh"},
        {"deformer -type hostOffsetDeformer nothing", "deformer: No object matches name: nothing"},
        {"deformer -type hostOffsetDeformer empty", "deformer: 'empty' is not a deformable mesh."},
        {"deformer -type hostOffsetDeformer q.vtx[2:9]", "deformer: No object matches name: q.vtx[2:9]"},
        {"deformer -q -geometry q", "deformer: 'q' is not a deformer."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const auto r = vorlanhost::run(row.command);
        EXPECT_FALSE(r.ok());
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages.back().text, row.message);
    }
    // The rows give no -name, so this looks for the default name. The missing qShapeOrig shows
    // that a refused command leaves no copied shape either.
    EXPECT_TRUE(vorlanhost::findNode("hostOffsetDeformer1").isNull()) << "nothing half made";
    EXPECT_TRUE(vorlanhost::findNode("qShapeOrig").isNull());
}

// How a deformer hears about a changed input: setDependentsDirty while dirtiness spreads in
// the plain dependency graph, preEvaluation with the dirty plugs in the parallel mode.
TEST_F(Deformer, DirtyNoticeFollowsTheEvaluationMode) {
    struct Row {
        const char* name;
        vorlanhost::EvaluationMode mode;
        int dirtyNotices, preEvaluationNotices;
    };
    const std::vector<Row> rows = {
        {"dependency graph", vorlanhost::EvaluationMode::DependencyGraph, 1, 0},
        {"parallel", vorlanhost::EvaluationMode::Parallel, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        hosttest::quad("q");
        ok("deformer -type hostOffsetDeformer -n d q");
        vorlanhost::setEvaluationMode(row.mode);
        // The shape is evaluated before the edits, so the node is clean and the change of offset
        // has something to make dirty again.
        points("qShape");
        ok("setAttr d.envelope 0.5");  // not the offset: no notice either way
        points("qShape");
        ok("setAttr d.offsetZ 2");
        // An offset of 2 times the envelope of 0.5 gives 1. The read comes before the counters are
        // checked because preEvaluation runs as part of evaluating.
        EXPECT_DOUBLE_EQ(points("qShape")[0].z, 1.0);
        EXPECT_EQ(plug("d", "dirtyNotices").asInt(), row.dirtyNotices);
        EXPECT_EQ(plug("d", "preEvaluationNotices").asInt(), row.preEvaluationNotices);
    }
}

}  // namespace
