// The vorlanCreateProxy command as a user meets it: command text in, the proxy mesh, its deformer
// and the messages out. The creature here has 100 plates of 24 vertices, so the default budget of
// 16 vertices per island reduces it and a budget of 24 or more copies it.
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMesh.h>
#include <maya/MObject.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "PluginTestSupport.h"
#include "core/bind/DriverSampling.h"
#include "core/deform/DeformerSettingsTable.h"
#include "core/record/Topology.h"

namespace plugintest {
namespace {

using vorlanhost::MessageKind;
using V = std::vector<std::string>;

// Searches from the newest message back, so a later message of the same kind hides earlier ones.
// With no message of that kind the result is the empty string, which lets a test compare against
// "" to show that, say, no warning was given.
std::string lastMessage(const vorlanhost::CommandRun& r, MessageKind kind) {
    for (auto it = r.messages.rbegin(); it != r.messages.rend(); ++it)
        if (it->kind == kind) return it->text;
    return {};
}

// A parse failure is recorded with EXPECT, so the test goes on with whatever the parser left in
// bind. Later checks on that value may then fail as well; the first failure, which carries the
// parser's error, is the one to read.
vorlan::BindData parsed(const std::string& text) {
    vorlan::BindData bind;
    std::string error;
    EXPECT_TRUE(vorlan::parseBindText(text, bind, error)) << error;
    return bind;
}

// Reads the text straight from the node's plug, so tests compare what the command stored on the
// deformer and not something it reported.
std::string bindDataOf(const std::string& node) {
    return plugOf(node, "bindData").asString().asChar();
}

// The points a deformer takes in for its first geometry: the proxy at rest, before the body moves it.
std::vector<Point> inputPoints(const std::string& deformer) {
    // Takes the shape that feeds the deformer, not its output. The result therefore stays at rest
    // when bodyShape is posed, while shapePoints on the proxy shape gives the deformed points.
    const MObject shape = MFnGeometryFilter(vorlanhost::findNode(deformer)).inputShapeAtIndex(0);
    MPointArray points;
    EXPECT_TRUE(MFnMesh(shape).getPoints(points));
    std::vector<Point> out;
    for (unsigned int i = 0; i < points.length(); ++i) out.push_back({points[i].x, points[i].y, points[i].z});
    return out;
}

// The distance from p to the nearest triangle (of a polygon fan) of `mesh` whose corners all
// belong to `island`.
double distanceToIsland(const Point& p, std::int32_t island, const vorlan::MeshSnapshot& mesh,
                        const std::vector<std::int32_t>& scaleIds) {
    // Starts at infinity so that an island without a usable triangle yields infinity. The callers'
    // "less than 1e-12" check then fails instead of passing on an island that was not found.
    double best = std::numeric_limits<double>::infinity();
    std::size_t first = 0;
    for (const std::int32_t count : mesh.polygonVertexCounts) {
        // The vertex ids of the polygons lie end to end in one flat array, and first is where the
        // current polygon begins. With counts 4, 3 the second polygon starts at id 4.
        const std::int32_t* ids = &mesh.polygonVertexIds[first];
        // Advance before the island test below: the continue skips the rest of the body, and a
        // skipped polygon must still move the offset or later polygons would read the wrong ids.
        first += static_cast<std::size_t>(count);
        // Looks at the first corner alone and lets it stand for the whole polygon, which holds as
        // long as no polygon spans two islands.
        if (scaleIds[std::size_t(ids[0])] != island) continue;
        // Splits the polygon into a fan around its first corner: a quad gives corners 0, 1, 2 and
        // then 0, 2, 3. A triangle passes through once, and fewer than three corners give nothing.
        for (std::int32_t k = 2; k < count; ++k) {
            const vorlan::TriangleClosestPoint hit = vorlan::closestPointOnTriangle(
                p, mesh.points[std::size_t(ids[0])], mesh.points[std::size_t(ids[k - 1])],
                mesh.points[std::size_t(ids[k])]);
            // A triangle that yields no closest point is passed over, so it can't lower the
            // distance with an unset result.
            if (hit.found) best = std::min(best, hit.point.distanceTo(p));
        }
    }
    return best;
}

class ProxyCommand : public PluginTest {
protected:
    // Built on first use and then shared by the tests of this process. It is const and lives
    // outside the scene, so newScene does not touch it and tests can compare scene data with it
    // after a reset.
    static const Creature& creature() {
        static const Creature c = makeCreature(100);
        return c;
    }
    // The creature bound by vorlanBind: deformer vorlan1 on scalesShape, driven by bodyShape.
    static void bindCreature() {
        // Both meshes have to be in the scene before vorlanBind names them. The argument order
        // matters too: the scales to deform come first, the body that drives them second.
        addMesh("body", creature().body);
        addMesh("scales", creature().scales);
        ok("vorlanBind scales body");
    }
    // Nothing of a proxy is in the scene and nothing new is on the undo queue.
    static void expectNoProxy(std::size_t undoBefore) {
        // Expects a scene set up by bindCreature, where the source deformer is still called
        // vorlan1. Pass the undo depth read after that setup and just before the command,
        // otherwise the setup's own entries would count against it.
        EXPECT_EQ(ok("ls -type vorlan"), V{"vorlan1"});
        EXPECT_EQ(ok("objExists vorlanProxy_vorlan1"), V{"0"});
        EXPECT_EQ(vorlanhost::undoDepth(), undoBefore);
    }
    // Asks for incoming connections with plug names, giving for example "bodyShape.worldMesh[0]".
    // An unconnected plug gives the empty string, and so would more than one source, so a
    // comparison with "" is how a test shows that a plug holds a plain value.
    static std::string sourceOf(const std::string& plug) {
        const V sources = ok("listConnections -s 1 -d 0 -p 1 " + plug);
        return sources.size() == 1 ? sources[0] : std::string();
    }
};

// Runs the command on both sides of the 24-vertex limit and then splits the checks: a copy must
// match the source exactly, while a reduction is held to its budget, its island map and the source
// surface. The render settings are checked for both.
TEST_F(ProxyCommand, BuildsAProxyWithinTheBudgetOfEveryIsland) {
    struct Row {
        const char* name;
        const char* flags;
        bool reduced;
    };
    const Row rows[] = {
        {"default budget of 16", "", true},
        {"a budget of 3", "-mv 3", true},
        {"a budget of 24 copies", "-maxVertices 24", false},
        {"a larger budget copies", "-mv 1000", false},
    };
    // The text is kept next to its parsed form because the copy rows compare the stored string
    // itself, while the reduced rows compare field by field first.
    const std::string sourceText = creature().bindText;
    const vorlan::BindData source = parsed(sourceText);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh scene for each row makes the node names start over, so the source is again
        // vorlan1 and the new deformer vorlan2. Without it the fixed names below would hold for
        // the first row alone.
        vorlanhost::newScene();
        bindCreature();
        const vorlanhost::CommandRun r =
            vorlanhost::run(std::string("vorlanCreateProxy ") + row.flags + " vorlan1");
        // Stops here on failure, since the queries below name nodes that exist only if the command
        // succeeded.
        ASSERT_TRUE(r.ok()) << lastMessage(r, MessageKind::Error);
        EXPECT_EQ(r.result, V{"|vorlanProxy_vorlan1"});
        EXPECT_EQ(ok("deformer -q -geometry vorlan2"), V{"vorlanProxy_vorlan1Shape"});
        EXPECT_EQ(sourceOf("vorlan2.driverMesh"), "bodyShape.worldMesh[0]");

        const std::string text = bindDataOf("vorlan2");
        const vorlan::BindData proxy = parsed(text);
        const std::vector<Point> rest = inputPoints("vorlan2");
        // Must hold before the loops below, which use one index for both the rest points and
        // proxy.scaleIds.
        ASSERT_EQ(rest.size(), static_cast<std::size_t>(proxy.vertexCount));
        // The message counts islands as "reduced" in the copy rows too: the wording is the same
        // and only the vertex count differs, 100 * 24 = 2400 for a copy.
        EXPECT_EQ(
            lastMessage(r, MessageKind::Info),
            "vorlanCreateProxy: created |vorlanProxy_vorlan1 with 100 reduced mesh islands and " +
                std::to_string(proxy.vertexCount) +
                " proxy vertices driven by vorlan2. Hide the high-res scale mesh during animation for the "
                "viewport speedup.");
        // A copy is compared by exact text and exact points, without a tolerance, because nothing
        // about the source should be recomputed when the budget already covers the islands.
        if (!row.reduced) {
            EXPECT_EQ(text, sourceText) << "a copy has the source's vertices, islands and topology";
            EXPECT_EQ(rest, creature().scales.points);
        } else {
            // At most the budget, and every island still there with at least one vertex.
            // This host's reduction leaves every piece at least 4 vertices, above a budget of 3.
            const int budget = row.flags[0] == '\0' ? 16 : 4;
            // The limit applies to the total: 100 * 16 = 1600 vertices for the default budget and
            // 100 * 4 = 400 for a budget of 3. Islands lost along the way would also lower the
            // total, hence the count per island that follows.
            EXPECT_LE(proxy.vertexCount, 100 * budget);
            // One counter for each of the 100 plates, indexed by the island id of the proxy
            // vertices. The smallest counter has to be above zero, so an island that vanished
            // shows up even when the total looks right.
            std::vector<int> perIsland(100, 0);
            for (const std::int32_t k : proxy.scaleIds) ++perIsland[std::size_t(k)];
            EXPECT_GT(*std::min_element(perIsland.begin(), perIsland.end()), 0);
            // The bind is the source's but for its vertices.
            vorlan::BindData same = proxy;
            // Puts the source's per-vertex data back into a copy of the proxy's bind and writes it
            // out again. If the text then equals the source text, the remaining fields match as
            // well, without a comparison for each.
            same.scaleIds = source.scaleIds;
            same.targetTopology = source.targetTopology;
            EXPECT_EQ(vorlan::writeBindText(same), sourceText);
            // The vertex count is held both in the bind and in its topology record. A proxy whose
            // two counts differ would not match its own mesh.
            EXPECT_EQ(proxy.targetTopology.vertexCount, proxy.vertexCount);
            // Every vertex lies on its own island's source surface.
            for (std::size_t j = 0; j < rest.size(); ++j)
                ASSERT_LT(distanceToIsland(rest[j], proxy.scaleIds[j], creature().scales, source.scaleIds),
                          1e-12)
                    << "vertex " << j;
        }
        // No UVs are left and the proxy never shows in a render.
        const MObject shape = vorlanhost::findNode("vorlanProxy_vorlan1Shape");
        EXPECT_EQ(MFnMesh(shape).numUVs(), 0);
        for (const char* flag : {"castsShadows", "receiveShadows", "primaryVisibility",
                                 "visibleInReflections", "visibleInRefractions"})
            EXPECT_EQ(ok(std::string("getAttr vorlanProxy_vorlan1Shape.") + flag), V{"0"}) << flag;
        // An intermediate object is hidden from the viewport, so the resulting shape must not
        // carry the flag, unlike the original shape that feeds a deformer.
        EXPECT_EQ(ok("getAttr vorlanProxy_vorlan1Shape.intermediateObject"), V{"0"});
    }
}

// Uses a budget of 24 so that the proxy is a copy and vertex i of the proxy is vertex i of the
// source. That makes the expected position computable for each vertex.
TEST_F(ProxyCommand, ScalesEveryIslandAboutItsRestCenter) {
    const vorlan::BindData source = parsed(creature().bindText);
    struct Row {
        const char* name;
        const char* scale;
        double factor;
    };
    // The first row asks for a scale that is 1e-11 away from one, and its expected factor is
    // exactly 1.0: such a scale must count as no scaling.
    const Row rows[] = {
        {"within rounding noise of one", "1.00000000001", 1.0},
        {"half", "0.5", 0.5},
        {"a third larger", "-scale 1.3", 1.3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        bindCreature();
        // A row that starts with a dash already brings its flag, so the long form -scale is
        // covered by the last row while the others get the short -s in front of the number.
        const std::string flag = row.scale[0] == '-' ? row.scale : std::string("-s ") + row.scale;
        const vorlanhost::CommandRun r = vorlanhost::run("vorlanCreateProxy -mv 24 " + flag + " vorlan1");
        ASSERT_TRUE(r.ok()) << lastMessage(r, MessageKind::Error);
        const std::vector<Point> rest = inputPoints("vorlan2");
        const std::vector<Point>& points = creature().scales.points;
        ASSERT_EQ(rest.size(), points.size());
        // Compared with exact equality: going through center + (p - center) * 1.0 could change the
        // last bits, so a scale this close to one has to leave the points as they are.
        if (row.factor == 1.0) {
            EXPECT_EQ(rest, points);
            continue;
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The center comes from the source bind and is looked up through the vertex's island,
            // so each plate shrinks or grows in place. A vertex 0.2 from its center ends 0.1 from
            // it at scale 0.5, and 0.26 from it at 1.3.
            const Point& c = source.islands[std::size_t(source.scaleIds[i])].center;
            const vorlan::Vec3 expected = (points[i] - c) * row.factor, got = rest[i] - c;
            // The allowed error is 8e-15, room for a few rounding steps of double arithmetic at
            // the size of this creature and no more.
            ASSERT_LT((got - expected).length(), 1e-15 * 8) << "vertex " << i;
        }
    }
}

// Covers two layers. The host checks flag syntax and argument types before the command runs, and
// rows named "host:" expect its wording. Raw rows bypass that check, so the command's own parsing
// has to reject the same kinds of input.
TEST_F(ProxyCommand, RefusesBadFlags) {
    struct Row {
        const char* name;
        V arguments;
        bool raw;  // handed to doIt as it is, past the host's syntax check
        const char* error;
    };
    // Arguments are written as each route needs them: the empty name is a quoted pair in command
    // text, but a truly empty string when handed to doIt. Values such as "inf" and "nan" go in raw
    // to reach the command's own number check.
    const Row rows[] = {
        {"scale 0",
         {"-scale", "0", "vorlan1"},
         false,
         "vorlanCreateProxy: -scale requires a positive number."},
        {"negative scale",
         {"-s", "-1", "vorlan1"},
         false,
         "vorlanCreateProxy: -scale requires a positive number."},
        {"budget of 2",
         {"-maxVertices", "2", "vorlan1"},
         false,
         "vorlanCreateProxy: -maxVertices requires an integer of at least 3."},
        {"empty name",
         {"-n", "\"\"", "vorlan1"},
         false,
         "vorlanCreateProxy: -name requires a non-empty node name."},
        {"host: unknown flag", {"-foo", "vorlan1"}, false, "vorlanCreateProxy: Invalid flag '-foo'"},
        {"host: budget not an integer",
         {"-mv", "2.5", "vorlan1"},
         false,
         "vorlanCreateProxy: Flag '-mv' expects an integer, got '2.5'."},
        {"host: two targets",
         {"vorlan1", "vorlan1"},
         false,
         "vorlanCreateProxy: Too many objects or values."},
        {"scale missing",
         {"vorlan1", "-scale"},
         true,
         "vorlanCreateProxy: -scale requires a positive number."},
        {"scale not a number",
         {"-s", "wide", "vorlan1"},
         true,
         "vorlanCreateProxy: -scale requires a positive number."},
        {"infinite scale",
         {"-s", "inf", "vorlan1"},
         true,
         "vorlanCreateProxy: -scale requires a positive number."},
        {"scale nan",
         {"-s", "nan", "vorlan1"},
         true,
         "vorlanCreateProxy: -scale requires a positive number."},
        {"budget missing",
         {"vorlan1", "-mv"},
         true,
         "vorlanCreateProxy: -maxVertices requires an integer of at least 3."},
        {"budget not an integer",
         {"-mv", "many", "vorlan1"},
         true,
         "vorlanCreateProxy: -maxVertices requires an integer of at least 3."},
        {"name missing", {"vorlan1", "-name"}, true, "vorlanCreateProxy: -name requires a node name."},
        {"empty name, raw",
         {"-n", "", "vorlan1"},
         true,
         "vorlanCreateProxy: -name requires a non-empty node name."},
        {"unknown flag", {"-Scale", "2", "vorlan1"}, true, "vorlanCreateProxy: unknown flag -Scale."},
        {"two targets",
         {"vorlan1", "vorlan1"},
         true,
         "vorlanCreateProxy accepts at most one vorlan node argument."},
    };
    // One scene serves all rows, because a refused command must leave nothing behind. Something
    // left by one row would also make expectNoProxy fail in the rows after it, so look at the
    // first failing row.
    bindCreature();
    const std::size_t undoBefore = vorlanhost::undoDepth();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Joins the arguments with spaces into one line of command text. Raw rows don't use this
        // text; their arguments stay separate, so an empty one isn't lost.
        std::string text = "vorlanCreateProxy";
        for (const std::string& a : row.arguments) text += " " + a;
        const vorlanhost::CommandRun r =
            row.raw ? vorlanhost::runDoIt("vorlanCreateProxy", row.arguments) : vorlanhost::run(text);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(lastMessage(r, MessageKind::Error), row.error);
        expectNoProxy(undoBefore);
    }
}

// Without an argument the command falls back on the selection and takes its first node: "vorlan1
// body" works, while "body vorlan1" is refused although a vorlan node is selected as well.
TEST_F(ProxyCommand, FindsItsTargetByNameOrSelection) {
    struct Row {
        const char* name;
        const char* setup;
        const char* command;
        const char* error;  // null: a proxy of vorlan1 is made
    };
    const Row rows[] = {
        {"by name", "", "vorlanCreateProxy vorlan1", nullptr},
        {"the selected deformer", "select -r vorlan1", "vorlanCreateProxy", nullptr},
        {"the first selected node", "select -r vorlan1 body", "vorlanCreateProxy", nullptr},
        {"nothing selected", "select -cl", "vorlanCreateProxy",
         "vorlanCreateProxy requires a vorlan node argument or selected vorlan node."},
        {"a mesh selected first", "select -r body vorlan1", "vorlanCreateProxy",
         "vorlanCreateProxy target must be a vorlan deformer node."},
        {"a mesh by name", "", "vorlanCreateProxy scales",
         "vorlanCreateProxy target must be a vorlan deformer node."},
        {"no such node", "", "vorlanCreateProxy vorlan7",
         "vorlanCreateProxy: no object matches name vorlan7."},
        {"a name for two nodes", "", "vorlanCreateProxy vorl*",
         "vorlanCreateProxy: vorl* matches more than one object."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        bindCreature();
        if (*row.setup != '\0') ok(row.setup);
        // Adds a second node whose name starts with "vorl", so the pattern in this row is certain
        // to match more than one object. The row is recognised by its name, so renaming it means
        // changing this line too.
        if (std::string(row.name) == "a name for two nodes") ok("createNode transform -n vorlanTwo");
        // Read after the setup, whose selection or node creation may itself be on the undo queue;
        // only what the command adds should count.
        const std::size_t undoBefore = vorlanhost::undoDepth();
        const vorlanhost::CommandRun r = vorlanhost::run(row.command);
        if (row.error == nullptr) {
            ASSERT_TRUE(r.ok()) << lastMessage(r, MessageKind::Error);
            EXPECT_EQ(r.result, V{"|vorlanProxy_vorlan1"});
            // The rest of the loop checks that nothing was made, which applies only to rows that
            // expect an error.
            continue;
        }
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(lastMessage(r, MessageKind::Error), row.error);
        EXPECT_EQ(ok("objExists vorlanProxy_vorlan1"), V{"0"});
        EXPECT_EQ(vorlanhost::undoDepth(), undoBefore);
    }
}

// Checks the path returned, the shape's name, and that both survive an undo and redo. The
// deformer's own name feeds the default proxy name, so renaming vorlan1 to scaleDeformer gives
// vorlanProxy_scaleDeformer.
TEST_F(ProxyCommand, NamesTheProxy) {
    struct Row {
        const char* name;
        const char* setup;
        const char* flags;
        const char* path;
        const char* shape;
    };
    // In the last row the transform's name is taken and the host makes it lightScales1, yet the
    // shape is still lightScalesShape because that name was free. This is why path and shape are
    // separate columns.
    const Row rows[] = {
        {"after the deformer", "", "", "|vorlanProxy_vorlan1", "vorlanProxy_vorlan1Shape"},
        {"as asked", "", "-n lightScales", "|lightScales", "lightScalesShape"},
        {"after a renamed deformer", "rename vorlan1 scaleDeformer", "", "|vorlanProxy_scaleDeformer",
         "vorlanProxy_scaleDeformerShape"},
        {"a name that is taken", "createNode transform -n lightScales", "-name lightScales", "|lightScales1",
         "lightScalesShape"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        bindCreature();
        if (*row.setup != '\0') ok(row.setup);
        // The source is looked up by type since one row renames it. At this point it is the single
        // vorlan node, so the first entry is the one to pass.
        const V deformers = ok("ls -type vorlan");
        const vorlanhost::CommandRun r =
            vorlanhost::run(std::string("vorlanCreateProxy ") + row.flags + " " + deformers.at(0));
        ASSERT_TRUE(r.ok()) << lastMessage(r, MessageKind::Error);
        EXPECT_EQ(r.result, V{row.path});
        const V after = ok("ls -type vorlan");
        // Guards the use of after[1] below. That index also relies on the host listing the source
        // deformer first and the new one second.
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(ok("deformer -q -geometry " + after[1]), V{row.shape});
        // Undo and redo go by the path the host gave.
        ok("undo");
        EXPECT_EQ(ok(std::string("objExists ") + row.shape), V{"0"});
        ok("redo");
        // The full path shows that redo put the shape back under the same transform, for example
        // "|lightScales1|lightScalesShape", and not merely somewhere under the same name.
        EXPECT_EQ(ok(std::string("ls -l ") + row.shape), V{std::string(row.path) + "|" + row.shape});
        EXPECT_EQ(ok("deformer -q -geometry " + after[1]), V{row.shape});
    }
}

// Source states the command cannot build a faithful proxy from: each is refused with its message
// and nothing is made.
TEST_F(ProxyCommand, RefusesSourcesItCannotFollow) {
    const Creature& c = creature();
    // Binds of other meshes: fewer plates; the same plates with their polygons in another order;
    // the same plates on a body cut into triangles.
    const std::string fewerPlates = makeCreature(99).bindText;
    // Starts as a full copy, and only the order of the polygons is changed. The vertex count
    // therefore still agrees with the scene's mesh, so the topology comparison has to find the
    // difference.
    vorlan::MeshSnapshot reordered = c.scales;
    {
        std::vector<std::int32_t> ids;
        // The polygons are walked from last to first, so offsets are found by stepping back from
        // the end of the flat id array. With counts 4, 3 the first step copies ids 4 to 6 and the
        // second ids 0 to 3.
        std::size_t end = reordered.polygonVertexIds.size();
        for (auto it = reordered.polygonVertexCounts.rbegin(); it != reordered.polygonVertexCounts.rend();
             ++it) {
            const std::size_t begin = end - std::size_t(*it);
            // The ids inside a polygon keep their order, so its winding is unchanged; only its
            // place in the list moves.
            ids.insert(ids.end(), reordered.polygonVertexIds.begin() + long(begin),
                       reordered.polygonVertexIds.begin() + long(end));
            end = begin;
        }
        // The counts have to be reversed along with the ids, otherwise a quad's count would be
        // paired with another polygon's corners.
        std::reverse(reordered.polygonVertexCounts.begin(), reordered.polygonVertexCounts.end());
        reordered.polygonVertexIds = ids;
    }
    const vorlan::BuildResult otherOrder = vorlan::buildBind(reordered, c.body, {}, vorlan::BindOptions{});
    ASSERT_TRUE(otherOrder.ok);
    vorlan::MeshSnapshot triangles;
    // Keeps the body's points and changes just its polygons, so this bind differs from the scene's
    // body in topology while the number of vertices stays the same.
    triangles.points = c.body.points;
    // Here p walks the counts and first walks the flat ids, and both must advance together. A quad
    // a, b, c, d becomes the triangles a, b, c and a, c, d.
    for (std::size_t p = 0, first = 0; p < c.body.polygonVertexCounts.size(); ++p) {
        const std::int32_t count = c.body.polygonVertexCounts[p];
        for (std::int32_t k = 2; k < count; ++k) {
            triangles.polygonVertexCounts.push_back(3);
            triangles.polygonVertexIds.insert(
                triangles.polygonVertexIds.end(),
                {c.body.polygonVertexIds[first], c.body.polygonVertexIds[first + std::size_t(k) - 1],
                 c.body.polygonVertexIds[first + std::size_t(k)]});
        }
        first += std::size_t(count);
    }
    const vorlan::BuildResult otherBody = vorlan::buildBind(c.scales, triangles, {}, vorlan::BindOptions{});
    ASSERT_TRUE(otherBody.ok) << otherBody.error;
    vorlan::BindData unused;
    std::string parseError;
    // The parser's own message is captured here and becomes part of the expected error below, so
    // the row does not depend on its wording. The check makes sure that the text really fails to
    // parse and parseError is filled.
    ASSERT_FALSE(vorlan::parseBindText("vorlanBind 999", unused, parseError));

    // Returns a setup step that runs later, once the row's scene exists, so the text is captured
    // by value. The ASSERT inside leaves just that step; the row itself goes on.
    const auto setText = [](const std::string& text) {
        return [text] { ASSERT_TRUE(plugOf("vorlan1", "bindData").setString(MString(text.c_str()))); };
    };
    struct Row {
        const char* name;
        std::function<void()> setup;
        const char* command;
        std::string error;
    };
    const Row rows[] = {
        {"no bind", setText(""), "vorlanCreateProxy vorlan1",
         "vorlanCreateProxy: target vorlan node has no bindData."},
        {"a bind that does not read", setText("vorlanBind 999"), "vorlanCreateProxy vorlan1",
         "vorlanCreateProxy: " + parseError},
        {"a deformer on two meshes",
         [] {
             // This deformer is made with the plain deformer command, so it gets its bind text and
             // body connection by hand. With both in place, having two meshes is what remains for
             // the command to object to.
             addMesh("more", creature().scales);
             ok("deformer -type vorlan -name two scales more");
             ASSERT_TRUE(plugOf("two", "bindData").setString(MString(creature().bindText.c_str())));
             ok("connectAttr bodyShape.worldMesh[0] two.driverMesh");
         },
         "vorlanCreateProxy two", "vorlanCreateProxy: the source vorlan node must drive exactly one mesh."},
        {"a mesh with other vertices than the bind", setText(fewerPlates), "vorlanCreateProxy vorlan1",
         "vorlanCreateProxy: source mesh vertex count does not match the target vorlan bindData."},
        {"a mesh with other polygons than the bind", setText(otherOrder.text), "vorlanCreateProxy vorlan1",
         "vorlanCreateProxy: target topology does not match the bind. Rebind with vorlanBind."},
        {"a body with other polygons than the bind", setText(otherBody.text), "vorlanCreateProxy vorlan1",
         "vorlanCreateProxy: Driver mesh topology does not match the bind. Rebind with vorlanBind."},
        {"no body", [] { ok("disconnectAttr bodyShape.worldMesh[0] vorlan1.driverMesh"); },
         "vorlanCreateProxy vorlan1",
         "vorlanCreateProxy: target vorlan node has no connected driverMesh source."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        bindCreature();
        // Runs on the freshly bound scene and spoils one thing about it. The node list and undo
        // depth are read afterwards, so what the setup itself adds, such as the second deformer,
        // is part of the baseline.
        row.setup();
        const V deformers = ok("ls -type vorlan");
        const std::size_t undoBefore = vorlanhost::undoDepth();
        const vorlanhost::CommandRun r = vorlanhost::run(row.command);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(lastMessage(r, MessageKind::Error), row.error);
        EXPECT_EQ(ok("ls -type vorlan"), deformers);
        // The wildcard covers the proxy's transform and its shape, whatever deformer the proxy
        // would have been named after.
        EXPECT_EQ(ok("ls \"vorlanProxy*\""), V{});
        EXPECT_EQ(vorlanhost::undoDepth(), undoBefore);
    }
}

// A non-default value within the row's limits.
double otherValue(const vorlan::DeformerSetting& row) {
    // An enum gets another entry instead of a step: 2 when the default is 0, otherwise 0.
    if (row.type == vorlan::SettingType::Enum) return row.defaultValue == 0.0 ? 2.0 : 0.0;
    const double step = row.type == vorlan::SettingType::Int ? 1.0 : 0.25;
    const double up = row.defaultValue + step;
    // Steps down when stepping up would pass the maximum: a default of 1.0 with a maximum of 1.0
    // gives 0.75. The lower value is not checked against the minimum, so a setting needs a range
    // at least one step wide on one side.
    return up <= row.maximum ? up : row.defaultValue - step;
}

// Checks both ways a setting can reach the proxy: a plug with an incoming connection must be
// driven by the same source, and a plain value must be copied without making a connection.
TEST_F(ProxyCommand, CopiesOrReconnectsEverySetting) {
    bindCreature();
    ok("createNode transform -n rig");
    ok("setAttr rig.translateX 2.5");
    ok("setAttr rig.translateY 0.5");
    ok("connectAttr rig.translateX vorlan1.collisionScale");
    ok("connectAttr rig.translateY vorlan1.envelope");
    // Each setting gets a value other than its default, otherwise a setting that was not copied
    // would still compare equal. collisionScale is left out because a plug driven by a connection
    // can't be set.
    for (const vorlan::DeformerSetting& row : vorlan::kDeformerSettings)
        if (std::string(row.longName) != "collisionScale")
            ok(std::string("setAttr vorlan1.") + row.longName + " " + std::to_string(otherValue(row)));
    ASSERT_TRUE(vorlanhost::run("vorlanCreateProxy vorlan1").ok());
    for (const char* driven : {"collisionScale", "envelope"}) {
        SCOPED_TRACE(driven);
        EXPECT_EQ(sourceOf(std::string("vorlan2.") + driven), sourceOf(std::string("vorlan1.") + driven));
    }
    for (const vorlan::DeformerSetting& row : vorlan::kDeformerSettings) {
        SCOPED_TRACE(row.longName);
        // Compares the values as the host prints them, the driven collisionScale included, since
        // both deformers read it from the same rig channel.
        EXPECT_EQ(ok(std::string("getAttr vorlan2.") + row.longName),
                  ok(std::string("getAttr vorlan1.") + row.longName));
        if (std::string(row.longName) != "collisionScale") {
            // An empty source shows that the value was copied. A connection from vorlan1 would
            // give the same value here but tie the proxy to later edits of the source.
            EXPECT_EQ(sourceOf(std::string("vorlan2.") + row.longName), "");
        }
    }
}

// Deformer weights: a copy takes them vertex for vertex; a reduced proxy takes each vertex's
// combination of the source vertices it lies between, which is the island's weight when the
// whole island has one.
TEST_F(ProxyCommand, TransfersDeformerWeights) {
    const vorlan::BindData source = parsed(creature().bindText);
    // Gives the weights 0, 0.25, 0.5, 0.75 and 1 by island id, so island 7 has 2 / 4 = 0.5. These
    // quarters are exact both in decimal text and in floating point.
    const auto sourceWeight = [&source](std::size_t v) {
        return std::to_string(static_cast<double>(source.scaleIds[v] % 5) / 4.0);
    };
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "copied");
        vorlanhost::newScene();
        bindCreature();
        for (std::size_t v = 0; v < source.scaleIds.size(); ++v) {
            // A copy gets per-vertex weights, a reduction one weight per island.
            const std::string w =
                reduced ? sourceWeight(v) : std::to_string(static_cast<double>(v % 11) / 10.0);
            ok("setAttr vorlan1.weightList[0].weights[" + std::to_string(v) + "] " + w);
        }
        ASSERT_TRUE(
            vorlanhost::run(reduced ? "vorlanCreateProxy vorlan1" : "vorlanCreateProxy -mv 24 vorlan1").ok());
        // The island of each proxy vertex comes from the proxy's own bind, since a reduced vertex
        // has no fixed index in the source.
        const vorlan::BindData proxy = parsed(bindDataOf("vorlan2"));
        for (std::size_t j = 0; j < proxy.scaleIds.size(); ++j) {
            const double got =
                std::stod(ok("getAttr vorlan2.weightList[0].weights[" + std::to_string(j) + "]").at(0));
            // For a reduction the expected weight follows from the island alone, as combining
            // equal weights gives that weight back. For a copy it is read back from vorlan1, so
            // both sides have been through the same text and storage rounding.
            const double expected =
                reduced
                    ? static_cast<double>(proxy.scaleIds[j] % 5) / 4.0
                    : std::stod(ok("getAttr vorlan1.weightList[0].weights[" + std::to_string(j) + "]").at(0));
            ASSERT_NEAR(got, expected, 1e-6) << "vertex " << j;
        }
    }
}

// Painted lists: every proxy vertex gets its island's mean of the source's painted values; a
// list painted for no geometry of the source leaves the proxy unpainted.
TEST_F(ProxyCommand, AveragesPaintedListsPerIsland) {
    const vorlan::BindData source = parsed(creature().bindText);
    // Repeats over seven vertices from 0 to 1, so the values differ within an island and a mean
    // can be told from a single vertex's value.
    const auto painted = [](std::size_t v) { return static_cast<double>(v % 7) / 6.0; };
    bindCreature();
    // Paints just the even vertices. The odd ones stay unset, which brings the lists' defaults
    // into the island means.
    for (std::size_t v = 0; v < source.scaleIds.size(); v += 2) {
        const std::string value = std::to_string(painted(v));
        ok("setAttr vorlan1.spacingWeightList[0].spacingWeights[" + std::to_string(v) + "] " + value);
        // The only element there is, though not the geometry's: it counts.
        ok("setAttr vorlan1.spacingBiasList[3].spacingBias[" + std::to_string(v) + "] " + value);
    }
    // Two elements, neither the geometry's: unpainted.
    ok("setAttr vorlan1.collisionWeightList[2].collisionWeights[0] 0.25");
    ok("setAttr vorlan1.collisionWeightList[5].collisionWeights[0] 0.75");
    ASSERT_TRUE(vorlanhost::run("vorlanCreateProxy vorlan1").ok());

    // Island means over every vertex: unpainted ones count at the list's default.
    std::vector<double> weightSum(100, 0.0), biasSum(100, 0.0);
    std::vector<int> count(100, 0);
    for (std::size_t v = 0; v < source.scaleIds.size(); ++v) {
        const std::size_t k = std::size_t(source.scaleIds[v]);
        // A painted value is sent through text and float as the setAttr above sends it, so vertex
        // 2 counts as about 0.333333 and not 2 / 6. Odd vertices get -1, which lies outside the
        // painted range of 0 to 1 and marks them as unpainted.
        const double value = v % 2 == 0 ? static_cast<double>(std::stof(std::to_string(painted(v)))) : -1.0;
        // Unpainted vertices count as 1.0 here and as 0.5 in the bias sum below. One vertex
        // painted 0.4 and one unpainted would give a mean of 0.7 for the weight and 0.45 for the
        // bias.
        weightSum[k] += value < 0 ? 1.0 : value;
        biasSum[k] += value < 0 ? 0.5 : value;
        ++count[k];
    }
    const vorlan::BindData proxy = parsed(bindDataOf("vorlan2"));
    for (std::size_t j = 0; j < proxy.scaleIds.size(); ++j) {
        const std::size_t k = std::size_t(proxy.scaleIds[j]);
        const std::string index = std::to_string(j);
        ASSERT_NEAR(std::stod(ok("getAttr vorlan2.spacingWeightList[0].spacingWeights[" + index + "]").at(0)),
                    weightSum[k] / count[k], 1e-6)
            << "vertex " << j;
        // Read from list element 0 although the source was painted in element 3: the proxy's
        // values belong to its own first geometry, whatever element they came from.
        ASSERT_NEAR(std::stod(ok("getAttr vorlan2.spacingBiasList[0].spacingBias[" + index + "]").at(0)),
                    biasSum[k] / count[k], 1e-6)
            << "vertex " << j;
    }
    // No element may exist at all. Elements filled with the default would deform the same way but
    // would mark the list as painted.
    EXPECT_EQ(plugOf("vorlan2", "collisionWeightList").numElements(), 0u);
}

// The proxy should look like the scales, so it joins the shading group they are in. The second row
// moves the scales to a group of their own first, which tells following the scales apart from
// falling back on the default group.
TEST_F(ProxyCommand, GivesTheProxyTheScalesShadingGroup) {
    struct Row {
        const char* name;
        const char* setup;
        V engines;
    };
    const Row rows[] = {
        {"the default group", "", {"initialShadingGroup"}},
        {"the scales' own group",
         "createNode shadingEngine -n scaleSG; sets -e -forceElement scaleSG scales",
         {"scaleSG"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        bindCreature();
        if (*row.setup != '\0') ok(row.setup);
        ASSERT_TRUE(vorlanhost::run("vorlanCreateProxy vorlan1").ok());
        EXPECT_EQ(ok("listConnections -type \"shadingEngine\" vorlanProxy_vorlan1Shape.instObjGroups"),
                  row.engines);
    }
}

// Undo deletes the proxy and its deformer; redo brings back the very same nodes, bound, connected,
// weighted and shaded, under the same path.
TEST_F(ProxyCommand, UndoAndRedo) {
    bindCreature();
    // Painted before the command so that weights have to be transferred. What the reduced proxy
    // gets at index 5 is not worked out here; it is recorded after the command and must be the
    // same after each redo.
    ok("setAttr vorlan1.weightList[0].weights[5] 0.5");
    const std::size_t undoBefore = vorlanhost::undoDepth();
    const vorlanhost::CommandRun made = vorlanhost::run("vorlanCreateProxy vorlan1");
    ASSERT_TRUE(made.ok());
    // The mesh, deformer, connections and weights together form one undo step, so a single undo
    // takes the whole proxy away.
    EXPECT_EQ(vorlanhost::undoDepth(), undoBefore + 1);
    const std::string text = bindDataOf("vorlan2");
    const std::vector<Point> points = shapePoints("vorlanProxy_vorlan1Shape");
    const V weights = ok("getAttr vorlan2.weightList[0].weights[5]");
    // The second round undoes what a redo brought back, which shows that redo leaves the command
    // in a state it can undo again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first undo and redo" : "second undo and redo");
        ok("undo");
        EXPECT_EQ(ok("objExists vorlanProxy_vorlan1"), V{"0"});
        EXPECT_EQ(ok("ls -type vorlan"), V{"vorlan1"});
        // Removing the proxy must not disturb the source deformer, which still has to deform the
        // scales and nothing else.
        EXPECT_EQ(ok("deformer -q -geometry vorlan1"), V{"scalesShape"});
        ok("redo");
        EXPECT_EQ(ok("ls -l vorlanProxy_vorlan1"), made.result);
        EXPECT_EQ(ok("deformer -q -geometry vorlan2"), V{"vorlanProxy_vorlan1Shape"});
        EXPECT_EQ(bindDataOf("vorlan2"), text);
        EXPECT_EQ(sourceOf("vorlan2.driverMesh"), "bodyShape.worldMesh[0]");
        EXPECT_EQ(ok("getAttr vorlan2.weightList[0].weights[5]"), weights);
        EXPECT_EQ(shapePoints("vorlanProxy_vorlan1Shape"), points);
        EXPECT_EQ(ok("listConnections -type \"shadingEngine\" vorlanProxy_vorlan1Shape.instObjGroups"),
                  V{"initialShadingGroup"});
    }
}

// The proxy follows the scales exactly: with the body posed and spacing and collision on, every
// proxy vertex is where the deformed scales put the point of the source surface it was snapped to.
// The test finds that point itself (the nearest triangle of the vertex's own island at rest, by a
// full scan) and combines the deformed scales' vertices with its barycentric weights: the island
// transforms, collision pushes included, are affine, so they move the combination as they move
// the vertices.
TEST_F(ProxyCommand, FollowsTheDeformedScalesExactly) {
    const Creature& c = creature();
    const vorlan::BindData source = parsed(c.bindText);
    bindCreature();
    // Set before the command so that the proxy's deformer takes over the same values. Both
    // deformers must solve alike for their results to be comparable.
    ok("setAttr vorlan1.relaxation 0.6");
    ok("setAttr vorlan1.collisionStrength 1");
    ok("setAttr vorlan1.collisionScale 1.2");
    ASSERT_TRUE(vorlanhost::run("vorlanCreateProxy vorlan1").ok());
    const vorlan::BindData proxy = parsed(bindDataOf("vorlan2"));
    const std::vector<Point> proxyRest = inputPoints("vorlan2");
    // With a plain copy each proxy vertex would coincide with a source vertex and the combinations
    // below would be trivial.
    ASSERT_LT(proxyRest.size(), c.scales.points.size()) << "the proxy is reduced";

    // Each proxy vertex's place on the source at rest: three source vertices and weights.
    struct Place {
        std::array<std::int32_t, 3> vertices{};
        std::array<double, 3> weights{};
    };
    std::vector<Place> places(proxyRest.size());
    for (std::size_t j = 0; j < proxyRest.size(); ++j) {
        double best = std::numeric_limits<double>::infinity();
        std::size_t first = 0;
        for (const std::int32_t count : c.scales.polygonVertexCounts) {
            const std::int32_t* ids = &c.scales.polygonVertexIds[first];
            first += std::size_t(count);
            // The offset has already been advanced above, so skipping another island's polygon
            // keeps the flat ids in step.
            if (source.scaleIds[std::size_t(ids[0])] != proxy.scaleIds[j]) continue;
            for (std::int32_t k = 2; k < count; ++k) {
                const std::array<std::int32_t, 3> t{ids[0], ids[k - 1], ids[k]};
                const vorlan::TriangleClosestPoint hit = vorlan::closestPointOnTriangle(
                    proxyRest[j], c.scales.points[std::size_t(t[0])], c.scales.points[std::size_t(t[1])],
                    c.scales.points[std::size_t(t[2])]);
                // When no closest point is found the distance is set to the best so far, which the
                // strict comparison below rejects, so such a triangle is never recorded.
                const double d = hit.found ? hit.point.distanceTo(proxyRest[j]) : best;
                // Distance, corners and weights are updated together. When two triangles are
                // equally near, as on a shared edge, the first one stays; both describe the same
                // point, so the expected position is the same.
                if (d < best) best = d, places[j] = {t, hit.barycentric};
            }
        }
        ASSERT_LT(best, 1e-12) << "proxy vertex " << j << " lies on its island";
    }

    // The pose is applied after the places were found at rest. From here on both meshes are read
    // deformed, and the places link one to the other.
    setShapePoints("bodyShape", posedBody(c.body.points, 1.5));
    const std::vector<Point> scales = shapePoints("scalesShape");
    const std::vector<Point> moved = shapePoints("vorlanProxy_vorlan1Shape");
    // The solver did move the scales off their fitted places, so its offsets are part of the test.
    const std::vector<Point> fitted =
        corePipeline(c.bindText, posedBody(c.body.points, 1.5), c.scales.points, Oracle{});
    double solverMoved = 0.0;
    for (std::size_t i = 0; i < scales.size(); ++i)
        solverMoved = std::max(solverMoved, scales[i].distanceTo(fitted[i]));
    // Guards the test itself: if relaxation and collision had moved nothing, the comparison below
    // would pass without showing that the proxy receives the solver's offsets.
    EXPECT_GT(solverMoved, 1e-3);

    // The diagonal of the scales' bounding box at rest sets the scale for the tolerance. Both
    // corners start at a real vertex, so no artificial start value can enter the box.
    Point low = c.scales.points[0], high = low;
    for (const Point& p : c.scales.points)
        for (std::size_t a = 0; a < 3; ++a)
            low[a] = std::min(low[a], p[a]), high[a] = std::max(high[a], p[a]);
    const double size = low.distanceTo(high);
    ASSERT_EQ(moved.size(), places.size());
    for (std::size_t j = 0; j < moved.size(); ++j) {
        // Rebuilds the point from the deformed corners. With weights 0.5, 0.25 and 0.25 it is half
        // of the first corner plus a quarter of each of the other two.
        Point expected(0, 0, 0);
        for (std::size_t k = 0; k < 3; ++k)
            expected += scales[std::size_t(places[j].vertices[k])].asVector() * places[j].weights[k];
        ASSERT_LT(moved[j].distanceTo(expected), 1e-9 * size) << "proxy vertex " << j;
    }
}

// A reduction that joins two islands, loses one or moves an island's UV breaks the proxy's
// vertex-to-island map: the command says so and removes what it made. (This host's reduction
// never does any of it; the test spoils its result as another host's might.)
TEST_F(ProxyCommand, RefusesAReductionThatLostIslandIdentity) {
    struct Row {
        const char* name;
        vorlanhost::ReduceFault fault;
    };
    // Each row damages the map in its own way: merged vertices blur which island they belong to, a
    // dropped piece leaves an island without vertices, and a shifted UV no longer agrees with the
    // value expected for its island.
    const Row rows[] = {
        {"two islands' vertices merged", vorlanhost::ReduceFault::MergePieces},
        {"an island dropped", vorlanhost::ReduceFault::DropPiece},
        {"an island's UV nudged by 2e-4", vorlanhost::ReduceFault::NudgeUV},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        bindCreature();
        const std::size_t undoBefore = vorlanhost::undoDepth();
        // Set after the bind and right before the command, so the fault meets the proxy's
        // reduction and not the scene setup.
        vorlanhost::setReduceFault(row.fault);
        const vorlanhost::CommandRun r = vorlanhost::run("vorlanCreateProxy vorlan1");
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(
            lastMessage(r, MessageKind::Error),
            "vorlanCreateProxy: mesh reduction did not preserve island identity. Increase -maxVertices or "
            "repair the source mesh.");
        // Besides the error shown to the user, the failure must leave a message of the API kind.
        // The absence of a warning is checked next, since the clean-up should go through without a
        // complaint.
        EXPECT_NE(lastMessage(r, MessageKind::ApiError), "");
        EXPECT_EQ(lastMessage(r, MessageKind::Warning), "");
        expectNoProxy(undoBefore);
        // Lists what the bind itself leaves: the body, the scales and the undeformed original that
        // feeds the deformer. A mesh forgotten by the clean-up would appear here under whatever
        // name it has. The extra parentheses keep the macro from splitting the list at its commas.
        EXPECT_EQ(ok("ls -type mesh"), (V{"bodyShape", "scalesShape", "scalesShapeOrig"}));
        // Without the reduction there is nothing to spoil.
        ASSERT_TRUE(vorlanhost::run("vorlanCreateProxy -mv 24 vorlan1").ok());
    }
}

// A scales mesh whose island has faces without area binds, but no reduced vertex can be placed
// on it: the command says so and removes what it made.
TEST_F(ProxyCommand, FailsWithoutAUsableSourceSurface) {
    // The last two members stay empty; points, polygon counts and vertex ids are enough to make
    // these meshes and bind them.
    const vorlan::MeshSnapshot square{
        {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {4}, {0, 1, 2, 3}, {}, {}};
    // Two triangles on one line, 0.1 above the square.
    const vorlan::MeshSnapshot onALine{
        {{0, 0, 0.1}, {0.2, 0, 0.1}, {0.4, 0, 0.1}, {0.6, 0, 0.1}}, {3, 3}, {0, 1, 2, 1, 2, 3}, {}, {}};
    addMesh("body", square);
    addMesh("scales", onALine);
    ok("vorlanBind scales body");
    const std::size_t undoBefore = vorlanhost::undoDepth();
    // The island has four vertices, so a budget of 3 forces a reduction. A budget that covers the
    // island would copy it and not need a surface to place vertices on.
    const vorlanhost::CommandRun r = vorlanhost::run("vorlanCreateProxy -mv 3 vorlan1");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(
        lastMessage(r, MessageKind::Error),
        "vorlanCreateProxy: a reduced island has no usable source surface. Increase -maxVertices or repair "
        "the source mesh.");
    EXPECT_NE(lastMessage(r, MessageKind::ApiError), "");
    // The failure comes after the reduction has begun to make nodes, so this checks the clean-up
    // and not just an early refusal.
    expectNoProxy(undoBefore);
    EXPECT_EQ(ok("ls -type mesh"), (V{"bodyShape", "scalesShape", "scalesShapeOrig"}));
}

}  // namespace
}  // namespace plugintest
