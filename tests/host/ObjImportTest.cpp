// OBJ files become meshes as the host's importer makes them: one per object or group, named
// after it (or after the file), vertices in file order; a bad file makes nothing.
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include "HostTestSupport.h"
#include "support/ScratchDir.h"

namespace {

using V = std::vector<std::string>;

class ObjImport : public hosttest::HostTest {
protected:
    // googletest makes a new fixture object per test, so each test gets its own folder.
    vorlan::testing::ScratchDir dir;
    // Returns the full path. The name matters beyond finding the file, since meshes without a name
    // of their own are called after it.
    std::string file(const std::string& name, const std::string& text) {
        dir.write(name, text);
        return dir.file(name);
    }
};

// The points of a mesh shape in object space, as x y z triples.
std::vector<double> pointsOf(const std::string& shape) {
    MFnMesh fn(vorlanhost::findNode(shape));
    MPointArray pts;
    fn.getPoints(pts);
    std::vector<double> out;
    for (unsigned int i = 0; i < pts.length(); ++i) out.insert(out.end(), {pts[i].x, pts[i].y, pts[i].z});
    return out;
}

// Returns the vertex ids of all faces in one flat list. The face sizes in counts are dropped, so
// two triangles and one six-sided face would look the same to the caller.
std::vector<int> facesOf(const std::string& shape) {
    MFnMesh fn(vorlanhost::findNode(shape));
    MIntArray counts, ids;
    fn.getVertices(counts, ids);
    return ids.items();
}

// The corners of a unit square, used as a prefix. OBJ faces count vertices from 1 while mesh ids
// count from 0, so "f 1 2 3" reads back as 0, 1, 2.
const char* kFourPoints = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST_F(ObjImport, ObjectsAndGroupsBecomeNamedMeshes) {
    struct Row {
        const char* name;
        std::string text;
        std::string options;
        V transforms;
        std::vector<std::vector<int>> faces;  // per mesh, its polygon vertex ids
    };
    const std::string points = kFourPoints;
    // Named meshes renumber the vertices they use. In "objects", "f 1 3 4" uses points 0, 2 and 3,
    // which become 0, 1, 2. When "a" returns in the third row it gains that face, uses all four
    // points and keeps their numbers: 0, 1, 2, 0, 2, 3. In "3d.part|x" the dot and the bar turn
    // into underscores and the leading digit gets one in front.
    const Row rows[] = {
        {"no names: the file's name, every vertex kept",
         points + "v 9 9 9\nf 1 2 3\n",
         "",
         {"tri"},
         {{0, 1, 2}}},
        {"objects",
         points + "o left\nf 1 2 3\no right\nf 1 3 4\n",
         "",
         {"left", "right"},
         {{0, 1, 2}, {0, 1, 2}}},
        {"a name used twice is one mesh",
         points + "g a\nf 1 2 3\ng b\nf 2 3 4\ng a\nf 1 3 4\n",
         "",
         {"a", "b"},
         {{0, 1, 2, 0, 2, 3}, {0, 1, 2}}},
        {"faces before the first group take the file's name",
         points + "f 4 3 2\ng top\nf 1 2 3\n",
         "",
         {"tri", "top"},
         {{2, 1, 0}, {0, 1, 2}}},
        {"a bare group is the default group", points + "g\nf 1 2 3\n", "", {"default"}, {{0, 1, 2}}},
        {"a name a node cannot carry", points + "o 3d.part|x\nf 1 2 3\n", "", {"_3d_part_x"}, {{0, 1, 2}}},
        {"one mesh asked for",
         points + "o left\nf 1 2 3\no right\nf 1 3 4\n",
         "-options \"mo=0\"",
         {"tri"},
         {{0, 1, 2, 0, 2, 3}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Without a fresh scene the second "tri" would be suffixed, and ls would also list the
        // transforms of earlier rows.
        vorlanhost::newScene();
        const std::string path = file("tri.obj", r.text);
        ok("file -import -type \"OBJ\" " + r.options + " \"" + path + "\"");
        // Stops here on a mismatch, because the loop below looks the shapes up by these names.
        ASSERT_EQ(ok("ls -type transform"), r.transforms);
        for (size_t k = 0; k < r.transforms.size(); ++k) {
            EXPECT_EQ(facesOf(r.transforms[k] + "Shape"), r.faces[k]) << r.transforms[k];
            EXPECT_EQ(ok("listRelatives -shapes " + r.transforms[k]), V{r.transforms[k] + "Shape"});
        }
    }
    // Group meshes keep the vertices their faces use, in file order.
    vorlanhost::newScene();
    // The face starts at point 4, yet the mesh must hold points 2, 3 and 4 in that order: the file
    // decides, not the face. Point 1 is unused and dropped.
    ok("file -import \"" + file("g.obj", points + "g b\nf 4 2 3\n") + "\"");
    EXPECT_EQ(pointsOf("bShape"), (std::vector<double>{1, 0, 0, 1, 1, 0, 0, 1, 0}));
}

// The rows share one scene and build on each other, so their order is part of the test.
TEST_F(ObjImport, TakenNamesAreSuffixedAndNamespacesPrefix) {
    const std::string path = file("scales.obj", std::string(kFourPoints) + "f 1 2 3 4\n");
    struct Row {
        std::string command;
        V result;
    };
    // A taken namespace is itself suffixed (ns1) and the mesh keeps its plain name. With
    // -mergeNamespacesOnClash the import goes into the existing ns, so the mesh name takes the
    // suffix instead: ns:scales1. Without -rnn the command returns the file path, not the new
    // nodes.
    const Row rows[] = {
        {"file -import -rnn \"" + path + "\"", {"|scales", "|scales|scalesShape"}},
        {"file -import -rnn \"" + path + "\"", {"|scales1", "|scales1|scalesShape1"}},
        {"file -import -rnn -namespace ns \"" + path + "\"", {"|ns:scales", "|ns:scales|ns:scalesShape"}},
        {"file -import -rnn -namespace ns \"" + path + "\"", {"|ns1:scales", "|ns1:scales|ns1:scalesShape"}},
        {"file -import -rnn -ns ns -mergeNamespacesOnClash true \"" + path + "\"",
         {"|ns:scales1", "|ns:scales1|ns:scalesShape1"}},
        {"file -import \"" + path + "\"", {path}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(ok(r.command), r.result);
    }
    // New meshes sit in the default shading group, as made meshes do.
    EXPECT_EQ(ok("listConnections -type shadingEngine scalesShape"), V{"initialShadingGroup"});
}

TEST_F(ObjImport, ABadFileMakesNothing) {
    // Something has to be in the scene already, so the comparison also shows that a failed import
    // leaves existing nodes alone.
    hosttest::quad("q");
    struct Row {
        const char* name;
        std::string text;
        std::string message;  // after "file: <path>"
    };
    const Row rows[] = {
        {"a bad number in the second mesh",
         "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\no b\nv 1 x 0\nf 1 2 4\n", ":7: 'x' is not a number."},
        {"an index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n",
         ":4: index 9 is out of range (the file has 3 vertices)."},
        {"points only", "v 0 0 0\nv 1 0 0\n", ": the file holds no polygons to import."},
        {"a statement the reader does not know", "v 0 0 0\ncurv 0 1 1 2\n",
         ":2: unsupported statement 'curv'."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = file("bad.obj", r.text);
        // The full listing is compared before and after, so a stray node of another type would
        // show up as well as a mesh.
        const auto before = ok("ls");
        const auto res = vorlanhost::run("file -import \"" + path + "\"");
        EXPECT_FALSE(res.ok());
        ASSERT_FALSE(res.messages.empty());
        EXPECT_EQ(res.messages.back().text, "file: " + path + r.message);
        EXPECT_EQ(ok("ls"), before);
    }
    // A file that cannot be opened reports the system's error text after the path, with no line
    // number.
    const auto missing = vorlanhost::run("file -import \"" + dir.file("none.obj") + "\"");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.messages.back().text, "file: " + dir.file("none.obj") + ": No such file or directory.");
}

TEST_F(ObjImport, UndoRemovesTheImportAndRedoBringsItBack) {
    const std::string path = file("pair.obj", std::string(kFourPoints) + "o a\nf 1 2 3\no b\nf 1 3 4\n");
    ok("file -import \"" + path + "\"");
    ok("setAttr a.translateX 2");
    // The first undo takes back the setAttr, the second the whole import: two meshes, but one step
    // in the history.
    ok("undo; undo");
    EXPECT_EQ(ok("ls -type mesh"), V{});
    // A single redo repeats the import but not the setAttr, so translateX below is 0 and not 2.
    ok("redo");
    EXPECT_EQ(ok("ls -type mesh"), (V{"aShape", "bShape"}));
    EXPECT_EQ(ok("getAttr a.translateX"), V{"0"});
    // Membership of the shading group has to return with the mesh, not just the nodes.
    EXPECT_EQ(ok("listConnections -type shadingEngine bShape"), V{"initialShadingGroup"});
}

}  // namespace
