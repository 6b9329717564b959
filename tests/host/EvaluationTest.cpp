// A set value dirties what it affects and a pull recomputes; connections carry values and
// dirtiness downstream; DAG transforms reach world meshes; other contexts leave normal data alone.
#include <maya/MDGContext.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MPlug.h>

#include "HostTestSupport.h"

namespace {

class Evaluation : public hosttest::PluginHostTest {
protected:
    void SetUp() override { PluginHostTest::SetUp(); }
    static MPlug plug(const std::string& node, const std::string& attr) {
        return MFnDependencyNode(vorlanhost::findNode(node)).findPlug(attr.c_str(), true);
    }
};

TEST_F(Evaluation, SetDirtiesAndPullRecomputesOnce) {
    ok("createNode hostTestNode -n a");
    EXPECT_EQ(plug("a", "output").asDouble(), 2.0);
    EXPECT_EQ(plug("a", "computeCount").asInt(), 1);
    // Clean: reading again does not compute.
    EXPECT_EQ(plug("a", "output").asDouble(), 2.0);
    EXPECT_EQ(plug("a", "computeCount").asInt(), 1);
    ok("setAttr a.input 3");
    EXPECT_EQ(plug("a", "computeCount").asInt(), 1) << "evaluation is lazy";
    EXPECT_EQ(plug("a", "output").asDouble(), 6.0);
    EXPECT_EQ(plug("a", "computeCount").asInt(), 2);
}

TEST_F(Evaluation, ConnectionsCarryValuesAndDirtiness) {
    ok("createNode hostTestNode -n a; createNode hostTestNode -n b; connectAttr a.output b.input");
    ok("setAttr a.input 1.5");
    EXPECT_EQ(plug("b", "output").asDouble(), 6.0);
    ok("setAttr a.input 2");
    EXPECT_EQ(plug("b", "output").asDouble(), 8.0);
    // A connected destination cannot be set.
    const auto r = vorlanhost::run("setAttr b.input 9");
    EXPECT_FALSE(r.ok());
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages.back().text,
              "setAttr: The attribute 'b.input' is locked or connected and cannot be modified.");
    // After disconnecting, the destination keeps the last value it got and can be set again.
    ok("disconnectAttr a.output b.input");
    EXPECT_EQ(plug("b", "input").asDouble(), 4.0);
    ok("setAttr b.input 0.5; setAttr a.input 7");
    EXPECT_EQ(plug("b", "output").asDouble(), 1.0);
}

TEST_F(Evaluation, TransformMovesTheWorldMesh) {
    hosttest::quad("q");
    ok("setAttr q.translate 10 0 0; setAttr q.scale 2 2 2");
    MFnMeshData dataFn;
    const MObject world = plug("qShape", "worldMesh[0]").asMObject();
    ASSERT_TRUE(world.hasFn(MFn::kMeshData));
    MMatrix m;
    MFnGeometryData(world).getMatrix(m);
    MPointArray objectPts;
    MFnMesh(world).getPoints(objectPts);
    // The world mesh carries object-space points and its world matrix.
    EXPECT_TRUE((objectPts[2] * m).isEquivalent(MPoint(12, 2, 0)));
    ok("setAttr q.translateX -1");
    MFnGeometryData(plug("qShape", "worldMesh[0]").asMObject()).getMatrix(m);
    EXPECT_TRUE((objectPts[2] * m).isEquivalent(MPoint(1, 2, 0)));
}

TEST_F(Evaluation, ParentChangesReachChildWorldMatrices) {
    const MDagPath path = hosttest::quad("q");
    ok("createNode transform -n grp");
    MFnDagNode grp(vorlanhost::findNode("grp"));
    MObject q = vorlanhost::findNode("q");
    ASSERT_TRUE(grp.addChild(q));
    ok("setAttr grp.translateY 5");
    MPointArray pts;
    MFnMesh(MDagPath::getAPathTo(vorlanhost::findNode("qShape"))).getPoints(pts, MSpace::kWorld);
    EXPECT_TRUE(pts[0].isEquivalent(MPoint(0, 5, 0)));
    EXPECT_EQ(MDagPath::getAPathTo(vorlanhost::findNode("qShape")).fullPathName(), MString("|grp|q|qShape"));
}

TEST_F(Evaluation, OtherContextLeavesNormalDataAlone) {
    ok("createNode hostTestNode -n a");
    EXPECT_EQ(plug("a", "output").asDouble(), 2.0);
    const MDGContext timed(MTime(12.0));
    EXPECT_FALSE(timed.isNormal());
    const MDGContext previous = timed.makeCurrent();
    // Recomputed in the scratch data of that context...
    EXPECT_EQ(plug("a", "output").asDouble(), 2.0);
    EXPECT_EQ(plug("a", "computeCount").asInt(), 2);
    previous.makeCurrent();
    // ...while the normal data still holds its own single compute.
    EXPECT_TRUE(MDGContext::current().isNormal());
    EXPECT_EQ(plug("a", "computeCount").asInt(), 1);
}

}  // namespace
