// The vorlan deformer's GPU override in the stand-in host, evaluated on its OpenCL device in the
// parallel evaluation mode. The oracle is the node's own CPU deform in the same scene: the GPU
// must place every point where it does, up to float rounding, and fall back to it on every
// problem.
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <vorlanhost/GpuEvaluation.h>

#include "PluginTestSupport.h"

namespace plugintest {
namespace {

using vorlanhost::MessageKind;

constexpr const char* kCompileWarning = "vorlan GPU: failed to compile OpenCL kernel; using CPU path.";

struct SceneOptions {
    bool solver = false;       // spacing and collision on
    bool painted = false;      // envelope 0.7, painted deformer weights (some 0) and solver weights
    bool subset = false;       // the deformer acts on a part of the scales only
    bool movedDriven = false;  // the scales' transform is not the identity
};

class VorlanGpu : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        creature_ = makeCreature();
    }

    // Body and scales in a new scene evaluated in the parallel mode, a vorlan node "vd" on the
    // scales driven by the body.
    void buildScene(const SceneOptions& o) {
        vorlanhost::newScene();
        vorlanhost::setEvaluationMode(vorlanhost::EvaluationMode::Parallel);
        addMesh("body", creature_.body);
        addMesh("scales", creature_.scales);
        std::string text = creature_.bindText;
        if (o.movedDriven) {
            ok("setAttr scales.translate 0.5 -0.25 2");
            ok("setAttr scales.rotate 10 -20 30");
            ok("setAttr scales.scale 1 1.5 1");
            // Bound where the scales are in the world, as the bind command does.
            vorlan::MeshSnapshot world = creature_.scales;
            world.points = shapePoints("scalesShape", MSpace::kWorld);
            const vorlan::BuildResult built =
                vorlan::buildBind(world, creature_.body, {}, vorlan::BindOptions{});
            ASSERT_TRUE(built.ok) << built.error;
            text = built.text;
        }
        const std::size_t n = creature_.scales.points.size();
        ok("deformer -type vorlan -name vd " +
           (o.subset ? "scales.vtx[" + std::to_string(n / 5) + ":" + std::to_string(n - n / 4) + "]"
                     : std::string("scales")));
        ASSERT_TRUE(plugOf("vd", "bindData").setString(text.c_str()));
        ok("connectAttr bodyShape.worldMesh[0] vd.driverMesh");
        if (o.solver) {
            ok("setAttr vd.relaxation 0.6");
            ok("setAttr vd.collisionStrength 1");
            ok("setAttr vd.collisionMode 2");
        }
        if (o.painted) {
            ok("setAttr vd.envelope 0.7");
            for (std::size_t v = 0; v < n; v += 7)
                ok("setAttr vd.weightList[0].weights[" + std::to_string(v) + "] " + (v % 2 ? "0.3" : "0"));
            for (std::size_t v = 3; v < n; v += 5) {
                ok("setAttr vd.spacingWeightList[0].spacingWeights[" + std::to_string(v) + "] 0.2");
                ok("setAttr vd.collisionWeightList[0].collisionWeights[" + std::to_string(v) + "] 0.4");
                ok("setAttr vd.spacingBiasList[0].spacingBias[" + std::to_string(v) + "] 0.9");
            }
        }
    }

    void pose(double amount) { setShapePoints("bodyShape", posedBody(creature_.body.points, amount)); }

    static std::vector<Point> evaluated(bool gpu) {
        vorlanhost::setGpuEvaluation(gpu);
        return shapePoints("scalesShape");
    }

    // Float rounding on the device: relative 1e-6 of the creature's size.
    void expectClose(const std::vector<Point>& gpu, const std::vector<Point>& cpu) const {
        ASSERT_EQ(gpu.size(), cpu.size());
        const double tolerance = 1e-6 * size();
        std::size_t far = 0;
        double worst = 0.0;
        for (std::size_t i = 0; i < gpu.size(); ++i) {
            const double d = distance(gpu[i], cpu[i]);
            worst = std::max(worst, d);
            far += d > tolerance ? 1 : 0;
        }
        EXPECT_EQ(far, 0u) << "of " << gpu.size() << " points; worst " << worst << ", tolerance "
                           << tolerance;
    }

