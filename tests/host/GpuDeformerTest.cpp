// A deformer with a GPU override evaluates on the real OpenCL device in GPU mode, with the same
// result as its CPU deform; a refused validation or a failed evaluation falls back to the CPU
// with the reason recorded; overrides, kernels and buffers are released.
#include <maya/MFnMesh.h>

#include <dlfcn.h>

#include "HostTestSupport.h"
#include "gpu/GpuDeformers.h"
#include "gpu/OpenCLEnvironment.h"

namespace {

using vorlanhost::GpuOutcome;
using V = std::vector<std::string>;

class GpuDeformer : public hosttest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ok(std::string("loadPlugin \"") + VORLAN_TEST_GPU_PLUGIN + "\"");
    }
    void TearDown() override {
        vorlanhost::newScene();
        vorlanhost::run("unloadPlugin hostGpuOffset");
    }
    // A fresh quad deformed by hostGpuOffset "d" with offset (1, -2, 0.5), evaluated in the
    // parallel mode, where GPU overrides run.
    static void scene(const std::string& geometry, const V& edits) {
        vorlanhost::newScene();
        vorlanhost::setEvaluationMode(vorlanhost::EvaluationMode::Parallel);
        hosttest::quad("q");
        ok("deformer -type hostGpuOffset -n d " + geometry);
        ok("setAttr d.offsetX 1; setAttr d.offsetY -2; setAttr d.offsetZ 0.5");
        for (const auto& e : edits) ok(e);
    }
    static std::vector<MPoint> points() {
        MPointArray pts;
        EXPECT_TRUE(MFnMesh(vorlanhost::findNode("qShape")).getPoints(pts));
        return pts.items();
    }
    static int deformersAlive() {
        void* lib = ::dlopen(VORLAN_TEST_GPU_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
        auto fn = lib ? reinterpret_cast<int (*)()>(::dlsym(lib, "hostGpuOffsetDeformersAlive")) : nullptr;
        const int n = fn ? fn() : -1;
        if (lib) ::dlclose(lib);
        return n;
    }
    static int kernelsHandedOut(const std::string& program) {
        int n = 0;
        for (const auto& k : vorlanhost::OpenCLEnvironment::get().kernels)
            n += k.programName == program ? k.handedOut : 0;
        return n;
    }
    // Float precision on the device against double on the CPU, for coordinates of order 1.
    static void expectSame(const std::vector<MPoint>& gpu, const std::vector<MPoint>& cpu) {
        ASSERT_EQ(gpu.size(), cpu.size());
        for (size_t i = 0; i < gpu.size(); ++i)
            EXPECT_TRUE(gpu[i].isEquivalent(cpu[i], 1e-6)) << "vertex " << i;
    }
};

