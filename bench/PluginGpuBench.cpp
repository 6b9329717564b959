// The GPU override's own costs, each beside the CPU deformer's figure it is judged against:
// 60k islands of 24 vertices, 16 samples each, the deformer's default settings (no solver).
// On PoCL the "GPU" is this machine's CPU, so what is measured is what is ours.
//   IslandStage          reference: the CPU deformer's island stage alone (fits, placement, the
//                        object-space island matrices of the vertex pass)
//   GpuIslandStage       the CPU-side work of one GPU evaluation: the same, then the matrices
//                        packed as floats and uploaded (blocking) to the host's OpenCL device
//   MatrixUpload         of the difference: packing and uploading the matrices alone
//   BindTextCompare      what comparing the whole bind text would add to an evaluation; the
//                        override compares only when the host reports bindData modified
//   CpuVertexPass        reference: the CPU deformer's vertex pass over all 1.44M vertices
//   KernelVertexPass     the kernel vorlanDeform over the same vertices on the host's OpenCL
//                        device (launch and finish), inputs already on the device
// Per-vertex figures are the counter "ns_per_vertex".
#include <benchmark/benchmark.h>

#include <maya/MOpenCLBuffer.h>
#include <maya/MOpenCLInfo.h>
#include <tbb/global_control.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "BenchScene.h"
#include "core/deform/DeformPipeline.h"
#include "core/deform/IslandMatrixFloats.h"
#include "core/record/BindText.h"
#include "plugin/VorlanGPUDeformerKernel.h"

