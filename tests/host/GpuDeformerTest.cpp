// GPU deformer overrides evaluate on the real OpenCL device through the standard deformer's
// affect map, weights and envelope; a refused validation or a failed evaluation falls back with
// its reason recorded; overrides, kernels and buffers are released.
#include <maya/MOpenCLInfo.h>

#include <dlfcn.h>

#include "GpuDeformers.h"
#include "HostTestSupport.h"
#include "OpenCLEnvironment.h"

namespace {

using vorlanhost::GpuOutcome;

class GpuDeformer : public hosttest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ok(std::string("loadPlugin \"") + VORLAN_TEST_GPU_PLUGIN + "\"");
        ok("createNode hostGpuOffset -n off");
        ok("setAttr off.offsetX 1; setAttr off.offsetY -2; setAttr off.offsetZ 0.5");
        vorlanhost::setGpuEvaluation(true);
    }
    void TearDown() override {
        vorlanhost::newScene();
        vorlanhost::run("unloadPlugin hostGpuOffset");
    }
    static GpuOutcome evaluate(const std::string& node, const vorlanhost::GpuDeformInputs& in,
                               std::vector<float>& out) {
        vorlanhost::Node* n = vorlanhost::as<vorlanhost::Node>(vorlanhost::findNode(node));
        MDataBlock block(n, MDGContext());
        return vorlanhost::evaluateOnGpu(*n, block, MEvaluationNode(n->object()), MPlug(), MPlugArray(), in,
                                         out);
    }
    static int deformersAlive() {
        void* lib = ::dlopen(VORLAN_TEST_GPU_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
        auto fn = lib ? reinterpret_cast<int (*)()>(::dlsym(lib, "hostGpuOffsetDeformersAlive")) : nullptr;
        const int n = fn ? fn() : -1;
        if (lib) ::dlclose(lib);
        return n;
    }
    static int cachedKernels(const std::string& program) {
        int n = 0;
        for (const auto& k : vorlanhost::OpenCLEnvironment::get().kernels)
            n += k.programName == program ? k.handedOut : 0;
        return n;
    }
    // Five vertices on a line, x = 0..4.
    static vorlanhost::GpuDeformInputs line() {
        vorlanhost::GpuDeformInputs in;
        for (int i = 0; i < 5; ++i) in.positions.insert(in.positions.end(), {float(i), 0.5f * i, -1.0f});
        return in;
    }
};

// The offset deformer written out on the CPU in double precision.
std::vector<float> cpuOffset(const vorlanhost::GpuDeformInputs& in, const double offset[3]) {
    std::vector<float> out = in.positions;
    const size_t n = in.identity ? in.positions.size() / 3 : in.affectMap.size();
    for (size_t a = 0; a < n; ++a) {
        const size_t v = in.identity ? a : in.affectMap[a];
        const double s = in.envelope * (in.weights.empty() ? 1.0 : in.weights[a]);
        for (int k = 0; k < 3; ++k)
            out[3 * v + k] = static_cast<float>(in.positions[3 * v + k] + offset[k] * s);
    }
    return out;
}

