// The host's OpenCL wrappers on the real device (PoCL's CPU device on our machines): kernels
// built from source run and give the CPU's answer, handles are counted exactly, buffers grow
// without losing data, and failures are reported with their cause.
#include <maya/MOpenCLBuffer.h>
#include <maya/MOpenCLInfo.h>

#include <vector>

#include "HostTestSupport.h"

namespace {

const char* kScaleSource = R"(
__kernel void scaleAdd(__global float* out, __global const float* in, float s, uint n) {
    const uint i = get_global_id(0);
    if (i < n) out[i] = in[i] * s + 1.0f;
}
)";

cl_uint refCount(cl_mem m) {
    cl_uint n = 0;
    clGetMemObjectInfo(m, CL_MEM_REFERENCE_COUNT, sizeof n, &n, nullptr);
    return n;
}
cl_uint refCount(cl_kernel k) {
    cl_uint n = 0;
    clGetKernelInfo(k, CL_KERNEL_REFERENCE_COUNT, sizeof n, &n, nullptr);
    return n;
}

std::vector<float> readBack(const MAutoCLMem& mem, size_t count, const MAutoCLEvent& after) {
    std::vector<float> out(count);
    const cl_int err = clEnqueueReadBuffer(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), mem.get(),
                                           CL_TRUE, 0, count * sizeof(float), out.data(),
                                           after.isNull() ? 0 : 1, after.getReadOnlyRef(), nullptr);
    EXPECT_EQ(err, CL_SUCCESS);
    return out;
}

class OpenCL : public hosttest::HostTest {};

TEST_F(OpenCL, KernelFromSourceRunsOnTheDevice) {
    ASSERT_NE(MOpenCLInfo::getOpenCLDeviceId(), nullptr);
    ASSERT_NE(MOpenCLInfo::getOpenCLContext(), nullptr);
    cl_command_queue queue = MOpenCLInfo::getMayaDefaultOpenCLCommandQueue();
    ASSERT_NE(queue, nullptr);
    MAutoCLKernel kernel =
        MOpenCLInfo::getOpenCLKernelFromString(kScaleSource, "hostTestProgram", "scaleAdd");
    ASSERT_FALSE(kernel.isNull());

    // Small integers times 2 plus 1 are exact in float, so the device must match bit for bit.
    const cl_uint n = 37;
    std::vector<float> input(n);
    for (cl_uint i = 0; i < n; ++i) input[i] = static_cast<float>(i) - 10.0f;
    MOpenCLBuffer in(MOpenCLInfo::getOpenCLContext(), CL_MEM_READ_ONLY), out;
    ASSERT_EQ(in.uploadDataToGPU(queue, CL_FALSE, 0, n * sizeof(float), input.data(), 0, nullptr),
              CL_SUCCESS);
    ASSERT_EQ(out.ensureBufferSize(n * sizeof(float)), CL_SUCCESS);
    const float scale = 2.0f;
    MAutoCLMem inMem = in.buffer(), outMem = out.buffer();
    ASSERT_EQ(clSetKernelArg(kernel.get(), 0, sizeof(cl_mem), outMem.getReadOnlyRef()), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel.get(), 1, sizeof(cl_mem), inMem.getReadOnlyRef()), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel.get(), 2, sizeof(float), &scale), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel.get(), 3, sizeof(cl_uint), &n), CL_SUCCESS);
    size_t groupSize = 0;
    ASSERT_EQ(clGetKernelWorkGroupInfo(kernel.get(), MOpenCLInfo::getOpenCLDeviceId(),
                                       CL_KERNEL_WORK_GROUP_SIZE, sizeof groupSize, &groupSize, nullptr),
              CL_SUCCESS);
    ASSERT_GT(groupSize, 0u);
    const size_t local = std::min<size_t>(groupSize, 16), global = (n + local - 1) / local * local;
    MAutoCLEvent done;
    MAutoCLEvent uploaded = in.bufferReadyEvent();
    ASSERT_EQ(clEnqueueNDRangeKernel(queue, kernel.get(), 1, nullptr, &global, &local, 1,
                                     uploaded.getReadOnlyRef(), done.getReferenceForAssignment()),
              CL_SUCCESS);
    ASSERT_FALSE(done.isNull());
    const std::vector<float> result = readBack(outMem, n, done);
    for (cl_uint i = 0; i < n; ++i) EXPECT_EQ(result[i], input[i] * 2.0f + 1.0f) << i;
    EXPECT_TRUE(MOpenCLInfo::releaseOpenCLKernel(kernel));
}

