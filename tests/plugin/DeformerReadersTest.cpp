// The readers of a vorlan deformer's state through its plugs (the debug locator's and the contact
// report's view of a deformer), against the scene they read and small hand-made binds.
#include <maya/MFnDependencyNode.h>

#include <cmath>
#include <string>
#include <vector>

#include "DebugSceneSupport.h"
#include "core/deform/DeformerSettingsTable.h"
#include "core/fit/IslandPlacement.h"
#include "core/record/BindText.h"
#include "core/solve/Solver.h"
#include "plugin/DeformerReaders.h"

namespace plugintest {
namespace {

using vorlan::BindData;

// Each test builds a scene with the deformer "vd" on the scales, driven by the body, or a small
// record by hand. It then passes the node to one reader and compares the result with values worked
// out separately. The two helpers turn a node name into an object and a bind text into a record.
class DeformerReaders : public DebugScene {
protected:
    static MObject node(const std::string& name) { return vorlanhost::findNode(name); }
    // The checks here are EXPECT because gtest's ASSERT macros return without a value and so need
    // a void function. A text that fails to parse is recorded as a failure, and the test goes on
    // with whatever the parser left in the bind.
    static BindData parsed(const std::string& text) {
        BindData bind;
        std::string error;
        EXPECT_TRUE(vorlan::parseBindText(text, bind, error)) << error;
        return bind;
    }
};

TEST_F(DeformerReaders, FindsTheLinkedDeformerOnly) {
    const Creature c = makeCreature(12);
    buildScene(c);
    struct Row {
        const char* name;
        std::string source;  // plug connected into vorlanNode; empty: none
        bool linked;
    };
    const Row rows[] = {
        {"unconnected", "", false},
        {"from a vorlan deformer", "vd.message", true},
        {"from a mesh", "bodyShape.message", false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh locator per row (loc0, loc1, loc2) keeps one row's connection out of the next.
        // The connection goes to the shape, named by adding "Shape", while the finder is given the
        // object that addLocator returned.
        const std::string name = "loc" + std::to_string(n++);
        const MObject locator = addLocator(name, "");
        if (!row.source.empty()) ok("connectAttr " + row.source + " " + name + "Shape.vorlanNode");
        MObject deformer;
        // In the mesh row the plug is connected, so a connection alone is not enough: the node at
        // its other end has to be a vorlan deformer.
        EXPECT_EQ(vorlan::findLinkedDeformer(locator, deformer), row.linked);
        if (row.linked) {
            EXPECT_EQ(MFnDependencyNode(deformer).name(), MString("vd"));
        }
    }
    MObject deformer;
    EXPECT_FALSE(vorlan::findLinkedDeformer(node("body"), deformer)) << "a node without the link plug";
}

TEST_F(DeformerReaders, ReadsOnlyUsableBinds) {
    const Creature c = makeCreature(12);
    // Written by the library's own writer, this text is well formed but holds no island, so that
    // row is about the content of a bind and not its syntax.
    BindData empty;
    empty.vertexCount = 0;
    const std::string noIslands = vorlan::writeBindText(empty);
    struct Row {
        const char* name;
        std::string text;
        bool usable;
    };
    const Row rows[] = {
        {"empty text", "", false},
        {"corrupt text", "vorlanBind 103 garbage", false},
        {"parses without islands", noIslands, false},
        {"a creature's bind", c.bindText, true},
    };
    buildScene(c);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(plugOf("vd", "bindData").setString(row.text.c_str()));
        BindData bind;
        EXPECT_EQ(vorlan::readBindData(node("vd"), bind), row.usable);
        // A new cache for each row makes the cached reader meet every text for the first time; a
        // cache shared by the rows would carry over the previous row's state.
        vorlan::BindCache cache;
        EXPECT_EQ(vorlan::readBindDataCached(node("vd"), cache), row.usable);
        // The text is remembered for refused binds too, not only for usable ones.
        EXPECT_EQ(cache.text, MString(row.text.c_str()));
        if (row.usable) {
            EXPECT_EQ(bind.islands.size(), cache.bind.islands.size());
        }
    }
    BindData bind;
    EXPECT_FALSE(vorlan::readBindData(node("bodyShape"), bind)) << "a node without bindData";
}

// The cache parses only when the text changed: a record marked after the first read keeps its
// mark while the text stays, and loses it when a single character changes.
TEST_F(DeformerReaders, CachedBindParsesOnlyChangedText) {
    const Creature c = makeCreature(12);
    buildScene(c);
    vorlan::BindCache cache;
    ASSERT_TRUE(vorlan::readBindDataCached(node("vd"), cache));
    const std::size_t islands = cache.bind.islands.size();
    // A fresh parse would overwrite this count, so finding -7 later proves that the record was
    // left alone.
    cache.bind.vertexCount = -7;  // the mark
    EXPECT_TRUE(vorlan::readBindDataCached(node("vd"), cache));
    EXPECT_EQ(cache.bind.vertexCount, -7) << "the same text was parsed again";

    // One character of the version line changed: the text no longer parses.
    std::string changed = c.bindText;
    const std::size_t digit = changed.find("103");
    ASSERT_NE(digit, std::string::npos);
    // The first "103" is the version number, and its last digit makes it 104. The length stays the
    // same, so a cache that compared only lengths would miss the change.
    changed[digit + 2] = '4';
    ASSERT_TRUE(plugOf("vd", "bindData").setString(changed.c_str()));
    EXPECT_FALSE(vorlan::readBindDataCached(node("vd"), cache));
    // The failed parse must not leave the old record behind as if it were still current.
    EXPECT_NE(cache.bind.vertexCount, -7);
    // And back: parsed again, valid again.
    ASSERT_TRUE(plugOf("vd", "bindData").setString(c.bindText.c_str()));
    EXPECT_TRUE(vorlan::readBindDataCached(node("vd"), cache));
    EXPECT_EQ(cache.bind.islands.size(), islands);
}

TEST_F(DeformerReaders, DriverPointsNeedOneOutputAndMatchingTopology) {
    const Creature c = makeCreature(12);
    const std::vector<Point> posed = posedBody(c.body.points);
    struct Row {
        const char* name;
        std::string edit;  // command run on the scene first
        bool twoMeshes;
        bool readable;
    };
    vorlan::MeshSnapshot other = c.body;
    // Only one corner of the first polygon changes. Point and polygon counts still match the bind,
    // so the mismatch shows only when the vertex ids themselves are compared.
    other.polygonVertexIds[0] = other.polygonVertexIds[1];
    const Row rows[] = {
        {"one driven mesh", "", false, true},
        {"two driven meshes", "", true, false},
        {"driver topology changed", "connectAttr -force otherShape.worldMesh[0] vd.driverMesh", false, false},
        {"driver disconnected", "disconnectAttr bodyShape.worldMesh[0] vd.driverMesh", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows rewire or disconnect the driver, so each one starts from a new scene.
        vorlanhost::newScene();
        buildScene(c, c.bindText, row.twoMeshes);
        addMesh("other", other);
        // The body is posed before the read, so a reader that returned the points from bind time
        // would fail the comparison below.
        setShapePoints("bodyShape", posed);
        if (!row.edit.empty()) ok(row.edit);
        const BindData bind = parsed(c.bindText);
        std::vector<Point> points;
        EXPECT_EQ(vorlan::readDriverPoints(node("vd"), bind, points), row.readable);
        if (row.readable) {
            EXPECT_EQ(points, posed);
        }
        // A refused read has to be silent as well. gtest evaluates the streamed text only when the
        // check fails, so front() is not called on an empty list.
        EXPECT_TRUE(vorlanhost::messages().empty()) << vorlanhost::messages().front().text;
    }
}

// Settings come with the deformer's clamps (the fit's stability excepted) and, where they cannot
// be read, with the solver record's defaults.
TEST_F(DeformerReaders, SolveSettingsClampAsTheDeformer) {
    const Creature c = makeCreature(12);
    buildScene(c);
    struct Row {
        const char* name;
        const char* attribute;
        double value;
        double expected;
    };
    const Row rows[] = {
        {"iterations 0 read as 1", "relaxationIterations", 0, 1},
        {"iterations 100 read as 32", "relaxationIterations", 100, 32},
        {"collision iterations -3 read as 1", "collisionIterations", -3, 1},
        {"collision scale 25 read as 10", "collisionScale", 25, 10},
        {"strength 1.5 read as 1", "collisionStrength", 1.5, 1},
        {"softness -1 read as 0", "collisionSoftness", -1, 0},
        {"stability 3 kept for the fit", "rotationStability", 3, 3},
        {"scale 2.5 unclamped", "scaleZ", 2.5, 2.5},
        {"max slide 7 unclamped", "maxSlide", 7, 7},
        {"collision mode", "collisionMode", 0, 0},
    };
    // The rows share one node and leave their values behind. That is harmless, because each row
    // compares only the setting it has just written.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MPlug plug = plugOf("vd", row.attribute);
        const vorlan::DeformerSetting* setting = vorlan::findDeformerSetting(row.attribute);
        ASSERT_NE(setting, nullptr);
        // The row's double goes through the setter for the attribute's own type: whole numbers as
        // int, and what is neither double nor int as short. The write goes through a copy because
        // the plug is const; the copy refers to the same attribute.
        const MStatus set = setting->type == vorlan::SettingType::Double ? MPlug(plug).setDouble(row.value)
                            : setting->type == vorlan::SettingType::Int
                                ? MPlug(plug).setInt(static_cast<int>(row.value))
                                : MPlug(plug).setShort(static_cast<short>(row.value));
        ASSERT_TRUE(set);
        EXPECT_EQ(vorlan::settingValue(*setting, vorlan::readSolveSettings(node("vd"))), row.expected);
    }
    // A node without these attributes gives the solver record's own defaults.
    const vorlan::SolveSettings defaults;
    const vorlan::SolveSettings read = vorlan::readSolveSettings(node("body"));
    // Walking the settings table instead of a fixed list means that a setting added to the table
    // is checked here too.
    for (const vorlan::DeformerSetting& row : vorlan::kDeformerSettings) {
        EXPECT_EQ(vorlan::settingValue(row, read), vorlan::settingValue(row, defaults)) << row.longName;
    }
}

// Painted per-vertex values averaged per island as the deformer averages them.
TEST_F(DeformerReaders, IslandWeightsAverageClampedPaint) {
    const Creature c = makeCreature(12);
    BindData bind = parsed(c.bindText);
    // Island 0's vertices handed to island 1: island 0 has none left.
    for (std::int32_t& id : bind.scaleIds)
        if (id == 0) id = 1;
    // The edited ids are written back to text so that the node in the scene and the bind passed to
    // the reader agree on which vertex belongs to which island.
    const std::string text = vorlan::writeBindText(bind);
    buildScene(c, text);
    // Island 2's first vertices painted past both ends.
    std::vector<int> island2;
    for (std::size_t v = 0; v < bind.scaleIds.size(); ++v)
        if (bind.scaleIds[v] == 2) island2.push_back(static_cast<int>(v));
    // Two vertices get painted, and at least one more must stay unpainted to count with the
    // default.
    ASSERT_GE(island2.size(), 3u);
    auto paint = [](const std::string& list, const std::string& child, int index, int vertex, double value) {
        ok("setAttr vd." + list + "[" + std::to_string(index) + "]." + child + "[" + std::to_string(vertex) +
           "] " + std::to_string(value));
    };
    paint("spacingWeightList", "spacingWeights", 0, island2[0], 1.7);
    paint("spacingWeightList", "spacingWeights", 0, island2[1], -0.2);
    paint("collisionWeightList", "collisionWeights", 3, island2[0], 0.1);  // another mesh's element
    const double n = static_cast<double>(island2.size());
    // 1.7 counts as 1, -0.2 as 0 and each unpainted vertex as the default 1. With four vertices
    // that is (1 + 0 + 2) / 4 = 0.75; without the clamp it would be 3.5 / 4 = 0.875.
    const double expected2 = (1.0 + 0.0 + (n - 2.0) * 1.0) / n;

    const std::vector<double> spacing = vorlan::readIslandWeights(node("vd"), bind, "spacingWeightList", 1.0);
    ASSERT_EQ(spacing.size(), bind.islands.size());
    EXPECT_EQ(spacing[0], 1.0) << "an island without vertices keeps the default";
    EXPECT_DOUBLE_EQ(spacing[2], expected2);
    EXPECT_EQ(spacing[3], 1.0);
    const std::vector<double> collision =
        vorlan::readIslandWeights(node("vd"), bind, "collisionWeightList", 1.0);
    EXPECT_EQ(collision, std::vector<double>(bind.islands.size(), 1.0)) << "no element for this mesh";
    const std::vector<double> bias = vorlan::readIslandWeights(node("vd"), bind, "spacingBiasList", 0.5);
    EXPECT_EQ(bias, std::vector<double>(bind.islands.size(), 0.5));
    // An unknown list name is not an error: the result still has one entry per island, each at the
    // default passed in.
    EXPECT_EQ(vorlan::readIslandWeights(node("vd"), bind, "noSuchList", 0.25),
              std::vector<double>(bind.islands.size(), 0.25));

    // Two driven meshes: every island at the default.
    vorlanhost::newScene();
    buildScene(c, text, true);
    // With a single driven mesh this value would pull island 2 below 1, so a result of all ones
    // shows that the paint was ignored.
    paint("spacingWeightList", "spacingWeights", 0, island2[0], 0.5);
    EXPECT_EQ(vorlan::readIslandWeights(node("vd"), bind, "spacingWeightList", 1.0),
              std::vector<double>(bind.islands.size(), 1.0));
}

TEST_F(DeformerReaders, ResultPointsComeFromTheFirstReadableOutput) {
    const Creature c = makeCreature(12);
    buildScene(c);
    std::vector<Point> points;
    ASSERT_TRUE(vorlan::readResultPoints(node("vd"), points));
    EXPECT_EQ(points, shapePoints("scalesShape", MSpace::kWorld));
    // A second driven mesh moved away: still the first one's points.
    vorlanhost::newScene();
    buildScene(c, c.bindText, true);
    // The vector still holds the first scene's points, so the reader has to replace them;
    // appending would double the size and fail the comparison.
    ASSERT_TRUE(vorlan::readResultPoints(node("vd"), points));
    EXPECT_EQ(points, shapePoints("scalesShape", MSpace::kWorld));
    EXPECT_FALSE(vorlan::readResultPoints(node("bodyShape"), points)) << "not a deformer";
}

TEST_F(DeformerReaders, IslandCentersAverageTheirVertices) {
    BindData bind;
    bind.vertexCount = 5;
    // Island 1 owns no vertex, and id 9 lies outside the three islands, so vertex 3 must be
    // skipped without touching any center.
    bind.scaleIds = {0, 0, 2, 9, 0};
    bind.islands.resize(3);
    struct Row {
        const char* name;
        std::vector<Point> points;
        bool any;
        std::vector<Point> centers;
    };
    // In the full row, island 0 averages vertices 0, 1 and 4: x is (0 + 2 + 4) / 3 = 2 and y is (0
    // + 0 + 3) / 3 = 1. Island 2 has vertex 2 alone. With a single point only vertex 0 is counted.
    const Row rows[] = {
        {"no points", {}, false, {Point{}, Point{}, Point{}}},
        {"every vertex",
         {{0, 0, 0}, {2, 0, 0}, {1, 1, 1}, {7, 7, 7}, {4, 3, 0}},
         true,
         {{2, 1, 0}, Point{}, {1, 1, 1}}},
        {"fewer points than vertices", {{1, 2, 3}}, true, {{1, 2, 3}, Point{}, Point{}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Point> centers;
        EXPECT_EQ(vorlan::islandCentersFromPoints(bind, row.points, centers), row.any);
        // The centers have one entry per island even when nothing was averaged; an island without
        // a counted vertex stays at the default point.
        EXPECT_EQ(centers, row.centers);
    }
}

// A scale within 1e-10 of 1 leaves the rest center alone; a real one moves it as the core's
// placement scales islands: about the sample centroid, per bind-space axis.
TEST_F(DeformerReaders, ScaledRestCenterFollowsTheIslandScale) {
    vorlan::BindIsland island;
    island.center = {1.0, 2.0, 3.0};
    vorlan::DriverSample sample;
    sample.restPoint = {1.0, 2.0, 1.0};
    sample.weight = 1.0;
    // With a single sample the centroid is its rest point (1, 2, 1), two units below the island
    // center in z.
    island.samples = {sample};
    vorlan::SolveSettings settings;
    settings.scaleZ = 1.0 + 1e-11;
    EXPECT_FALSE(vorlan::islandsScaled(settings));
    // The center must come back exactly. Applying even this tiny scale would move z to about
    // 3.00000000002.
    EXPECT_EQ(vorlan::scaledRestCenter(island, settings), island.center);
    settings.scaleZ = 1.5;
    EXPECT_TRUE(vorlan::islandsScaled(settings));
    // z becomes 1 + (3 - 1) * 1.5 = 4, while scaling about the origin would give 4.5. x and y
    // equal the centroid's and do not move.
    EXPECT_EQ(vorlan::scaledRestCenter(island, settings), (Point{1.0, 2.0, 4.0}));
}

}  // namespace
}  // namespace plugintest
