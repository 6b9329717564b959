// The vorlan deformer in the scene as a user meets it: meshes, a bind text in bindData, the
// body's world mesh on driverMesh, settings and paint through setAttr. The oracle is the core
// pipeline on plain arrays (what the vorlan tool runs), compared bit for bit.
#include <maya/MFnDagNode.h>
#include <maya/MMatrix.h>

#include "PluginTestSupport.h"

namespace plugintest {
namespace {

using vorlanhost::MessageKind;

class VorlanNode : public PluginTest {
protected:
    // Body and scales in the scene, a vorlan node on the scales holding `text`, driven by the body.
    static void buildScene(const Creature& c, const std::string& text) {
        addMesh("body", c.body);
        addMesh("scales", c.scales);
        ok("deformer -type vorlan -name vd scales");
        ASSERT_TRUE(plugOf("vd", "bindData").setString(text.c_str()));
        ok("connectAttr bodyShape.worldMesh[0] vd.driverMesh");
    }
    static std::vector<vorlanhost::Message> warnings() {
        std::vector<vorlanhost::Message> out;
        for (const auto& m : vorlanhost::messages())
            if (m.kind == MessageKind::Warning) out.push_back(m);
        return out;
    }
    static void expectSamePoints(const std::vector<Point>& actual, const std::vector<Point>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < actual.size(); ++i)
            if (actual[i].x != expected[i].x || actual[i].y != expected[i].y || actual[i].z != expected[i].z)
                ++differing;
        EXPECT_EQ(differing, 0u) << "of " << actual.size() << " points";
    }
};

// The node's output equals the core pipeline's exactly, whatever the evaluation mode, with the
// solver on, envelope and paint, and a driven mesh away from the origin.
TEST_F(VorlanNode, DeformsExactlyAsTheCorePipeline) {
    struct Row {
        const char* name;
        vorlanhost::EvaluationMode mode;
        bool solver;       // spacing and collision on
        bool painted;      // envelope 0.7, painted deformer weights and solver weights
        bool movedDriven;  // the scales' transform is not the identity
    };
    const Row rows[] = {
        {"defaults, dependency graph", vorlanhost::EvaluationMode::DependencyGraph, false, false, false},
        {"defaults, parallel", vorlanhost::EvaluationMode::Parallel, false, false, false},
        {"solver on, dependency graph", vorlanhost::EvaluationMode::DependencyGraph, true, false, false},
        {"solver on, parallel", vorlanhost::EvaluationMode::Parallel, true, false, false},
        {"solver, paint and envelope", vorlanhost::EvaluationMode::DependencyGraph, true, true, false},
        {"solver, paint, parallel", vorlanhost::EvaluationMode::Parallel, true, true, false},
        {"moved driven mesh", vorlanhost::EvaluationMode::DependencyGraph, true, true, true},
        {"moved driven mesh, parallel", vorlanhost::EvaluationMode::Parallel, true, true, true},
    };
    const Creature creature = makeCreature();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        vorlanhost::setEvaluationMode(row.mode);
        Creature c = creature;
        Oracle oracle;
        if (row.movedDriven) {
            // The driven mesh sits under a moved, turned and scaled transform; the bind is made
            // from its world-space points, as the bind command does.
            addMesh("body", c.body);
            addMesh("scales", c.scales);
            ok("setAttr scales.translate 0.5 -0.25 2");
            ok("setAttr scales.rotate 10 -20 30");
            ok("setAttr scales.scale 1 1.5 1");
            vorlan::MeshSnapshot worldScales = c.scales;
            worldScales.points = shapePoints("scalesShape", MSpace::kWorld);
            const vorlan::BuildResult built =
                vorlan::buildBind(worldScales, c.body, {}, vorlan::BindOptions{});
            ASSERT_TRUE(built.ok) << built.error;
            c.bindText = built.text;
            ok("deformer -type vorlan -name vd scales");
            ASSERT_TRUE(plugOf("vd", "bindData").setString(c.bindText.c_str()));
            ok("connectAttr bodyShape.worldMesh[0] vd.driverMesh");
            const MMatrix w = MFnDagNode(vorlanhost::findNode("scales")).transformationMatrix();
            for (unsigned int r = 0; r < 4; ++r)
                for (unsigned int k = 0; k < 4; ++k) oracle.world.m[r][k] = w(r, k);
        } else {
            buildScene(c, c.bindText);
        }
        if (row.solver) {
            ok("setAttr vd.relaxation 0.6");
            ok("setAttr vd.collisionStrength 1");
            ok("setAttr vd.collisionMode 2");
            oracle.settings.relaxation = 0.6;
            oracle.settings.collisionStrength = 1.0;
            oracle.settings.collisionMode = vorlan::CollisionMode::ConvexHull;
        }
        const std::size_t n = c.scales.points.size();
        if (row.painted) {
            ok("setAttr vd.envelope 0.7");
            oracle.envelope = static_cast<double>(0.7f);
            oracle.paint.assign(n, 1.0);
            oracle.spacingWeights.assign(n, 1.0);
            oracle.spacingBias.assign(n, 0.5);
            for (std::size_t v = 0; v < n; v += 7) {
                ok("setAttr vd.weightList[0].weights[" + std::to_string(v) + "] 0.3");
                oracle.paint[v] = static_cast<double>(0.3f);
            }
            for (std::size_t v = 3; v < n; v += 5) {
                ok("setAttr vd.spacingWeightList[0].spacingWeights[" + std::to_string(v) + "] 0.2");
                oracle.spacingWeights[v] = static_cast<double>(0.2f);
                ok("setAttr vd.spacingBiasList[0].spacingBias[" + std::to_string(v) + "] 0.9");
                oracle.spacingBias[v] = static_cast<double>(0.9f);
            }
        }
        const std::vector<Point> rest = c.scales.points;
        const std::vector<Point> posed = posedBody(c.body.points);
        setShapePoints("bodyShape", posed);
        const std::vector<Point> expected = corePipeline(c.bindText, posed, rest, oracle);
        ASSERT_NE(expected, rest) << "the pose moves the scales";
        expectSamePoints(shapePoints("scalesShape"), expected);
        EXPECT_TRUE(warnings().empty());
        // A second pose: the node keeps its parsed bind and caches and still matches.
        const std::vector<Point> posed2 = posedBody(c.body.points, 1.7);
        setShapePoints("bodyShape", posed2);
        expectSamePoints(shapePoints("scalesShape"), corePipeline(c.bindText, posed2, rest, oracle));
    }
}