TEST_F(GpuDeformer, GpuOutputEqualsTheCpuDeform) {
    struct Row {
        const char* name;
        const char* geometry;
        V edits;
        bool passThrough;
    };
    const Row rows[] = {
        {"whole mesh", "q", {}, false},
        {"envelope scales", "q", {"setAttr d.envelope 0.3"}, false},
        {"painted weights",
         "q",
         {"setAttr d.weightList[0].weights[1] 0.25", "setAttr d.weightList[0].weights[3] 0"},
         false},
        {"members only", "q.vtx[1:2]", {}, false},
        {"members with weights", "q.vtx[0] q.vtx[3]", {"setAttr d.weightList[0].weights[3] 0.5"}, false},
        {"envelope 0 passes through", "q", {"setAttr d.envelope 0"}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        scene(r.geometry, r.edits);
        const std::vector<MPoint> cpu = points();
        EXPECT_FALSE(vorlanhost::gpuStatus("d").evaluated);
        vorlanhost::setGpuEvaluation(true);
        const std::vector<MPoint> gpu = points();
        const auto status = vorlanhost::gpuStatus("d");
        EXPECT_TRUE(status.evaluated) << status.fallbackReason;
        EXPECT_EQ(status.passThrough, r.passThrough);
        expectSame(gpu, cpu);
    }
}

TEST_F(GpuDeformer, RefusalsAndFailuresFallBackToTheCpuWithTheReason) {
    scene("q", {"setAttr d.blockGpu 1"});
    const std::vector<MPoint> cpu = points();
    vorlanhost::setGpuEvaluation(true);
    expectSame(points(), cpu);
    EXPECT_FALSE(vorlanhost::gpuStatus("d").evaluated);
    EXPECT_EQ(vorlanhost::gpuStatus("d").fallbackReason,
              "value validation refused the node: hostGpuOffset: blocked by blockGpu.");
    // blockGpu is a conditional attribute: clearing it validates again, and the GPU takes over.
    ok("setAttr d.blockGpu 0");
    expectSame(points(), cpu);
    EXPECT_TRUE(vorlanhost::gpuStatus("d").evaluated);
    EXPECT_EQ(vorlanhost::gpuStatus("d").fallbackReason, "");

    // An evaluate that fails (weights that do not match the membership) falls back too.
    vorlanhost::Node* n = vorlanhost::as<vorlanhost::Node>(vorlanhost::findNode("d"));
    MDataBlock block(n, MDGContext());
    vorlanhost::GpuDeformInputs bad;
    bad.positions = {0, 0, 0, 1, 0, 0};
    bad.identity = false;
    bad.affectMap = {0, 1};
    bad.weights = {1.0f};
    std::vector<float> out;
    EXPECT_EQ(
        vorlanhost::evaluateOnGpu(*n, block, MEvaluationNode(n->object()), MPlug(), MPlugArray(), bad, out),
        GpuOutcome::Fallback);
    EXPECT_EQ(vorlanhost::gpuStatus("d").fallbackReason, "evaluate failed.");
    // A node type without an override never goes to the GPU.
    ok("createNode transform -n plain");
    vorlanhost::Node* plain = vorlanhost::as<vorlanhost::Node>(vorlanhost::findNode("plain"));
    MDataBlock plainBlock(plain, MDGContext());
    EXPECT_EQ(vorlanhost::evaluateOnGpu(*plain, plainBlock, MEvaluationNode(plain->object()), MPlug(),
                                        MPlugArray(), bad, out),
              GpuOutcome::NotOverridden);
}

// The override keeps the offset and reads it again only when its evaluation node reports it
// modified: a value set between two GPU evaluations must be reported, though the set plug is
// clean by then.
TEST_F(GpuDeformer, TheOverrideHearsOfValuesSetSinceItsLastEvaluation) {
    scene("q", {});
    vorlanhost::setGpuEvaluation(true);
    points();
    ok("setAttr d.offsetY 3");
    const std::vector<MPoint> gpu = points();
    EXPECT_TRUE(vorlanhost::gpuStatus("d").evaluated);
    vorlanhost::setGpuEvaluation(false);
    expectSame(gpu, points());
}

// The plain dependency graph never hands a node to its override: the CPU deform runs, and the
// node's status says why.
TEST_F(GpuDeformer, TheDependencyGraphModeRunsTheCpuDeform) {
    scene("q", {});
    vorlanhost::setEvaluationMode(vorlanhost::EvaluationMode::DependencyGraph);
    const std::vector<MPoint> cpu = points();
    vorlanhost::setGpuEvaluation(true);
    expectSame(points(), cpu);
    const auto status = vorlanhost::gpuStatus("d");
    EXPECT_FALSE(status.evaluated);
    EXPECT_EQ(status.fallbackReason, "GPU overrides run only under the parallel evaluation manager.");
    EXPECT_EQ(deformersAlive(), 0) << "no override is made for it";
}

TEST_F(GpuDeformer, OverridesKernelsAndBuffersAreReleased) {
    scene("q", {});
    vorlanhost::setGpuEvaluation(true);
    points();
    ok("setAttr d.offsetX 2");
    points();
    EXPECT_TRUE(vorlanhost::gpuStatus("d").evaluated);
    EXPECT_EQ(vorlanhost::liveGpuDeformers(), 1u) << "one override per node, kept between evaluations";
    EXPECT_EQ(deformersAlive(), 1);
    EXPECT_EQ(kernelsHandedOut("hostGpuOffset"), 1) << "the override holds its kernel";
    // Deleting the deformer destroys its override at the next GPU evaluation.
    ok("delete d");
    hosttest::quad("r");
    ok("deformer -type hostGpuOffset -n e r");
    MPointArray pts;
    MFnMesh(vorlanhost::findNode("rShape")).getPoints(pts);
    EXPECT_EQ(vorlanhost::liveGpuDeformers(), 1u);
    EXPECT_EQ(deformersAlive(), 1);
    // Switching GPU evaluation off terminates and destroys every override; the kernel goes back.
    vorlanhost::setGpuEvaluation(false);
    EXPECT_EQ(vorlanhost::liveGpuDeformers(), 0u);
    EXPECT_EQ(deformersAlive(), 0);
    EXPECT_EQ(kernelsHandedOut("hostGpuOffset"), 0);
}

}  // namespace
