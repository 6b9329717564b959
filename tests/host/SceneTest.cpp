// DAG paths with instancing, meshes from arrays, and the built-in commands scripts rely on.
#include <maya/MDagPathArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>

#include "HostTestSupport.h"

namespace {

class Scene : public hosttest::HostTest {};

TEST_F(Scene, InstancedShapeHasOnePathPerParent) {
    const MDagPath first = hosttest::quad("q");
    ok("createNode transform -n other; setAttr other.translateZ 3");
    MFnDagNode other(vorlanhost::findNode("other"));
    MObject shape = first.node();
    ASSERT_TRUE(other.addChild(shape, MFnDagNode::kNextPos, true));
    MDagPathArray paths;
    ASSERT_TRUE(MDagPath::getAllPathsTo(shape, paths));
    ASSERT_EQ(paths.length(), 2u);
    EXPECT_EQ(paths[0].fullPathName(), MString("|q|qShape"));
    EXPECT_EQ(paths[1].fullPathName(), MString("|other|qShape"));
    EXPECT_EQ(paths[1].instanceNumber(), 1u);
    EXPECT_TRUE(paths[0].isInstanced());
    EXPECT_TRUE(MFnDagNode(shape).isInstanced());
    // Each instance has its own world mesh element.
    MPointArray world;
    MFnMesh(paths[1]).getPoints(world, MSpace::kWorld);
    EXPECT_TRUE(world[2].isEquivalent(MPoint(1, 1, 3)));
    const MObject w1 =
        MFnDependencyNode(shape).findPlug("worldMesh", true).elementByLogicalIndex(1).asMObject();
    MMatrix m;
    MFnGeometryData(w1).getMatrix(m);
    EXPECT_TRUE(m.isEquivalent(paths[1].inclusiveMatrix()));
    // A transform path extends to its only visible shape.
    MDagPath t = MDagPath::getAPathTo(vorlanhost::findNode("q"));
    ASSERT_TRUE(t.extendToShape());
    EXPECT_EQ(t.node(), shape);
}

TEST_F(Scene, MeshCreationChecksItsArrays) {
    struct Row {
        const char* name;
        std::vector<int> counts, ids;
        bool valid;
    };
    const Row rows[] = {
        {"quad", {4}, {0, 1, 2, 3}, true},
        {"two triangles", {3, 3}, {0, 1, 2, 0, 2, 3}, true},
        {"count below 3", {2, 2}, {0, 1, 2, 3}, false},
        {"ids short of counts", {4}, {0, 1, 2}, false},
        {"id out of range", {3}, {0, 1, 4}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MPointArray pts;
        for (int i = 0; i < 4; ++i) pts.append(i & 1, i >> 1, 0);
        MIntArray counts, ids;
        counts.items() = r.counts;
        ids.items() = r.ids;
        MStatus st;
        MFnMeshData dataFn;
        MObject data = dataFn.create();
        MFnMesh fn;
        fn.create(4, static_cast<int>(counts.length()), pts, counts, ids, data, &st);
        EXPECT_EQ(bool(st), r.valid);
        if (r.valid) {
            MFnMesh check(data);
            EXPECT_EQ(check.numPolygons(), static_cast<int>(r.counts.size()));
            MIntArray c2, v2;
            check.getVertices(c2, v2);
            EXPECT_EQ(v2.items(), r.ids);
        }
    }
}

TEST_F(Scene, UVsAreSetAndAssigned) {
    MFnMesh mesh(hosttest::quad("q"));
    MFloatArray u(4), v(4);
    for (unsigned int i = 0; i < 4; ++i) u[i] = float(i), v[i] = float(i) * 0.5f;
    ASSERT_TRUE(mesh.setUVs(u, v));
    MIntArray counts(1, 4), ids;
    ids.items() = {3, 2, 1, 0};
    ASSERT_TRUE(mesh.assignUVs(counts, ids));
    MIntArray c2, i2;
    ASSERT_TRUE(mesh.getAssignedUVs(c2, i2));
    EXPECT_EQ(i2.items(), ids.items());
    EXPECT_EQ(mesh.numUVs(), 4);
    EXPECT_EQ(mesh.currentUVSetName(), MString("map1"));
    ids[0] = 9;
    EXPECT_EQ(mesh.assignUVs(counts, ids), MStatus::kInvalidParameter);
    const MString extra = mesh.createUVSetWithName("temp");
    EXPECT_EQ(mesh.numUVs(extra), 0);
    EXPECT_TRUE(mesh.deleteUVSet(extra));
}

TEST_F(Scene, BuiltinCommandsAnswerLikeTheHost) {
    hosttest::quad("q");
    hosttest::quad("r");
    ok("sets -e -forceElement initialShadingGroup q");
    using V = std::vector<std::string>;
    struct Row {
        const char* command;
        V expected;
    };
    const Row rows[] = {
        {"nodeType qShape", {"mesh"}},
        {"objExists qShape", {"1"}},
        {"objExists nothing", {"0"}},
        {"objExists qShape.worldMesh", {"1"}},
        {"listConnections -type \"shadingEngine\" \"|q|qShape.instObjGroups\"", {"initialShadingGroup"}},
        {"listConnections -s 0 -p 1 qShape", {"initialShadingGroup.dagSetMembers[0]"}},
        {"listConnections -d 0 qShape", {}},
        {"getAttr qShape.castsShadows", {"1"}},
        {"getAttr q.translate", {"0", "0", "0"}},
        {"createNode transform -n \"we ird\"", {"we ird"}},
        {"rename r q", {"q1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(ok(r.command), r.expected);
    }
    // Moving a shape to another shading engine leaves the first.
    ok("sets -e -forceElement initialParticleSE q");
    EXPECT_EQ(ok("listConnections -type shadingEngine qShape"), V{"initialParticleSE"});
    ok("undo");
    EXPECT_EQ(ok("listConnections -type shadingEngine qShape"), V{"initialShadingGroup"});
}

TEST_F(Scene, BuiltinCommandErrorsNameTheProblem) {
    hosttest::quad("q");
    struct Row {
        const char* command;
        const char* message;
    };
    const Row rows[] = {
        {"createNode noSuchType", "createNode: Unknown object type: noSuchType"},
        {"delete nothing", "delete: No object matches name: nothing"},
        {"setAttr q.nope 1", "setAttr: no attribute 'nope' on node 'q'"},
        {"setAttr q.translateX abc", "setAttr: Error reading data element number 1: abc"},
        {"connectAttr q.message qShape.inMesh",
         "connectAttr: the attributes 'q.message' and 'qShape.inMesh' are not compatible"},
        {"getAttr q.translate -bogus", "getAttr: Invalid flag '-bogus'"},
        {"noSuchCommand 1 2", "Cannot find procedure \"noSuchCommand\"."},
        {"select \"unterminated", "Syntax error: unterminated string: \"unterminated"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        const auto res = vorlanhost::run(r.command);
        EXPECT_FALSE(res.ok());
        ASSERT_FALSE(res.messages.empty());
        EXPECT_EQ(res.messages.back().text, r.message);
        EXPECT_EQ(res.messages.back().kind, vorlanhost::MessageKind::Error);
    }
}

TEST_F(Scene, MakePaintableRemembersAttributes) {
    ok("makePaintable -attrType multiFloat -sm deformer objectSet dagSetMembers");
    ASSERT_EQ(vorlanhost::paintables().size(), 1u);
    EXPECT_EQ(vorlanhost::paintables()[0].nodeType, "objectSet");
    EXPECT_EQ(vorlanhost::paintables()[0].attrType, "multiFloat");
    EXPECT_FALSE(vorlanhost::run("makePaintable -attrType multiFloat -sm deformer objectSet nope").ok());
}

TEST_F(Scene, ApiErrorsAreLoggedWithTheirPlace) {
    const size_t before = vorlanhost::messages().size();
    MStatus(MStatus::kInvalidParameter).pAPIerror("Caller.cpp", 42);
    ASSERT_EQ(vorlanhost::messages().size(), before + 1);
    EXPECT_EQ(vorlanhost::messages().back().kind, vorlanhost::MessageKind::ApiError);
    EXPECT_EQ(vorlanhost::messages().back().text,
              "Caller.cpp:42: (kInvalidParameter): Object is incompatible with this method");
}

}  // namespace