// What the node does with a bind it cannot use: it passes the points through, warns as stated
// (each distinct warning once), and never fails the evaluation.
TEST_F(VorlanNode, PassesThroughAndWarnsOnBindProblems) {
    const Creature c = makeCreature(20);
    const std::string corrupt = "vorlanBind 103 garbage";
    buildScene(c, c.bindText);
    const std::vector<Point> rest = c.scales.points;
    setShapePoints("bodyShape", posedBody(c.body.points));

    // Envelope 0 returns before anything else, even with a corrupt bind.
    ok("setAttr vd.envelope 0");
    ASSERT_TRUE(plugOf("vd", "bindData").setString(corrupt.c_str()));
    vorlanhost::clearMessages();
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    EXPECT_TRUE(warnings().empty());

    // A corrupt bind warns with the parser's message each time the text is read again.
    ok("setAttr vd.envelope 1");
    vorlanhost::clearMessages();
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    ASSERT_EQ(warnings().size(), 1u);
    vorlan::BindData unused;
    std::string parserMessage;
    ASSERT_FALSE(vorlan::parseBindText(corrupt, unused, parserMessage));
    EXPECT_EQ(warnings()[0].text, "vorlan: " + parserMessage);
    setShapePoints("bodyShape", posedBody(c.body.points, 1.2));
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    EXPECT_EQ(warnings().size(), 1u) << "the same text is not read again";
    ASSERT_TRUE(plugOf("vd", "bindData").setString(corrupt.c_str()));
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    EXPECT_EQ(warnings().size(), 2u) << "setting the text again re-reads it";

    // An empty bind is a silent pass-through.
    ASSERT_TRUE(plugOf("vd", "bindData").setString(""));
    vorlanhost::clearMessages();
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(VorlanNode, TopologyMismatchWarnsOnceUntilFixed) {
    const Creature c = makeCreature(20);
    buildScene(c, c.bindText);
    // Another body: same kind of tube, one ring fewer.
    vorlan::testing::Tube small;
    small.rings = 15;
    small.around = 12;
    small.length = 6.0;
    addMesh("other", vorlan::testing::makeTubeBody(small));
    const std::vector<Point> rest = c.scales.points;
    const std::string message =
        "vorlan: Driver mesh topology does not match the bind. Rebind with vorlanBind.";

    vorlanhost::clearMessages();
    ok("connectAttr -force otherShape.worldMesh[0] vd.driverMesh");
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    setShapePoints("otherShape", posedBody(vorlan::testing::makeTubeBody(small).points));
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    ASSERT_EQ(warnings().size(), 1u) << "a mismatch warns once, not on every evaluation";
    EXPECT_EQ(warnings()[0].text, message);

    // The right body again: deforms, and forgets the warning...
    ok("connectAttr -force bodyShape.worldMesh[0] vd.driverMesh");
    setShapePoints("bodyShape", posedBody(c.body.points));
    EXPECT_NE(shapePoints("scalesShape"), rest);
    // ...so a later mismatch warns again.
    ok("connectAttr -force otherShape.worldMesh[0] vd.driverMesh");
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    EXPECT_EQ(warnings().size(), 2u);
}

TEST_F(VorlanNode, OneNodeDrivesOneMesh) {
    const Creature c = makeCreature(20);
    addMesh("body", c.body);
    addMesh("scales", c.scales);
    addMesh("scales2", c.scales);
    ok("deformer -type vorlan -name vd scales scales2");
    ASSERT_TRUE(plugOf("vd", "bindData").setString(c.bindText.c_str()));
    ok("connectAttr bodyShape.worldMesh[0] vd.driverMesh");
    const std::vector<Point> rest = c.scales.points;
    vorlanhost::clearMessages();
    setShapePoints("bodyShape", posedBody(c.body.points));
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    EXPECT_EQ(shapePoints("scales2Shape"), rest);
    setShapePoints("bodyShape", posedBody(c.body.points, 1.3));
    EXPECT_EQ(shapePoints("scalesShape"), rest);
    const auto w = warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text,
              "vorlan: One vorlan node supports one driven mesh. Create a separate bind for each mesh; input "
              "passed "
              "through.");
}

