// The snap deformer plug-in, built against the SDK's surface alone, driven as a user would: two
// quads one above the other, the lower pulled toward the upper through the driver's world mesh.
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>

#include "HostTestSupport.h"

namespace {

class SnapDeformer : public hosttest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ok(std::string("loadPlugin \"") + VORLAN_TEST_SNAP_PLUGIN + "\"");
        twoQuads();
    }
    void TearDown() override {
        vorlanhost::newScene();
        ok("unloadPlugin hostSnapPlugin");
    }
    // A new scene with the unit quad "driven" at z = 0 and the quad "body" at z = 2 above it.
    static void twoQuads() {
        vorlanhost::newScene();
        hosttest::quad("driven");
        vorlanhost::createMesh("body", {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}, {4}, {0, 1, 2, 3});
    }
    // The z of every point of the driven shape (object space).
    static std::vector<double> drivenZ() {
        MPointArray pts;
        EXPECT_TRUE(MFnMesh(vorlanhost::findNode("drivenShape")).getPoints(pts));
        std::vector<double> z;
        for (const MPoint& p : pts) z.push_back(p.z);
        return z;
    }
};

TEST_F(SnapDeformer, PullsTowardTheDriverInWorldSpace) {
    struct Row {
        const char* name;
        std::vector<std::string> edits;  // after hostSnap, on the deformer renamed "snap"
        double z;                        // of every driven point, object space
    };
    const std::vector<Row> rows = {
        {"full pull lands on the driver", {}, 2.0},
        {"pull scales", {"setAttr snap.pull 0.25"}, 0.5},
        {"envelope and pull multiply", {"setAttr snap.pull 0.5", "setAttr snap.envelope 0.5"}, 0.5},
        {"mode off leaves the points", {"setAttr snap.mode 1"}, 0.0},
        {"a moved driver is followed", {"setAttr body.translateZ 1"}, 3.0},
        {"a moved driven mesh meets the driver in world space", {"setAttr driven.translateZ 1"}, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        twoQuads();
        ok("rename " + one("hostSnap driven body") + " snap");
        EXPECT_EQ(one("getAttr snap.label"), "bodyShape");
        for (const auto& e : row.edits) ok(e);
        for (double z : drivenZ()) EXPECT_DOUBLE_EQ(z, row.z);
    }
}

TEST_F(SnapDeformer, TakesTheSelectedMeshes) {
    ok("select driven body");
    ok("hostSnap");
    for (double z : drivenZ()) EXPECT_DOUBLE_EQ(z, 2.0);
}

TEST_F(SnapDeformer, NeedsTwoMeshes) {
    for (const char* text :
         {"hostSnap driven", "hostSnap driven nothing", "hostSnap driven initialShadingGroup"}) {
        SCOPED_TRACE(text);
        const vorlanhost::CommandRun r = vorlanhost::run(text);
        EXPECT_FALSE(r.ok());
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages.back().text, "hostSnap: give a driven mesh and a driver mesh.");
    }
}

}  // namespace