TEST_F(OpenCL, KernelCacheHandsOutAndTakesBack) {
    MAutoCLKernel a = MOpenCLInfo::getOpenCLKernelFromString(kScaleSource, "hostTestCache", "scaleAdd");
    MAutoCLKernel b = MOpenCLInfo::getOpenCLKernelFromString(kScaleSource, "hostTestCache", "scaleAdd");
    ASSERT_FALSE(a.isNull());
    EXPECT_TRUE(a == b) << "the same program and kernel are built once";
    // One reference per holder plus the cache's own.
    EXPECT_EQ(refCount(a.get()), 3u);
    EXPECT_TRUE(MOpenCLInfo::releaseOpenCLKernel(a));
    EXPECT_EQ(refCount(a.get()), 3u) << "b's hand-out still keeps the cache's reference";
    EXPECT_TRUE(MOpenCLInfo::releaseOpenCLKernel(b));
    EXPECT_EQ(refCount(a.get()), 2u) << "only a and b hold it now";
    EXPECT_FALSE(MOpenCLInfo::releaseOpenCLKernel(b)) << "returned twice";
    EXPECT_FALSE(MOpenCLInfo::releaseOpenCLKernel(MAutoCLKernel()));
}

TEST_F(OpenCL, BuildFailuresAreReportedWithTheirCause) {
    struct Row {
        const char* name;
        const char* source;
        const char* kernel;
        std::string message;
    };
    const Row rows[] = {
        {"syntax error", "__kernel void broken(__global float* x) { x[0] = ; }", "broken",
         "OpenCL: program 'hostTestBroken' failed to build (CL_BUILD_PROGRAM_FAILURE): "},
        {"no such kernel", kScaleSource, "missing",
         "OpenCL: program 'hostTestBroken' has no kernel 'missing' (CL_INVALID_KERNEL_NAME)."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        vorlanhost::clearMessages();
        const MAutoCLKernel k = MOpenCLInfo::getOpenCLKernelFromString(r.source, "hostTestBroken", r.kernel);
        EXPECT_TRUE(k.isNull());
        ASSERT_EQ(vorlanhost::messages().size(), 1u);
        EXPECT_EQ(vorlanhost::messages()[0].kind, vorlanhost::MessageKind::Error);
        EXPECT_EQ(vorlanhost::messages()[0].text.rfind(r.message, 0), 0u) << vorlanhost::messages()[0].text;
    }
    vorlanhost::clearMessages();
    EXPECT_TRUE(MOpenCLInfo::getOpenCLKernel("/nonexistent/kernel.cl", "k").isNull());
    EXPECT_EQ(vorlanhost::messages().at(0).text,
              "OpenCL: cannot read kernel source '/nonexistent/kernel.cl'.");
}

TEST_F(OpenCL, StatusCheckNamesTheError) {
    struct Row {
        cl_int err;
        const char* text;  // null: nothing reported
    };
    const Row rows[] = {{CL_SUCCESS, nullptr},
                        {CL_INVALID_VALUE, "OpenCL error -30 (CL_INVALID_VALUE)."},
                        {-9999, "OpenCL error -9999 (unknown OpenCL status)."}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.err);
        vorlanhost::clearMessages();
        MOpenCLInfo::checkCLErrorStatus(r.err);
        if (!r.text) {
            EXPECT_TRUE(vorlanhost::messages().empty());
            continue;
        }
        ASSERT_EQ(vorlanhost::messages().size(), 1u);
        EXPECT_EQ(vorlanhost::messages()[0].text, r.text);
    }
    MStringArray list;
    MOpenCLInfo::appendMessage(&list, "node %s: %d", "a", 3);
    MOpenCLInfo::appendMessage(nullptr, "ignored");
    ASSERT_EQ(list.length(), 1u);
    EXPECT_EQ(list[0], MString("node a: 3"));
}