    static double distance(const Point& a, const Point& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
    static double largestMove(const std::vector<Point>& a, const std::vector<Point>& b) {
        double worst = 0.0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            worst = std::max(worst, distance(a[i], b[i]));
        return worst;
    }
    // The diagonal of the creature's bounding box.
    double size() const {
        Point lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        for (const auto* mesh : {&creature_.body, &creature_.scales})
            for (const Point& p : mesh->points) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        return distance(lo, hi);
    }

    // The scales' own points, which a pass-through leaves as they are.
    const std::vector<Point>& rest() const { return creature_.scales.points; }

    static void expectOnGpu() {
        const vorlanhost::GpuNodeStatus status = vorlanhost::gpuStatus("vd");
        EXPECT_TRUE(status.evaluated) << status.fallbackReason;
        EXPECT_FALSE(status.passThrough);
    }
    static std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (const auto& m : vorlanhost::messages())
            if (m.kind == MessageKind::Warning) out.push_back(m.text);
        return out;
    }

    Creature creature_;
};

TEST_F(VorlanGpu, GpuOutputEqualsTheCpuDeformer) {
    struct Row {
        const char* name;
        SceneOptions options;
    };
    const Row rows[] = {
        {"defaults", {}},
        {"spacing and collision, envelope and paint", {true, true, false, false}},
        {"a part of the scales", {true, true, true, false}},
        {"moved driven mesh", {true, true, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        buildScene(row.options);
        pose(1.0);
        const std::vector<Point> cpu = evaluated(false);
        ASSERT_GT(largestMove(cpu, rest()), 10 * 1e-6 * size()) << "the pose moves the scales";
        vorlanhost::clearMessages();
        expectClose(evaluated(true), cpu);
        expectOnGpu();
        // A second pose: the override keeps its bind, kernel and caches, and still agrees.
        pose(1.7);
        const std::vector<Point> gpu = shapePoints("scalesShape");
        expectOnGpu();
        expectClose(gpu, evaluated(false));
        EXPECT_TRUE(warnings().empty());
    }
}

// A painted weight set between two GPU evaluations reaches the override's weight caches: the
// host reports the list modified, though the set plug is clean by then.
TEST_F(VorlanGpu, PaintingBetweenGpuEvaluationsRefreshesTheCaches) {
    buildScene({true, true, false, false});
    pose(1.0);
    const std::vector<Point> before = evaluated(true);
    expectOnGpu();
    const std::size_t n = creature_.scales.points.size();
    for (std::size_t v = 0; v < n / 2; ++v)
        ok("setAttr vd.spacingWeightList[0].spacingWeights[" + std::to_string(v) + "] 0");
    for (std::size_t v = n / 2; v < n; ++v)
        ok("setAttr vd.collisionWeightList[0].collisionWeights[" + std::to_string(v) + "] 0");
    const std::vector<Point> gpu = shapePoints("scalesShape");
    expectOnGpu();
    ASSERT_GT(largestMove(gpu, before), 100 * 1e-6 * size()) << "the paint changes the result";
    expectClose(gpu, evaluated(false));
}

// What falls back to the CPU deform, and what it says: the output is the CPU's in every case.
TEST_F(VorlanGpu, RefusedNodesFallBackToTheCpuDeform) {
    enum class Block { None, BeforeGpu, AfterGpu };
    struct Row {
        const char* name;
        Block block;        // when a dynamic blockGPU attribute is added
        double blockValue;  // its value
        bool emptyBind;
        bool driver;
        const char* reason;  // empty: evaluated on the GPU
    };
    const Row rows[] = {
        {"blockGPU before the first GPU evaluation", Block::BeforeGpu, 1.0, false, true,
         "graph validation refused the node: vorlan GPU: blocked by blockGPU."},
        {"blockGPU added later", Block::AfterGpu, 2.0, false, true, "evaluate failed."},
        {"blockGPU at 0 blocks nothing", Block::BeforeGpu, 0.0, false, true, ""},
        {"empty bind", Block::None, 0.0, true, true,
         "value validation refused the node: vorlan GPU: bindData is empty."},
        {"no driver", Block::None, 0.0, false, false,
         "value validation refused the node: vorlan GPU: driverMesh is empty."},
    };
    auto addBlockGpu = [](double value) {
        MFnNumericAttribute numeric;
        const MObject attribute = numeric.create("blockGPU", "bgpu", MFnNumericData::kDouble, 0.0);
        ASSERT_TRUE(MFnDependencyNode(vorlanhost::findNode("vd")).addAttribute(attribute));
        ASSERT_TRUE(plugOf("vd", "blockGPU").setDouble(value));
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        buildScene({true, false, false, false});
        pose(1.0);
        if (row.block == Block::BeforeGpu) addBlockGpu(row.blockValue);
        if (row.emptyBind) {
            ASSERT_TRUE(plugOf("vd", "bindData").setString(""));
        }
        if (!row.driver) ok("disconnectAttr bodyShape.worldMesh[0] vd.driverMesh");
        const std::vector<Point> cpu = evaluated(false);
        std::vector<Point> gpu = evaluated(true);
        if (row.block == Block::AfterGpu) {
            expectOnGpu();
            addBlockGpu(row.blockValue);
            pose(1.0);  // evaluates again
            gpu = shapePoints("scalesShape");
        }
        const vorlanhost::GpuNodeStatus status = vorlanhost::gpuStatus("vd");
        EXPECT_EQ(status.fallbackReason, row.reason);
        EXPECT_EQ(status.evaluated, std::string(row.reason).empty());
        expectClose(gpu, cpu);
    }
}

// A corrupt bind warns with the parser's message when the override parses it, once per text,
// and the CPU deform (which warns on its own) passes the points through.
TEST_F(VorlanGpu, CorruptBindWarnsOnceAndFallsBack) {
    buildScene({});
    pose(1.0);
    evaluated(true);
    expectOnGpu();
    const std::string corrupt = "vorlanBind 103 garbage";
    vorlan::BindData unused;
    std::string parserMessage;
    ASSERT_FALSE(vorlan::parseBindText(corrupt, unused, parserMessage));
    const std::string gpuWarning = "vorlan: GPU bindData parse failed: " + parserMessage;
    vorlanhost::clearMessages();
    ASSERT_TRUE(plugOf("vd", "bindData").setString(corrupt.c_str()));
    EXPECT_EQ(shapePoints("scalesShape"), rest());
    EXPECT_EQ(vorlanhost::gpuStatus("vd").fallbackReason, "evaluate failed.");
    const std::vector<std::string> first = warnings();
    EXPECT_EQ(std::count(first.begin(), first.end(), gpuWarning), 1);
    // The same text set again is not parsed again by the override.
    ASSERT_TRUE(plugOf("vd", "bindData").setString(corrupt.c_str()));
    pose(1.3);
    EXPECT_EQ(shapePoints("scalesShape"), rest());
    const std::vector<std::string> all = warnings();
    EXPECT_EQ(std::count(all.begin(), all.end(), gpuWarning), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "vorlan: " + parserMessage), 2) << "the CPU deform's own";
}

// A body gone to NaN (a broken rig upstream): no island fits, every matrix is zero, and every
// vertex is written back as it came in.
TEST_F(VorlanGpu, IslandsThatDoNotFitLeaveEveryVertexUnchanged) {
    buildScene({true, true, false, false});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    setShapePoints("bodyShape", std::vector<Point>(creature_.body.points.size(), Point{nan, nan, nan}));
    const std::vector<Point> gpu = evaluated(true);
    expectOnGpu();
    // The host hands the override float positions. Rounded through volatile floats: GCC 12 at -O2
    // folds away a double -> float -> double round trip of neighbouring fields.
    std::vector<Point> expected;
    for (const Point& p : rest()) {
        volatile float f[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
        expected.push_back({f[0], f[1], f[2]});
    }
    EXPECT_EQ(gpu, expected);
}

// Without a compiler on the device the kernel cannot be built: a warning on every evaluation
// that still has no kernel, and the CPU deform's output; once it builds, the GPU takes over.
TEST_F(VorlanGpu, KernelThatCannotBeBuiltWarnsAndFallsBackEachTime) {
    buildScene({true, false, false, false});
    pose(1.0);
    const std::vector<Point> cpu = evaluated(false);
    vorlanhost::setOpenCLCompilerHidden(true);
    vorlanhost::clearMessages();
    expectClose(evaluated(true), cpu);
    EXPECT_EQ(vorlanhost::gpuStatus("vd").fallbackReason, "evaluate failed.");
    pose(1.2);
    shapePoints("scalesShape");
    EXPECT_EQ(warnings(), (std::vector<std::string>{kCompileWarning, kCompileWarning}));
    vorlanhost::setOpenCLCompilerHidden(false);
    pose(1.0);
    expectClose(shapePoints("scalesShape"), cpu);
    expectOnGpu();
    EXPECT_EQ(warnings().size(), 2u);
}

// Switching GPU evaluation off terminates the override: it waits for its last launch and gives
// back its kernel and every buffer.
TEST_F(VorlanGpu, TerminateReleasesEverything) {
    buildScene({true, true, false, false});
    pose(1.0);
    evaluated(true);
    pose(1.5);
    shapePoints("scalesShape");
    expectOnGpu();
    EXPECT_EQ(vorlanhost::liveGpuDeformers(), 1u);
    EXPECT_EQ(vorlanhost::openCLKernelsHandedOut("vorlanGPU"), 1u);
    EXPECT_GT(vorlanhost::liveOpenCLBuffers(), 0u);
    vorlanhost::setGpuEvaluation(false);
    EXPECT_EQ(vorlanhost::liveGpuDeformers(), 0u);
    EXPECT_EQ(vorlanhost::openCLKernelsHandedOut("vorlanGPU"), 0u);
    EXPECT_EQ(vorlanhost::liveOpenCLBuffers(), 0u);
}

// Unloading takes the override back (the host then has nothing of the plug-in left to remove);
// without GPU override support the plug-in loads with one warning, its nodes evaluate on the
// CPU, and unloading does not try to take back what was never registered.
TEST_F(VorlanGpu, GpuRegistrationIsBestEffortAndUndoneAtUnload) {
    buildScene({});
    pose(1.0);
    evaluated(true);
    expectOnGpu();
    vorlanhost::newScene();
    vorlanhost::clearMessages();
    ok("unloadPlugin vorlan");
    EXPECT_TRUE(warnings().empty()) << warnings().front();

    vorlanhost::setGpuRegistrationFails(true);
    const vorlanhost::CommandRun load =
        vorlanhost::run(std::string("loadPlugin \"") + VORLAN_PLUGIN_PATH + "\"");
    ASSERT_TRUE(load.ok());
    std::vector<std::string> said;
    for (const auto& m : load.messages) said.push_back(m.text);
    EXPECT_EQ(said, (std::vector<std::string>{
                        "vorlan: GPU deformer registration failed; CPU deformer is still available."}));
    buildScene({});
    pose(1.0);
    const std::vector<Point> cpu = evaluated(false);
    EXPECT_EQ(evaluated(true), cpu);
    EXPECT_FALSE(vorlanhost::gpuStatus("vd").evaluated);
    EXPECT_EQ(vorlanhost::gpuStatus("vd").fallbackReason, "") << "no override: the node is not the GPU's";
    vorlanhost::newScene();
    ok("unloadPlugin vorlan");
    ok(std::string("loadPlugin \"") + VORLAN_PLUGIN_PATH + "\"");  // for TearDown
}

}  // namespace
}  // namespace plugintest