namespace vorlan::bench {
namespace {

constexpr int kIslands = 60000;
constexpr int kVerticesPerIsland = 24;

void perVertex(benchmark::State& state, double vertices) {
    state.counters["ns_per_vertex"] = benchmark::Counter(
        vertices * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct GpuScene {
    BenchScene scene = makeGridScene(kIslands, 16, kVerticesPerIsland);
    DeformSettings settings;
    std::string bindText = writeBindText(scene.bind);
    std::string otherCopy = bindText;  // the text as the host hands it over: another buffer

    void need(bool ok, const char* what) const {
        if (!ok) throw std::runtime_error(what);
    }
};

GpuScene& gpuScene() {
    static GpuScene s;
    return s;
}

tbb::global_control threads(const benchmark::State& state) {
    return tbb::global_control(tbb::global_control::max_allowed_parallelism,
                               static_cast<std::size_t>(state.range(0)));
}

VertexPassContext islandStage(GpuScene& s, bool flip) {
    const std::vector<Point>& driver = flip ? s.scene.restBody : s.scene.movedBody;
    const DeformFlags flags = deformFlags(s.settings, s.scene.bind);
    const IslandTransforms t = prepareIslandTransforms(s.scene.bind, driver, s.settings, flags, nullptr);
    return makeVertexPassContext(s.scene.bind, t, s.settings, flags, Matrix4::identity());
}

void BM_IslandStage(benchmark::State& state) {
    GpuScene& s = gpuScene();
    const auto limit = threads(state);
    bool flip = false;
    for (auto _ : state) {
        const VertexPassContext context = islandStage(s, flip = !flip);
        benchmark::DoNotOptimize(context.matrices.data());
    }
}
BENCHMARK(BM_IslandStage)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpuIslandStage(benchmark::State& state) {
    GpuScene& s = gpuScene();
    const auto limit = threads(state);
    cl_command_queue queue = MOpenCLInfo::getMayaDefaultOpenCLCommandQueue();
    s.need(queue != nullptr, "no OpenCL device");
    MOpenCLBuffer matrices;
    std::vector<float> floats;
    bool flip = false;
    for (auto _ : state) {
        const VertexPassContext context = islandStage(s, flip = !flip);
        packIslandMatrices(context, s.scene.bind.islands.size(), floats);
        const cl_int err = matrices.uploadDataToGPU(queue, CL_TRUE, 0, floats.size() * sizeof(float),
                                                    floats.data(), 0, nullptr);
        s.need(err == CL_SUCCESS, "upload failed");
    }
}
BENCHMARK(BM_GpuIslandStage)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Of the difference: packing and uploading the matrices of one evaluation.
void BM_MatrixUpload(benchmark::State& state) {
    GpuScene& s = gpuScene();
    const VertexPassContext context = islandStage(s, false);
    cl_command_queue queue = MOpenCLInfo::getMayaDefaultOpenCLCommandQueue();
    s.need(queue != nullptr, "no OpenCL device");
    MOpenCLBuffer matrices;
    std::vector<float> floats;
    for (auto _ : state) {
        packIslandMatrices(context, s.scene.bind.islands.size(), floats);
        const cl_int err = matrices.uploadDataToGPU(queue, CL_TRUE, 0, floats.size() * sizeof(float),
                                                    floats.data(), 0, nullptr);
        s.need(err == CL_SUCCESS, "upload failed");
    }
}
BENCHMARK(BM_MatrixUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BindTextCompare(benchmark::State& state) {
    GpuScene& s = gpuScene();
    state.counters["text_MB"] = static_cast<double>(s.bindText.size()) * 1e-6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.bindText.data());
        benchmark::DoNotOptimize(s.otherCopy.data());
        const bool same = std::string_view(s.otherCopy) == s.bindText;
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_BindTextCompare)->Unit(benchmark::kMillisecond)->UseRealTime();

// The vertex pass's inputs: the driven points and the island matrices of one evaluation.
struct VertexInputs {
    VertexPassContext context;
    std::vector<float> floatPoints;
    std::vector<float> matrixFloats;
    explicit VertexInputs(GpuScene& s) : context(islandStage(s, false)) {
        for (const Point& p : s.scene.drivenPoints)
            floatPoints.insert(floatPoints.end(),
                               {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        packIslandMatrices(context, s.scene.bind.islands.size(), matrixFloats);
    }
};

void BM_CpuVertexPass(benchmark::State& state) {
    GpuScene& s = gpuScene();
    const auto limit = threads(state);
    const VertexInputs inputs(s);
    // Moved in place again and again: the work per vertex does not depend on where it is.
    std::vector<Point> points = s.scene.drivenPoints;
    VertexArrays arrays;
    arrays.points = points.data();
    arrays.count = points.size();
    for (auto _ : state) {
        runVertexPass(inputs.context, arrays);
        benchmark::DoNotOptimize(points.data());
    }
    perVertex(state, static_cast<double>(s.scene.drivenPoints.size()));
}
BENCHMARK(BM_CpuVertexPass)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class T>
MOpenCLBuffer deviceCopy(GpuScene& s, const std::vector<T>& values) {
    MOpenCLBuffer buffer;
    std::vector<T> copy = values;
    s.need(buffer.uploadDataToGPU(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), CL_TRUE, 0,
                                  copy.size() * sizeof(T), copy.data(), 0, nullptr) == CL_SUCCESS,
           "upload failed");
    return buffer;
}

// PoCL's CPU device runs its work-groups on all cores, whatever TBB is allowed.
void BM_KernelVertexPass(benchmark::State& state) {
    GpuScene& s = gpuScene();
    const VertexInputs inputs(s);
    cl_command_queue queue = MOpenCLInfo::getMayaDefaultOpenCLCommandQueue();
    s.need(queue != nullptr, "no OpenCL device");
    MAutoCLKernel kernel =
        MOpenCLInfo::getOpenCLKernelFromString(kVorlanDeformKernelSource, "vorlanGPU", "vorlanDeform");
    s.need(!kernel.isNull(), "the kernel does not build");
    const MOpenCLBuffer input = deviceCopy(s, inputs.floatPoints);
    MOpenCLBuffer output = deviceCopy(s, inputs.floatPoints);
    const MOpenCLBuffer ids = deviceCopy(s, s.scene.bind.scaleIds);
    const MOpenCLBuffer matrices = deviceCopy(s, inputs.matrixFloats);
    const cl_uint count = static_cast<cl_uint>(s.scene.drivenPoints.size());
    const cl_uint islands = static_cast<cl_uint>(s.scene.bind.islands.size());
    const cl_float envelope = 1.0f;
    cl_kernel k = kernel.get();
    const MAutoCLMem buffers[] = {output.buffer(), input.buffer(), MAutoCLMem(),
                                  MAutoCLMem(),    ids.buffer(),   matrices.buffer()};
    cl_int err = CL_SUCCESS;
    for (cl_uint i = 0; i < 6; ++i)
        err |=
            clSetKernelArg(k, i, sizeof(cl_mem), buffers[i].isNull() ? nullptr : buffers[i].getReadOnlyRef());
    err |= clSetKernelArg(k, 6, sizeof envelope, &envelope);
    err |= clSetKernelArg(k, 7, sizeof count, &count);
    err |= clSetKernelArg(k, 8, sizeof islands, &islands);
    err |= clSetKernelArg(k, 9, sizeof count, &count);
    std::size_t local = 0;
    err |= clGetKernelWorkGroupInfo(k, MOpenCLInfo::getOpenCLDeviceId(), CL_KERNEL_WORK_GROUP_SIZE,
                                    sizeof local, &local, nullptr);
    s.need(err == CL_SUCCESS && local > 0, "kernel set-up failed");
    const std::size_t global = (count + local - 1) / local * local;
    state.counters["work_group"] = static_cast<double>(local);
    for (auto _ : state) {
        s.need(
            clEnqueueNDRangeKernel(queue, k, 1, nullptr, &global, &local, 0, nullptr, nullptr) == CL_SUCCESS,
            "launch failed");
        s.need(clFinish(queue) == CL_SUCCESS, "finish failed");
    }
    perVertex(state, static_cast<double>(count));
    MOpenCLInfo::releaseOpenCLKernel(kernel);
}
BENCHMARK(BM_KernelVertexPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    return vorlan::bench::runBenchmarks(argc, argv);
}