TEST_F(OpenCL, AutoPointersCountReferencesExactly) {
    cl_int err = CL_SUCCESS;
    cl_mem raw = clCreateBuffer(MOpenCLInfo::getOpenCLContext(), CL_MEM_READ_WRITE, 64, nullptr, &err);
    ASSERT_EQ(err, CL_SUCCESS);
    clRetainMemObject(raw);  // the test's own reference, so counts stay observable throughout
    {
        MAutoCLMem owner(raw, MAutoCLMem::NoRef());  // takes over the creation reference
        EXPECT_EQ(refCount(raw), 2u);
        {
            MAutoCLMem copy = owner;
            EXPECT_EQ(refCount(raw), 3u);
            MAutoCLMem assigned;
            assigned = copy;
            EXPECT_EQ(refCount(raw), 4u);
            assigned = assigned;
            EXPECT_EQ(refCount(raw), 4u) << "self-assignment";
            copy.reset();
            EXPECT_TRUE(copy.isNull() && !copy);
            EXPECT_EQ(refCount(raw), 3u);
        }
        EXPECT_EQ(refCount(raw), 2u);
        cl_mem handed = owner.detach();
        EXPECT_EQ(handed, raw);
        EXPECT_EQ(refCount(raw), 2u) << "detach hands the reference over";
        owner.attach(handed);
        EXPECT_EQ(refCount(raw), 2u) << "attach takes it back without a new one";
        *owner.getReferenceForAssignment() = nullptr;  // releases what it held
        EXPECT_EQ(refCount(raw), 1u);
    }
    EXPECT_EQ(refCount(raw), 1u);
    clReleaseMemObject(raw);
}

TEST_F(OpenCL, BufferGrowsKeepingItsDataAndReleasesOnReset) {
    cl_command_queue queue = MOpenCLInfo::getMayaDefaultOpenCLCommandQueue();
    MOpenCLBuffer buffer;
    std::vector<float> first = {1, 2, 3, 4}, second = {5, 6, 7, 8, 9, 10};
    ASSERT_EQ(buffer.uploadDataToGPU(queue, CL_FALSE, 0, 4 * sizeof(float), first.data(), 0, nullptr),
              CL_SUCCESS);
    EXPECT_EQ(buffer.hostCapacity(), 4 * sizeof(float));
    // Grows: the first four values must survive the move into the larger buffer.
    ASSERT_EQ(buffer.uploadDataToGPU(queue, CL_FALSE, 4 * sizeof(float), 6 * sizeof(float), second.data(), 0,
                                     nullptr),
              CL_SUCCESS);
    EXPECT_EQ(buffer.hostCapacity(), 10 * sizeof(float));
    EXPECT_EQ(readBack(buffer.buffer(), 10, buffer.bufferReadyEvent()),
              std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // A null host pointer is refused before anything is written.
    EXPECT_EQ(buffer.uploadDataToGPU(queue, CL_TRUE, 0, 4, nullptr, 0, nullptr), CL_INVALID_HOST_PTR);

    // Moving hands the device memory over; reset lets go of it and its event.
    MOpenCLBuffer moved(std::move(buffer));
    EXPECT_TRUE(buffer.buffer().isNull());
    MAutoCLMem watch = moved.buffer();
    MAutoCLEvent event = moved.bufferReadyEvent();
    cl_uint before = refCount(watch.get());
    moved.reset();
    EXPECT_EQ(refCount(watch.get()), before - 1);
    EXPECT_TRUE(moved.buffer().isNull() && moved.bufferReadyEvent().isNull());
    EXPECT_EQ(moved.hostCapacity(), 0u);
}

}  // namespace