// Painted solver weights are clamped to [0, 1] and averaged per island; a vertex without a
// painted value counts with the default.
TEST_F(VorlanNode, PaintedSolverWeightsAreClampedAndAveraged) {
    const Creature c = makeCreature(40);
    buildScene(c, c.bindText);
    ok("setAttr vd.relaxation 1");
    const std::vector<Point> rest = c.scales.points;
    const std::vector<Point> posed = posedBody(c.body.points);
    setShapePoints("bodyShape", posed);
    Oracle oracle;
    oracle.settings.relaxation = 1.0;
    const std::size_t n = c.scales.points.size();
    oracle.spacingWeights.assign(n, 1.0);
    for (std::size_t v = 0; v < n; v += 3) {
        ok("setAttr vd.spacingWeightList[0].spacingWeights[" + std::to_string(v) + "] 1.5");
        ok("setAttr vd.spacingBiasList[0].spacingBias[" + std::to_string(v) + "] -0.2");
    }
    oracle.spacingBias.assign(n, 0.5);
    for (std::size_t v = 0; v < n; v += 3) oracle.spacingBias[v] = 0.0;
    expectSamePoints(shapePoints("scalesShape"), corePipeline(c.bindText, posed, rest, oracle));
}

// Editing one painted spacing weight refreshes only the spacing weights: the collision weights
// and the bind, changed behind the node's back (no dirty notice), are not read again. In both
// evaluation modes (dirty propagation and preEvaluation tell the node differently).
TEST_F(VorlanNode, EditingOnePaintedListRefreshesOnlyItsCache) {
    const Creature c = makeCreature(40);
    for (const auto mode :
         {vorlanhost::EvaluationMode::DependencyGraph, vorlanhost::EvaluationMode::Parallel}) {
        SCOPED_TRACE(mode == vorlanhost::EvaluationMode::Parallel ? "parallel" : "dependency graph");
        vorlanhost::newScene();
        vorlanhost::setEvaluationMode(mode);
        buildScene(c, c.bindText);
        ok("setAttr vd.relaxation 1");
        ok("setAttr vd.collisionStrength 1");
        ok("setAttr vd.collisionMode 2");
        Oracle oracle;
        oracle.settings.relaxation = 1.0;
        oracle.settings.collisionStrength = 1.0;
        oracle.settings.collisionMode = vorlan::CollisionMode::ConvexHull;
        const std::vector<Point> rest = c.scales.points;
        setShapePoints("bodyShape", posedBody(c.body.points));
        shapePoints("scalesShape");  // every cache filled

        const std::size_t n = c.scales.points.size();
        vorlanhost::setSilentEdits(true);
        for (std::size_t v = 0; v < n; v += 2)
            ASSERT_TRUE(plugOf("vd", "collisionWeightList[0].collisionWeights[" + std::to_string(v) + "]")
                            .setFloat(0.0f));
        ASSERT_TRUE(plugOf("vd", "bindData").setString("not a bind"));
        vorlanhost::setSilentEdits(false);
        ok("setAttr vd.spacingWeightList[0].spacingWeights[4] 0.25");
        oracle.spacingWeights.assign(n, 1.0);
        oracle.spacingWeights[4] = 0.25;

        const std::vector<Point> posed = posedBody(c.body.points, 1.4);
        setShapePoints("bodyShape", posed);
        const std::vector<Point> actual = shapePoints("scalesShape");
        expectSamePoints(actual, corePipeline(c.bindText, posed, rest, oracle));
        // Had the collision weights been read again, the result would differ.
        Oracle reread = oracle;
        reread.collisionWeights.assign(n, 1.0);
        for (std::size_t v = 0; v < n; v += 2) reread.collisionWeights[v] = 0.0;
        EXPECT_NE(actual, corePipeline(c.bindText, posed, rest, reread));
    }
}