TEST_F(GpuDeformer, KernelOutputEqualsTheCpuDeform) {
    struct Row {
        const char* name;
        std::vector<unsigned int> affect;
        bool identity;
        std::vector<float> weights;
        float envelope;
        GpuOutcome outcome;
    };
    const Row rows[] = {
        {"every vertex, no weights", {}, true, {}, 1.0f, GpuOutcome::Evaluated},
        {"membership subset with weights",
         {4, 1, 3},
         false,
         {0.5f, 1.0f, 0.25f},
         0.8f,
         GpuOutcome::Evaluated},
        {"zero weight keeps the vertex", {0, 2}, false, {0.0f, 1.0f}, 1.0f, GpuOutcome::Evaluated},
        {"empty membership", {}, false, {}, 1.0f, GpuOutcome::Evaluated},
        {"zero envelope passes through", {}, true, {}, 0.0f, GpuOutcome::PassThrough},
    };
    const double offset[3] = {1.0, -2.0, 0.5};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        vorlanhost::GpuDeformInputs in = line();
        in.affectMap = r.affect;
        in.identity = r.identity;
        in.weights = r.weights;
        in.envelope = r.envelope;
        std::vector<float> out;
        ASSERT_EQ(evaluate("off", in, out), r.outcome);
        const std::vector<float> expected = cpuOffset(in, offset);
        ASSERT_EQ(out.size(), expected.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
        const auto status = vorlanhost::gpuStatus("off");
        EXPECT_TRUE(status.evaluated);
        EXPECT_EQ(status.passThrough, r.outcome == GpuOutcome::PassThrough);
        EXPECT_EQ(status.fallbackReason, "");
    }
}

TEST_F(GpuDeformer, RefusalsAndFailuresFallBackWithTheReason) {
    std::vector<float> out;
    const auto in = line();
    ok("setAttr off.blockGpu 1");
    EXPECT_EQ(evaluate("off", in, out), GpuOutcome::Fallback);
    EXPECT_FALSE(vorlanhost::gpuStatus("off").evaluated);
    EXPECT_EQ(vorlanhost::gpuStatus("off").fallbackReason,
              "value validation refused the node: hostGpuOffset: blocked by blockGpu.");
    // blockGpu is a conditional attribute: changing it validates again.
    ok("setAttr off.blockGpu 0");
    EXPECT_EQ(evaluate("off", in, out), GpuOutcome::Evaluated);
    EXPECT_EQ(vorlanhost::gpuStatus("off").fallbackReason, "");
    // A failing evaluate (weights that do not match the membership) falls back too.
    auto bad = line();
    bad.identity = false;
    bad.affectMap = {0, 1};
    bad.weights = {1.0f};
    EXPECT_EQ(evaluate("off", bad, out), GpuOutcome::Fallback);
    EXPECT_EQ(vorlanhost::gpuStatus("off").fallbackReason, "evaluate failed.");
    // Without GPU evaluation, or for a type without an override, the host does not use the GPU.
    vorlanhost::setGpuEvaluation(false);
    EXPECT_EQ(evaluate("off", in, out), GpuOutcome::NotOverridden);
    vorlanhost::setGpuEvaluation(true);
    ok("createNode transform -n plain");
    EXPECT_EQ(evaluate("plain", in, out), GpuOutcome::NotOverridden);
}

TEST_F(GpuDeformer, OverridesKernelsAndBuffersAreReleased) {
    std::vector<float> out;
    ASSERT_EQ(evaluate("off", line(), out), GpuOutcome::Evaluated);
    ASSERT_EQ(evaluate("off", line(), out), GpuOutcome::Evaluated);
    EXPECT_EQ(vorlanhost::liveGpuDeformers(), 1u) << "one override per node, kept between evaluations";
    EXPECT_EQ(deformersAlive(), 1);
    // The override's kernel is handed out by the host's kernel cache while it lives.
    EXPECT_EQ(cachedKernels("hostGpuOffset"), 1);
    // Deleting the node terminates and destroys its override at the next GPU evaluation.
    ok("createNode hostGpuOffset -n other");
    ok("delete off");
    ASSERT_EQ(evaluate("other", line(), out), GpuOutcome::Evaluated);
    EXPECT_EQ(vorlanhost::liveGpuDeformers(), 1u);
    EXPECT_EQ(deformersAlive(), 1);
    // Switching GPU evaluation off releases everything.
    vorlanhost::setGpuEvaluation(false);
    EXPECT_EQ(vorlanhost::liveGpuDeformers(), 0u);
    EXPECT_EQ(deformersAlive(), 0);
    EXPECT_EQ(cachedKernels("hostGpuOffset"), 0) << "terminate returned the kernel";
}

}  // namespace
