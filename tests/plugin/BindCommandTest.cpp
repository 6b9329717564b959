// The vorlanBind command as a user meets it: command text in, scene state and messages out. The
// bind it stores is checked byte for byte against the vorlan tool's bind of the same meshes
// written to OBJ files, which runs the same core builder on the tool's own closest-point index.
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "PluginTestSupport.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"

namespace plugintest {
namespace {

using vorlanhost::MessageKind;
using V = std::vector<std::string>;

// The mesh as an OBJ file: every coordinate with 17 significant digits, which reads back to the
// same double.
void writeObj(const std::string& path, const std::vector<Point>& points,
              const vorlan::MeshSnapshot& topology) {
    std::ofstream out(path);
    // At 17 significant digits a number takes at most 24 characters (sign, digit, point, 16
    // digits, e+308), so the longest line is 2 + 3 * 24 + 2 + 1 = 77 characters and fits with its
    // terminator.
    char line[128];
    for (const Point& p : points) {
        std::snprintf(line, sizeof line, "v %.17g %.17g %.17g\n", p.x, p.y, p.z);
        out << line;
    }
    // The vertex ids of all polygons lie in one flat list, so this index runs on across polygons
    // and is not reset: with counts {4, 3} the first face takes ids 0 to 3 of the list, the second
    // 4 to 6.
    std::size_t next = 0;
    for (std::int32_t count : topology.polygonVertexCounts) {
        out << 'f';
        // OBJ counts vertices from 1, the snapshot from 0: ids {0, 1, 2, 3} become "f 1 2 3 4".
        for (std::int32_t k = 0; k < count; ++k) out << ' ' << topology.polygonVertexIds[next++] + 1;
        out << '\n';
    }
}

// The blank-separated words of a text.
V words(const std::string& text) {
    V out;
    std::istringstream in(text);
    // Extraction skips whole runs of blanks and fails at the end, so an empty text gives no words
    // at all; the rows without tool flags depend on that, since an empty word would reach the tool
    // as an argument.
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// `vorlan bind` on the two shapes' world-space meshes, with the tool's spelling of `flags`;
// the bind text it writes, or "" when it fails.
std::string toolBind(const std::string& scalesShape, const vorlan::MeshSnapshot& scales,
                     const std::string& bodyShape, const vorlan::MeshSnapshot& body, const V& flags) {
    vorlan::testing::ScratchDir dir;
    // The points come from the scene in world space, so transforms set on the meshes are already
    // in the file; the snapshot supplies only the polygons and must have the same vertex order as
    // the shape.
    writeObj(dir.file("scales.obj"), shapePoints(scalesShape, MSpace::kWorld), scales);
    writeObj(dir.file("body.obj"), shapePoints(bodyShape, MSpace::kWorld), body);
    V args{"bind"};
    args.insert(args.end(), flags.begin(), flags.end());
    // The two files are positional, scales before body, the same order the command expects of its
    // mesh names.
    args.insert(args.end(), {"-o", dir.file("bind.txt"), dir.file("scales.obj"), dir.file("body.obj")});
    const vorlan::testing::ProgramResult run = vorlan::testing::runProgram(VORLAN_BINARY, args);
    // An ASSERT macro cannot be used in a function that returns a value, so the failure is
    // recorded here and the caller goes on with an empty text.
    if (run.status != 0) {
        ADD_FAILURE() << "vorlan bind failed: " << run.err;
        return {};
    }
    return dir.read("bind.txt");
}

// The stored bind as text, read straight from the node's attribute so that it can be compared with
// the tool's output without any parsing.
std::string bindDataOf(const std::string& node) {
    return plugOf(node, "bindData").asString().asChar();
}

// Searches from the newest message back, so earlier messages of the same kind do not matter. The
// result is empty when there is none of that kind, which callers also use to check that nothing of
// a kind was shown.
std::string lastMessage(const vorlanhost::CommandRun& r, MessageKind kind) {
    for (auto it = r.messages.rbegin(); it != r.messages.rend(); ++it)
        if (it->kind == kind) return it->text;
    return {};
}

// Helpers shared by the tests of the command. Tests that walk a table start a new scene and add
// the meshes for every row, so the first bind of each row can count on the name vorlan1 and on an
// undo queue without leftovers from the row before.
class BindCommand : public PluginTest {
protected:
    // A small creature: a bent tube body of quads and twelve plates on it.
    static const Creature& creature() {
        // Built on the first call and then shared by the tests, which is why it is const: a test
        // that wants another body changes a copy.
        static const Creature c = makeCreature(12);
        return c;
    }
    // The shapes under these transforms are addressed as bodyShape and scalesShape throughout the
    // tests, so the two names here must not change alone.
    static void addCreature(const Creature& c = creature()) {
        addMesh("body", c.body);
        addMesh("scales", c.scales);
    }
    // The island count is fixed at the twelve plates of creature(), so this fits only binds of
    // that mesh. The tail carries the rest of the sentence, its full stop included.
    static std::string summary(const std::string& node, const std::string& tail) {
        return "vorlanBind: created " + node + " with 12 rigid islands using up to " + tail;
    }
    // Nothing of a bind is in the scene: no vorlan node, the scales mesh without history, and
    // nothing to undo.
    static void expectNothingBound() {
        // Relies on the scene holding no earlier vorlan node, so that a node left behind by the
        // refused bind would have this name.
        EXPECT_EQ(ok("objExists vorlan1"), V{"0"});
        // A deformer feeds the shape through inMesh, so an empty list shows that no history was
        // left on the scales.
        EXPECT_EQ(ok("listConnections -s 1 -d 0 scalesShape.inMesh"), V{});
        // Holds only where the setup itself left nothing to undo. The test whose rows run setup
        // commands compares the depth before and after instead.
        EXPECT_EQ(vorlanhost::undoDepth(), 0u);
    }
    static std::string driverSource(const std::string& node) {
        // Asks for incoming connections only, given as plugs, for example bodyShape.worldMesh[0].
        // With no source, or more than one, the result is empty and fails the comparison with the
        // expected plug.
        const V sources = ok("listConnections -s 1 -d 0 -p 1 " + node + ".driverMesh");
        return sources.size() == 1 ? sources[0] : std::string();
    }
};

// What passes the host's syntax check reaches the command's own checks: accepted options show in
// the summary line, refused ones give the command's message; what breaks the syntax gets the
// host's message and never reaches the command.
TEST_F(BindCommand, ArgumentsAsTheHostPassesThem) {
    // Each row sets one of the last two fields and leaves the other null; a null error is what
    // marks a row as accepted.
    struct Row {
        const char* name;
        const char* arguments;
        const char* summaryTail;  // accepted: the summary after "... using up to "
        const char* error;        // refused: the message
    };
    // The short and long spelling of a flag set the same option, so in "-sc 4 scales body
    // -sampleCount 8" the later 8 is shown. A ring count appears in the summary only beside a
    // patch mode: -crr 2 with driverPatch reads "collision region 2 rings", while the patch modes
    // given without a count show 12 rings for the driver and 8 for spacing.
    const Row rows[] = {
        {"defaults", "scales body", "16 automatic samples per island and 6 spacing neighbors.", nullptr},
        {"short and long names", "-sc 4 -spacingNeighborCount 3 scales body",
         "4 automatic samples per island and 3 spacing neighbors.", nullptr},
        {"a later flag overrides", "-sc 4 scales body -sampleCount 8",
         "8 automatic samples per island and 6 spacing neighbors.", nullptr},
        {"radius", "-snr 0.5 scales body",
         "16 automatic samples per island and 6 spacing neighbors within radius 0.5.", nullptr},
        {"small radius printed as %g", "-snr 0.0000125 scales body",
         "16 automatic samples per island and 6 spacing neighbors within radius 1.25e-05.", nullptr},
        {"large radius printed as %g", "-spacingNeighborRadius 1234567 scales body",
         "16 automatic samples per island and 6 spacing neighbors within radius 1.23457e+06.", nullptr},
        {"radius 0 is no limit", "-snr 0 scales body",
         "16 automatic samples per island and 6 spacing neighbors.", nullptr},
        {"driver word 'local', no rings", "-drm local -drr 0 scales body",
         "16 automatic samples per island and 6 spacing neighbors, local driver patch 0 rings.", nullptr},
        {"driver word 'LocalPatch'", "-driverRegionMode LocalPatch scales body",
         "16 automatic samples per island and 6 spacing neighbors, local driver patch 12 rings.", nullptr},
        {"spacing word 'patch'", "-srm patch -srr 3 scales body",
         "16 automatic samples per island and 6 spacing neighbors, driver-patch spacing region 3 rings.",
         nullptr},
        {"every region a patch", "-drm localPatch -srm DriverPatch -crm driverPatch -crr 2 scales body",
         "16 automatic samples per island and 6 spacing neighbors, local driver patch 12 rings, driver-patch "
         "spacing region 8 rings, driver-patch collision region 2 rings.",
         nullptr},
        {"global words", "-crm Global -srm global -drm Global scales body",
         "16 automatic samples per island and 6 spacing neighbors.", nullptr},
        // The command's own messages.
        {"sample count 0", "-sc 0 scales body", nullptr,
         "vorlanBind: -sampleCount requires a positive integer."},
        {"negative sample count", "scales body -sampleCount -2", nullptr,
         "vorlanBind: -sampleCount requires a positive integer."},
        {"neighbour count 0", "-snc 0 scales body", nullptr,
         "vorlanBind: -spacingNeighborCount requires a positive integer."},
        {"negative radius", "-snr -1 scales body", nullptr,
         "vorlanBind: -spacingNeighborRadius requires a non-negative number."},
        {"the edge regions' word for the driver", "-drm driverPatch scales body", nullptr,
         "vorlanBind: -driverRegionMode must be 'global' or 'localPatch'."},
        {"unknown driver mode", "-drm bogus scales body", nullptr,
         "vorlanBind: -driverRegionMode must be 'global' or 'localPatch'."},
        {"the driver's word for spacing", "-srm local scales body", nullptr,
         "vorlanBind: -spacingRegionMode must be 'global' or 'driverPatch'."},
        {"the driver's word for collision", "-crm localPatch scales body", nullptr,
         "vorlanBind: -collisionRegionMode must be 'global' or 'driverPatch'."},
        {"negative driver rings", "-drr -1 scales body", nullptr,
         "vorlanBind: -driverRegionRings requires a non-negative integer."},
        {"negative spacing rings", "-srr -1 scales body", nullptr,
         "vorlanBind: -spacingRegionRings requires a non-negative integer."},
        {"negative collision rings", "-crr -3 scales body", nullptr,
         "vorlanBind: -collisionRegionRings requires a non-negative integer."},
        {"one mesh name", "scales", nullptr,
         "vorlanBind requires either no mesh arguments or exactly two meshes: scales first, body second."},
        // The host's messages.
        {"unknown flag", "-foo scales body", nullptr, "vorlanBind: Invalid flag '-foo'"},
        {"count not an integer", "-sc abc scales body", nullptr,
         "vorlanBind: Flag '-sc' expects an integer, got 'abc'."},
        {"fractional count", "-snc 2.5 scales body", nullptr,
         "vorlanBind: Flag '-snc' expects an integer, got '2.5'."},
        {"radius not numeric", "-snr wide scales body", nullptr,
         "vorlanBind: Flag '-snr' expects a number, got 'wide'."},
        {"infinite radius", "-snr inf scales body", nullptr,
         "vorlanBind: Flag '-snr' expects a number, got 'inf'."},
        {"radius not a number", "-spacingNeighborRadius nan scales body", nullptr,
         "vorlanBind: Flag '-spacingNeighborRadius' expects a number, got 'nan'."},
        {"mode without its word", "scales body -drm", nullptr,
         "vorlanBind: Flag '-drm' must be passed a value"},
        {"three mesh names", "scales body scales", nullptr, "vorlanBind: Too many objects or values."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own scene: a second bind in the same one would get another node name,
        // and the undo depth would no longer start at 0.
        vorlanhost::newScene();
        addCreature();
        const vorlanhost::CommandRun r = vorlanhost::run(std::string("vorlanBind ") + row.arguments);
        if (row.error == nullptr) {
            // A failure here ends the whole test, later rows included, whereas the EXPECT checks
            // let the remaining rows run.
            ASSERT_TRUE(r.ok()) << lastMessage(r, MessageKind::Error);
            EXPECT_EQ(r.result, V{"vorlan1"});
            EXPECT_EQ(lastMessage(r, MessageKind::Info), summary("vorlan1", row.summaryTail));
            continue;
        }
        EXPECT_FALSE(r.ok());
        // The text is compared in full, so a change of wording in the command has to be made in
        // this table too.
        EXPECT_EQ(lastMessage(r, MessageKind::Error), row.error);
        expectNothingBound();
    }
}

// Lists the host would have refused, handed to doIt as they are: the command's own parsing
// still names what is wrong.
TEST_F(BindCommand, RawArgumentListsReachTheCommandsOwnChecks) {
    // The arguments are already split, one string each, just as doIt receives them.
    struct Row {
        const char* name;
        V arguments;
        const char* error;
    };
    // A flag that needs a word takes the next argument whatever it looks like: in {"-drm", "-sc",
    // "4", ...} the mode is "-sc", which is then refused as a mode instead of being read as the
    // sample count. Where a name is expected, anything with a leading dash counts as a flag, so
    // "-5" is an unknown flag. A missing value and an unreadable one share a message for numbers,
    // but the mode flags say "requires" for a missing word and "must be" for a wrong one.
    const Row rows[] = {
        {"unknown flag", {"-foo", "scales", "body"}, "vorlanBind: unknown flag -foo."},
        {"a negative number alone", {"scales", "body", "-5"}, "vorlanBind: unknown flag -5."},
        {"sample count missing",
         {"scales", "body", "-sc"},
         "vorlanBind: -sampleCount requires a positive integer."},
        {"sample count not an integer",
         {"-sampleCount", "many", "scales", "body"},
         "vorlanBind: -sampleCount requires a positive integer."},
        {"neighbour count missing",
         {"scales", "body", "-snc"},
         "vorlanBind: -spacingNeighborCount requires a positive integer."},
        {"radius missing",
         {"scales", "body", "-snr"},
         "vorlanBind: -spacingNeighborRadius requires a non-negative number."},
        {"radius not a number",
         {"-snr", "wide", "scales", "body"},
         "vorlanBind: -spacingNeighborRadius requires a non-negative number."},
        {"infinite radius",
         {"-snr", "inf", "scales", "body"},
         "vorlanBind: -spacingNeighborRadius requires a non-negative number."},
        {"radius nan",
         {"-snr", "nan", "scales", "body"},
         "vorlanBind: -spacingNeighborRadius requires a non-negative number."},
        {"driver mode missing",
         {"scales", "body", "-drm"},
         "vorlanBind: -driverRegionMode requires 'global' or 'localPatch'."},
        {"spacing mode missing",
         {"scales", "body", "-spacingRegionMode"},
         "vorlanBind: -spacingRegionMode requires 'global' or 'driverPatch'."},
        {"collision mode missing",
         {"scales", "body", "-crm"},
         "vorlanBind: -collisionRegionMode requires 'global' or 'driverPatch'."},
        {"a mode word that looks like a flag",
         {"-drm", "-sc", "4", "scales", "body"},
         "vorlanBind: -driverRegionMode must be 'global' or 'localPatch'."},
        {"rings missing",
         {"scales", "body", "-crr"},
         "vorlanBind: -collisionRegionRings requires a non-negative integer."},
        {"rings not an integer",
         {"-drr", "1.5", "scales", "body"},
         "vorlanBind: -driverRegionRings requires a non-negative integer."},
        {"three names",
         {"scales", "body", "scales"},
         "vorlanBind requires either no mesh arguments or exactly two meshes: scales first, body second."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        addCreature();
        // Goes past the host's syntax check, which would answer several of these lists with its
        // own message first, as the table of the test above shows.
        const vorlanhost::CommandRun r = vorlanhost::runDoIt("vorlanBind", row.arguments);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(lastMessage(r, MessageKind::Error), row.error);
        expectNothingBound();
    }
}

// A second path to `shape` under a new transform `parent`: an instance.
void instance(const std::string& shape, const std::string& parent) {
    // ASSERT in a helper leaves only the helper, so a failure is recorded but the calling test
    // still runs on.
    ASSERT_TRUE(vorlanhost::run("createNode transform -n " + parent).ok());
    // The shape is looked up before it gets its second parent, while its name still stands for a
    // single path. It needs a variable because addChild takes the child by non-const reference.
    MObject child = vorlanhost::findNode(shape);
    // The last argument keeps the existing parents. Without it the shape would move to the new
    // transform and there would be one path again, not an instance.
    ASSERT_TRUE(MFnDagNode(vorlanhost::findNode(parent)).addChild(child, MFnDagNode::kNextPos, true));
}

// A second visible mesh shape under the transform `parent`.
void secondShape(const std::string& parent) {
    MPointArray points;
    // A single triangle is enough: the tests that use it only need a second visible mesh, and
    // their binds are refused before any geometry matters.
    points.append(0, 0, 0), points.append(1, 0, 0), points.append(0, 1, 0);
    MIntArray counts, ids;
    counts.append(3), ids.append(0), ids.append(1), ids.append(2);
    MStatus status;
    // Passing a transform as the parent makes the new mesh a shape under it, beside the shape
    // already there.
    MFnMesh().create(3, 1, points, counts, ids, vorlanhost::findNode(parent), &status);
    ASSERT_TRUE(status);
}

TEST_F(BindCommand, ResolvesTheMeshesFromNamesOrTheSelection) {
    // An empty error list marks a row as accepted, and only then are driven and driver read, so
    // accepted rows must set both. Refused rows leave them at null.
    struct Row {
        const char* name;
        std::function<void()> setup;
        const char* command;
        V errors;                      // refused: every error shown, in order
        const char* driven = nullptr;  // accepted: the shape the node deforms
        const char* driver = nullptr;  // accepted: the plug feeding driverMesh
    };
    // Turns a command text into a setup step that runs later, in the row's own scene. Only the
    // pointer is captured, so the text must outlive the table, as string literals do.
    const auto run = [](const char* text) { return [text] { ok(text); }; };
    // worldMesh has one element per instance of the shape, so the path given picks the plug:
    // |body|bodyShape leads to worldMesh[0] and |bodyCopy|bodyShape to worldMesh[1]. A transform
    // with two visible meshes gives two errors, first the reason and then which argument failed.
    // Where both arguments are wrong only the first is named. The order of names or selection
    // decides the roles, so the reversed selection deforms the body.
    const Row rows[] = {
        {"transforms by name", {}, "vorlanBind scales body", {}, "scalesShape", "bodyShape.worldMesh[0]"},
        {"shapes by name",
         {},
         "vorlanBind scalesShape bodyShape",
         {},
         "scalesShape",
         "bodyShape.worldMesh[0]"},
        {"selection order",
         run("select -r scales body"),
         "vorlanBind",
         {},
         "scalesShape",
         "bodyShape.worldMesh[0]"},
        {"selection order reversed",
         run("select -r body scales"),
         "vorlanBind",
         {},
         "bodyShape",
         "scalesShape.worldMesh[0]"},
        {"the body's second instance",
         [] { instance("bodyShape", "bodyCopy"); },
         "vorlanBind scales |bodyCopy|bodyShape",
         {},
         "scalesShape",
         "bodyShape.worldMesh[1]"},
        {"the body's first instance",
         [] { instance("bodyShape", "bodyCopy"); },
         "vorlanBind scales |body|bodyShape",
         {},
         "scalesShape",
         "bodyShape.worldMesh[0]"},
        {"a visible shape beside an intermediate one",
         run("deformer -type vorlan -name earlier scales"),
         "vorlanBind scales body",
         {},
         "scalesShape",
         "bodyShape.worldMesh[0]"},
        {"one name, whatever is selected",
         run("select -r scales body"),
         "vorlanBind scales",
         {"vorlanBind requires either no mesh arguments or exactly two meshes: scales first, body second."}},
        {"one item selected",
         run("select -r scales"),
         "vorlanBind",
         {"vorlanBind requires two meshes: scales first, body second."}},
        {"nothing selected",
         {},
         "vorlanBind",
         {"vorlanBind requires two meshes: scales first, body second."}},
        {"two visible meshes under the scales transform",
         [] { secondShape("scales"); },
         "vorlanBind scales body",
         {"vorlanBind: transform has multiple visible meshes. Specify a mesh shape.",
          "vorlanBind: first argument/selection is not a mesh."}},
        {"two visible meshes under the body transform",
         [] { secondShape("body"); },
         "vorlanBind scales body",
         {"vorlanBind: transform has multiple visible meshes. Specify a mesh shape.",
          "vorlanBind: second argument/selection is not a mesh."}},
        {"only an intermediate mesh under the transform",
         run("setAttr scalesShape.intermediateObject 1"),
         "vorlanBind scales body",
         {"vorlanBind: first argument/selection is not a mesh."}},
        {"an intermediate shape by name",
         run("setAttr scalesShape.intermediateObject 1"),
         "vorlanBind scalesShape body",
         {"vorlanBind: first argument/selection is not a mesh."}},
        {"a node outside the DAG",
         {},
         "vorlanBind initialShadingGroup body",
         {"vorlanBind: first argument/selection is not a mesh."}},
        {"a transform without a mesh",
         run("createNode transform -n empty"),
         "vorlanBind scales empty",
         {"vorlanBind: second argument/selection is not a mesh."}},
        {"both refused: the scales are named",
         {},
         "vorlanBind initialShadingGroup initialParticleSE",
         {"vorlanBind: first argument/selection is not a mesh."}},
        {"no such object", {}, "vorlanBind scales nothing", {"vorlanBind: no object matches name nothing."}},
        {"a name for two objects",
         {},
         "vorlanBind scal* body",
         {"vorlanBind: scal* matches more than one object."}},
        {"the same shape twice",
         {},
         "vorlanBind scales scalesShape",
         {"vorlanBind: driven and driver meshes must be different shapes."}},
        {"instanced scales",
         [] { instance("scalesShape", "scalesCopy"); },
         "vorlanBind scales body",
         {"vorlanBind: the driven mesh must not be instanced. Make it unique before binding."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        addCreature();
        // Runs after the meshes are added, since the steps select, instance or change them. An
        // empty function tests as false, so rows without a setup are skipped here.
        if (row.setup) row.setup();
        // Taken after the setup, whose own commands may be undoable, so the later comparison sees
        // only what the bind added.
        const std::size_t undoBefore = vorlanhost::undoDepth();
        const vorlanhost::CommandRun r = vorlanhost::run(row.command);
        // Collects every error in order, not just the last, so an extra or a missing message fails
        // the row. For accepted rows the list must be empty.
        V errors;
        for (const auto& m : r.messages)
            if (m.kind == MessageKind::Error) errors.push_back(m.text);
        EXPECT_EQ(errors, row.errors);
        if (!row.errors.empty()) {
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(ok("objExists vorlan1"), V{"0"});
            // A refused bind must not leave an entry on the undo queue; otherwise the user's next
            // undo would appear to do nothing.
            EXPECT_EQ(vorlanhost::undoDepth(), undoBefore);
            continue;
        }
        ASSERT_TRUE(r.ok());
        // The checks below index the result, so its size has to be asserted first.
        ASSERT_EQ(r.result.size(), 1u);
        EXPECT_EQ(ok("deformer -q -geometry " + r.result[0]), V{row.driven});
        // The driver is compared as a full plug with its instance index; the shape name alone
        // would not tell two instances of the body apart.
        EXPECT_EQ(driverSource(r.result[0]), row.driver);
    }
}

// The deformer command gets the scales shape's full path quoted: a name holding a double quote
// or a backslash still names that one shape.
TEST_F(BindCommand, QuotesTheScalesPathForTheDeformerCommand) {
    addMesh("body", creature().body);
    // In the scene the name reads odd"name\x; the backslashes here are C++ escapes.
    addMesh("odd\"name\\x", creature().scales);
    // The meshes are selected through the API and the command is run without arguments, so the odd
    // name never has to be quoted in the test's own command text. Only the command's quoting is
    // put to the test.
    MSelectionList selection;
    ASSERT_TRUE(selection.add("odd\"name\\x"));
    ASSERT_TRUE(selection.add("body"));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    const vorlanhost::CommandRun r = vorlanhost::run("vorlanBind");
    ASSERT_TRUE(r.ok()) << lastMessage(r, MessageKind::Error);
    EXPECT_EQ(ok("deformer -q -geometry vorlan1"), V{"odd\"name\\xShape"});
}

// Undo deletes the node and leaves the scales mesh undeformed, with its history; redo brings
// the very node back, bound and connected, and shows the summary again.
TEST_F(BindCommand, UndoAndRedo) {
    addCreature();
    const vorlanhost::CommandRun bound = vorlanhost::run("vorlanBind scales body");
    ASSERT_TRUE(bound.ok()) << lastMessage(bound, MessageKind::Error);
    // at() throws on an empty result, which fails the test cleanly instead of reading past the
    // end.
    const std::string node = bound.result.at(0);
    // The bind text and the summary are kept from the first run, because redo has to bring back
    // exactly these.
    const std::string text = bindDataOf(node);
    const std::string shown = lastMessage(bound, MessageKind::Info);
    EXPECT_EQ(shown, summary(node, "16 automatic samples per island and 6 spacing neighbors."));
    // Creating the node, storing the bind and connecting the driver make one step together, so a
    // single undo takes all of it back.
    EXPECT_EQ(vorlanhost::undoDepth(), 1u);

    // The body moves: the scales follow exactly as the core pipeline moves them with this bind.
    const std::vector<Point> posed = posedBody(creature().body.points);
    // The body stays posed for the rest of the test, so after each redo the scales must come out
    // deformed again without another move.
    setShapePoints("bodyShape", posed);
    const std::vector<Point> deformed = shapePoints("scalesShape");
    // Compared for exact equality, without a tolerance: node and core pipeline have to do the same
    // arithmetic in the same order.
    EXPECT_EQ(deformed, corePipeline(text, posed, creature().scales.points, Oracle{}));

    // The second round shows that a redo leaves the command able to be undone and redone again,
    // not just once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first undo and redo" : "second undo and redo");
        ok("undo");
        EXPECT_EQ(ok("objExists " + node), V{"0"});
        // The body is still posed at this point, so the original points show that the scales no
        // longer depend on it.
        EXPECT_EQ(shapePoints("scalesShape"), creature().scales.points);
        // The original shape stays connected as history after an undo, unlike after a refused
        // bind, which is why expectNothingBound cannot be used here.
        EXPECT_EQ(ok("listConnections -s 1 -d 0 scalesShape.inMesh"), V{"scalesShapeOrig"});
        const vorlanhost::CommandRun redone = vorlanhost::run("redo");
        ASSERT_TRUE(redone.ok());
        // Searches all messages of the redo rather than the last, so that other messages around
        // the summary do not matter.
        EXPECT_NE(std::find(redone.messages.begin(), redone.messages.end(),
                            vorlanhost::Message{MessageKind::Info, shown}),
                  redone.messages.end());
        EXPECT_EQ(ok("objExists " + node), V{"1"});
        // The node must hold the very same text, so what redo brings back is the first bind and
        // not a slightly different one.
        EXPECT_EQ(bindDataOf(node), text);
        EXPECT_EQ(driverSource(node), "bodyShape.worldMesh[0]");
        EXPECT_EQ(ok("deformer -q -geometry " + node), V{"scalesShape"});
        EXPECT_EQ(shapePoints("scalesShape"), deformed);
    }
}

// The body with every polygon split into the triangles of its fan: a mesh of triangles only.
vorlan::MeshSnapshot fanTriangles(const vorlan::MeshSnapshot& mesh) {
    // Only points and polygons are filled in; the snapshot's other fields keep their defaults.
    vorlan::MeshSnapshot out;
    out.points = mesh.points;
    // Position in the flat id list of the current polygon's first corner, the corner that all
    // triangles of its fan share.
    std::size_t first = 0;
    for (std::int32_t count : mesh.polygonVertexCounts) {
        // A polygon of n corners gives n - 2 triangles: for a quad a b c d, k = 2 gives a b c and
        // k = 3 gives a c d. A triangle passes through unchanged.
        for (std::int32_t k = 2; k < count; ++k) {
            out.polygonVertexCounts.push_back(3);
            out.polygonVertexIds.insert(
                out.polygonVertexIds.end(),
                {mesh.polygonVertexIds[first], mesh.polygonVertexIds[first + std::size_t(k) - 1],
                 mesh.polygonVertexIds[first + std::size_t(k)]});
        }
        // Moves on by the corners of the source polygon, not by the ids written, which are more: 6
        // for a quad of 4.
        first += static_cast<std::size_t>(count);
    }
    return out;
}

// The bind the command stores is, byte for byte, the one the vorlan tool writes for the same
// meshes in world space: the host's triangulation cuts the body's convex quads along the same
// diagonal as the tool, and the host's closest-point query settles ties between equally close
// polygons as the tool's own index does.
TEST_F(BindCommand, StoresTheToolsBindByteForByte) {
    // The two flag texts of a row must ask for the same options, each in its program's spelling;
    // otherwise the binds differ for no fault of the builder.
    struct Row {
        const char* name;
        bool triangles;  // the body made of triangles instead of quads
        bool moved;      // both meshes under moved, turned and scaled transforms
        bool tiled;      // plates side by side instead of heaped at random
        const char* flags;
        const char* toolFlags;
    };
    // The command takes the short words local and patch, for which the tool is given localPatch
    // and driverPatch. The last row leaves out the spacing and collision rings on both sides, so
    // it also holds the default ring counts of the two programs together.
    const Row rows[] = {
        {"quad body, defaults", false, false, false, "", ""},
        {"triangle body, defaults", true, false, false, "", ""},
        {"moved meshes", false, true, false, "", ""},
        {"tiled plates, fewer samples and neighbours", false, false, true, "-sc 5 -snc 3 -snr 0.9",
         "--sample-count 5 --spacing-neighbor-count 3 --spacing-neighbor-radius 0.9"},
        {"patch regions", false, false, false,
         "-drm localPatch -drr 2 -srm driverPatch -srr 3 -crm driverPatch -crr 1",
         "--driver-region-mode localPatch --driver-region-rings 2 --spacing-region-mode driverPatch "
         "--spacing-region-rings 3 --collision-region-mode driverPatch --collision-region-rings 1"},
        {"triangle body, moved, patch regions", true, true, false, "-drm local -drr 1 -srm patch -crm patch",
         "--driver-region-mode localPatch --driver-region-rings 1 --spacing-region-mode driverPatch "
         "--collision-region-mode driverPatch"},
    };
    // Both creatures are made once, before the loop, and are never changed by a row.
    const Creature heaped = makeCreature(60), tiled = makeCreature(60, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        // A copy, so that the triangle rows do not alter the body for the rows after them.
        Creature c = row.tiled ? tiled : heaped;
        if (row.triangles) c.body = fanTriangles(c.body);
        addCreature(c);
        if (row.moved) {
            // Both meshes get the same transform, which keeps the plates in place on the body
            // while local and world coordinates differ. A bind made from local points would
            // therefore not match the tool's.
            ok("setAttr body.translate 0.5 -1 2; setAttr body.rotate 10 20 -30; setAttr body.scale 1 1.25 "
               "0.8");
            ok("setAttr scales.translate 0.5 -1 2; setAttr scales.rotate 10 20 -30; setAttr scales.scale 1 "
               "1.25 0.8");
        }
        // Must run before the bind: toolBind reads the points of scalesShape from the scene, and
        // afterwards these would be the output of the new deformer.
        const std::string expected =
            toolBind("scalesShape", c.scales, "bodyShape", c.body, words(row.toolFlags));
        const vorlanhost::CommandRun r =
            vorlanhost::run(std::string("vorlanBind ") + row.flags + " scales body");
        ASSERT_TRUE(r.ok()) << lastMessage(r, MessageKind::Error);
        const std::string text = bindDataOf(r.result.at(0));
        // toolBind returns an empty text when the tool fails, so an empty bind on this side as
        // well would pass as equal without this check.
        EXPECT_FALSE(text.empty());
        // Compared inside EXPECT_TRUE so that a failure prints a byte position and not two long
        // texts. The four-iterator mismatch stops at the end of the shorter text: for "abc" and
        // "ab" it reports 2.
        EXPECT_TRUE(text == expected)
            << "the texts first differ at byte "
            << std::mismatch(text.begin(), text.end(), expected.begin(), expected.end()).first - text.begin();
    }
}

// Meshes the builder refuses give its message, report the failed status where the builder failed
// to glue a sample, and leave the scene as it was; odd meshes it takes (shared edges of three
// faces, points in the same place, faces without area on the scales) bind as the tool binds them.
TEST_F(BindCommand, BadMeshesChangeNothing) {
    using Mesh = vorlan::MeshSnapshot;
    // The fields in order are the points, the corner count of each polygon and the flat corner
    // ids; the last two stay empty. This square lies at z = 0, and the plate below is the same
    // square lifted by 0.2.
    const Mesh square{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {4}, {0, 1, 2, 3}, {}, {}};
    const Mesh plate{{{0, 0, 0.2}, {1, 0, 0.2}, {1, 1, 0.2}, {0, 1, 0.2}}, {4}, {0, 1, 2, 3}, {}, {}};
    // Three quads on the edge 0-1.
    const Mesh threeOnAnEdge{
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, -1, 0.5}, {0, -1, 0.5}, {1, 0, 1}, {0, 0, 1}},
        {4, 4, 4},
        {0, 1, 2, 3, 1, 0, 5, 4, 0, 1, 6, 7},
        {},
        {}};
    // All four points lie on the x axis, so the triangles 0-1-2 and 1-2-3 are valid by their ids
    // but have no area.
    const Mesh onALine{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {3, 3}, {0, 1, 2, 1, 2, 3}, {}, {}};
    // Point 4 sits where point 0 is.
    const Mesh doubledPoint{{{0, 0, 0.1}, {1, 0, 0.1}, {1, 1, 0.1}, {0, 1, 0.1}, {0, 0, 0.1}},
                            {4, 3},
                            {0, 1, 2, 3, 4, 1, 2},
                            {},
                            {}};
    // Points with empty polygon lists: a mesh that has vertices but no surface.
    const Mesh pointsOnly{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {}, {}, {}, {}};
    // A single NaN coordinate in an otherwise good plate, so a refusal can only come from that
    // value.
    Mesh notFinite = plate;
    notFinite.points[2].x = std::nan("");
    // sampleFailure is read only for rows that do not bind.
    struct Row {
        const char* name;
        Mesh scales, body;
        const char* flags;
        bool binds;
        bool sampleFailure;  // the failed status is reported as well
    };
    // The triangles without area are refused as a body but taken as scales. The body without
    // polygons is refused either way, yet with a local patch the error comes without a failed
    // status, so the two rows tell the two kinds of refusal apart.
    const Row rows[] = {
        {"body faces without area", plate, onALine, "", false, true},
        {"body without polygons", plate, pointsOnly, "", false, true},
        {"body without polygons, local patch", plate, pointsOnly, "-drm localPatch", false, false},
        {"scales point not finite", notFinite, square, "", false, false},
        {"scales with three faces on an edge", threeOnAnEdge, square, "", true, false},
        {"body with three faces on an edge", plate, threeOnAnEdge, "", true, false},
        {"scales with a doubled point", doubledPoint, square, "", true, false},
        {"body with a doubled point", plate, doubledPoint, "", true, false},
        {"scales faces without area", onALine, square, "", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        addMesh("body", row.body);
        addMesh("scales", row.scales);
        // The tool runs only for rows that bind, because toolBind records a test failure whenever
        // the tool ends with an error. As in the test above, it has to read the scales before they
        // are deformed.
        const std::string tool =
            row.binds ? toolBind("scalesShape", row.scales, "bodyShape", row.body, {}) : "";
        const vorlanhost::CommandRun r =
            vorlanhost::run(std::string("vorlanBind ") + row.flags + " scales body");
        if (row.binds) {
            ASSERT_TRUE(r.ok()) << lastMessage(r, MessageKind::Error);
            // Equal texts show that the odd mesh was not just accepted but also cut into the same
            // islands and samples as by the tool.
            EXPECT_EQ(bindDataOf(r.result.at(0)), tool);
            continue;
        }
        // The expected message is taken from the core builder itself, so its wording is not
        // repeated in this test.
        vorlan::BindOptions options;
        // Stands in for parsing the flags: the only flags in the table ask for a local patch, so
        // any text here means that mode. A row with another flag would need its own case.
        if (*row.flags != '\0') options.driverRegionMode = vorlan::RegionMode::Patch;
        // The meshes have no transforms in this test, so the snapshots' own points are also the
        // world-space points the command binds.
        const vorlan::BuildResult core = vorlan::buildBind(row.scales, row.body, {}, options);
        ASSERT_FALSE(core.ok);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(lastMessage(r, MessageKind::Error), core.error);
        // Checks both directions: the API error has to be there when the row expects it and absent
        // when it does not.
        EXPECT_EQ(!lastMessage(r, MessageKind::ApiError).empty(), row.sampleFailure);
        expectNothingBound();
        const std::vector<Point> after = shapePoints("scalesShape");
        // Asserted first, because the loop below indexes both lists by the size of one.
        ASSERT_EQ(after.size(), row.scales.points.size());
        // Compared one coordinate at a time because NaN is not equal to itself: for the row with
        // the NaN point, a plain comparison of the lists would fail even though nothing had
        // changed. Two NaNs in the same place count as unchanged.
        for (std::size_t i = 0; i < after.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_TRUE(after[i][k] == row.scales.points[i][k] ||
                            (std::isnan(after[i][k]) && std::isnan(row.scales.points[i][k])));
    }
}

// A bind past a second shows its progress and can be interrupted; an interrupted bind leaves the
// scene as it was and says so. The host is made slow (every closest-point query takes 25 ms), so
// the bind of twelve islands with four samples each takes over a second.
TEST_F(BindCommand, LongBindsShowProgressAndCanBeInterrupted) {
    addCreature();
    // The same bind at normal speed comes first, so that the progress seen later is due to the
    // time taken and not to the arguments.
    ASSERT_TRUE(vorlanhost::run("vorlanBind -sc 4 scales body").ok());
    EXPECT_TRUE(vorlanhost::computations().empty()) << "a quick bind shows nothing";

    vorlanhost::newScene();
    addCreature();
    // Twelve islands with four samples each make at least 48 queries, and 48 * 0.025 s = 1.2 s,
    // just past the one second. Fewer samples or a shorter delay could drop below it, and then no
    // progress would be shown.
    vorlanhost::setClosestPointDelay(0.025);
    const vorlanhost::CommandRun slow = vorlanhost::run("vorlanBind -sc 4 scales body");
    ASSERT_TRUE(slow.ok()) << lastMessage(slow, MessageKind::Error);
    ASSERT_EQ(vorlanhost::computations().size(), 1u);
    // A reference into the host's own records, so it is read to the end before the next new scene
    // is started.
    const vorlanhost::ComputationRecord& shown = vorlanhost::computations()[0];
    EXPECT_TRUE(shown.progressBar && shown.interruptable);
    EXPECT_EQ(shown.progressMin, 0);
    EXPECT_EQ(shown.progressMax, 100);
    // The whole list is compared, so the status is set once for the bind and not again for each
    // island.
    EXPECT_EQ(shown.statuses, V{"vorlanBind: binding 12 islands"});
    ASSERT_FALSE(shown.progress.empty());
    // Steps of equal value are allowed, but the bar must never run backwards.
    EXPECT_TRUE(std::is_sorted(shown.progress.begin(), shown.progress.end()));
    EXPECT_EQ(shown.progress.back(), 100);
    // Without such checks during the bind a user's interrupt would go unnoticed until the end.
    EXPECT_GT(shown.interruptChecks, 0);
    EXPECT_TRUE(shown.ended);

    vorlanhost::newScene();
    addCreature();
    // Set again after the new scene, since this bind too must last long enough for the computation
    // to be shown and interrupted.
    vorlanhost::setClosestPointDelay(0.025);
    vorlanhost::interruptComputationAfter(1);
    const vorlanhost::CommandRun interrupted = vorlanhost::run("vorlanBind -sc 4 scales body");
    // An interrupt counts as a failed command, so a calling script stops, but the user sees a
    // warning and no error.
    EXPECT_FALSE(interrupted.ok());
    EXPECT_EQ(lastMessage(interrupted, MessageKind::Warning),
              "vorlanBind: the bind was interrupted; nothing was changed.");
    EXPECT_EQ(lastMessage(interrupted, MessageKind::Error), "");
    expectNothingBound();
    // Only this bind's computation is counted; the record of the slow bind above must not be among
    // them.
    ASSERT_EQ(vorlanhost::computations().size(), 1u);
    EXPECT_TRUE(vorlanhost::computations()[0].interrupted);
    // The computation has to be closed on the interrupted path too, or the host would be left
    // showing its progress bar.
    EXPECT_TRUE(vorlanhost::computations()[0].ended);
    // A finished bind ends at 100, as checked above, so a lower last value shows that the work was
    // really cut short and not finished and then thrown away.
    EXPECT_LT(vorlanhost::computations()[0].progress.back(), 100) << "stopped before the last island";
}

}  // namespace
}  // namespace plugintest