// A corrupt, truncated or hostile bind text never crashes the host and never moves a point.
TEST_F(VorlanNode, HostileBindTextsPassThrough) {
    const Creature c = makeCreature(20);
    std::string random(4096, '\0');
    unsigned state = 12345;
    for (char& ch : random) ch = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    std::string inflated = c.bindText;
    const std::size_t islandsAt = inflated.find("islandCount ");
    if (islandsAt != std::string::npos) inflated.replace(islandsAt, 12, "islandCount 999999999");
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"random bytes", random},
        {"truncated", c.bindText.substr(0, c.bindText.size() / 2)},
        {"inflated count", inflated},
        {"only a header", "vorlanBind 103"},
    };
    buildScene(c, c.bindText);
    const std::vector<Point> rest = c.scales.points;
    setShapePoints("bodyShape", posedBody(c.body.points));
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        vorlanhost::clearMessages();
        ASSERT_TRUE(plugOf("vd", "bindData").setString(MString(text.data(), static_cast<int>(text.size()))));
        EXPECT_EQ(shapePoints("scalesShape"), rest);
        EXPECT_EQ(warnings().size(), 1u);
    }
}

// The same through a script, as a user or a scene file sets it: setAttr with the text quoted in
// the command language. Whatever the text, the command carries it intact (getAttr gives it back
// byte for byte), the node refuses it with the reader's message naming bindData, and the mesh
// keeps its points.
TEST_F(VorlanNode, HostileBindTextsSetFromAScriptAreRefused) {
    const Creature c = makeCreature(20);
    // Every byte a script can carry, quotes, backslashes, ';' and comment markers among them.
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>(1 + (i * 7919) % 255);
    std::string huge = c.bindText;
    while (huge.size() < (8u << 20)) huge += "island 0 center 0 0 0\n";
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"garbage", garbage},
        {"a valid bind followed by 8 MiB of records", huge},
        {"truncated before its last list", c.bindText.substr(0, c.bindText.rfind("collisionEdgeCount") + 12)},
        {"script syntax inside", "vorlanBind 103; deformer -type vorlan scales; // \"\\ /* */"},
    };
    buildScene(c, c.bindText);
    const std::vector<Point> rest = c.scales.points;
    setShapePoints("bodyShape", posedBody(c.body.points));
    ASSERT_NE(shapePoints("scalesShape"), rest) << "the valid bind deforms";
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        std::string quoted = "\"";
        for (char ch : text) {
            if (ch == '"' || ch == '\\') quoted += '\\';
            quoted += ch;
        }
        quoted += '"';
        ok("setAttr vd.bindData -type \"string\" " + quoted);
        const std::vector<std::string> stored = ok("getAttr vd.bindData");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_TRUE(stored[0] == text) << "the command changed the text";
        vorlanhost::clearMessages();
        EXPECT_EQ(shapePoints("scalesShape"), rest);
        vorlan::BindData unused;
        std::string parserMessage;
        ASSERT_FALSE(vorlan::parseBindText(text, unused, parserMessage));
        ASSERT_EQ(warnings().size(), 1u);
        EXPECT_EQ(warnings()[0].text, "vorlan: " + parserMessage);
        EXPECT_EQ(parserMessage.rfind("bindData", 0), 0u) << parserMessage;
    }
}

}  // namespace
}  // namespace plugintest
