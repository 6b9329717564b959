// The GPU override's kernel vorlanDeform, as compiled into the plug-in, on the host's OpenCL
// device with a tiny hand-made fixture: every affected vertex is written, moved by its island's
// matrix only when it is bound, on a valid island and has strength; an item past the affect
// count writes nothing. The oracle is the same formula in doubles.
#include <gtest/gtest.h>

#include <maya/MOpenCLBuffer.h>
#include <maya/MOpenCLInfo.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "plugin/VorlanGPUDeformerKernel.h"

namespace {

template <class T>
MOpenCLBuffer upload(const std::vector<T>& values) {
    MOpenCLBuffer buffer;
    if (values.empty()) return buffer;
    std::vector<T> copy = values;
    EXPECT_EQ(buffer.uploadDataToGPU(MOpenCLInfo::getMayaDefaultOpenCLCommandQueue(), CL_TRUE, 0,
                                     copy.size() * sizeof(T), copy.data(), 0, nullptr),
              CL_SUCCESS);
    return buffer;
}

cl_int setBuffer(cl_kernel kernel, cl_uint index, const MOpenCLBuffer& buffer) {
    const MAutoCLMem memory = buffer.buffer();
    return clSetKernelArg(kernel, index, sizeof(cl_mem), memory.isNull() ? nullptr : memory.getReadOnlyRef());
}

TEST(GpuKernel, MovesBoundVerticesOnValidIslandsAndWritesEveryAffectedOne) {
    // Island 0: a turn about z and a translation; island 1: invalid (all zeros).
    const double c = std::cos(0.4), s = std::sin(0.4);
    const double island0[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 1.5, -2.0, 0.25, 1};
    std::vector<float> matrices(32, 0.0f);
    for (int e = 0; e < 16; ++e) matrices[static_cast<std::size_t>(e)] = static_cast<float>(island0[e]);
    // Vertex 0 and 4 on island 0, 1 on the invalid island, 2 without an island, 3 with an island
    // id past the island count, 5 beyond the bind's 5 vertices, 6 never affected.
    const std::vector<std::int32_t> islandIds = {0, 1, -1, 7, 0};
    const cl_uint bindVertexCount = 5, islandCount = 2;
    std::vector<float> points;
    for (int v = 0; v < 7; ++v) points.insert(points.end(), {0.5f * static_cast<float>(v), 1.0f, -0.75f});
    const float envelope = 0.8f;

    struct Row {
        const char* name;
        std::vector<cl_uint> affectMap;  // empty: identity
        std::vector<float> weights;      // per affected vertex; empty: none
        std::vector<double> strength;    // expected per vertex (envelope × weight); -1 untouched
    };
    const double e = static_cast<double>(envelope);
    const Row rows[] = {
        {"affect map and weights",
         {4, 0, 5, 1, 2, 3},
         {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f},
         {e * 0.5, 0, 0, 0, 0, 0, -1}},
        {"identity map, no weights", {}, {}, {e, 0, 0, 0, e, 0, 0}},
    };
    cl_command_queue queue = MOpenCLInfo::getMayaDefaultOpenCLCommandQueue();
    ASSERT_NE(queue, nullptr);
    MAutoCLKernel kernel = MOpenCLInfo::getOpenCLKernelFromString(vorlan::kVorlanDeformKernelSource,
                                                                  "vorlanGPUTest", "vorlanDeform");
    ASSERT_FALSE(kernel.isNull());
    const MOpenCLBuffer input = upload(points), ids = upload(islandIds), islands = upload(matrices);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A sentinel in the output shows which vertices the kernel wrote.
        const MOpenCLBuffer output = upload(std::vector<float>(points.size(), std::nanf("")));
        const MOpenCLBuffer affect = upload(row.affectMap), weights = upload(row.weights);
        const cl_uint affectCount = row.affectMap.empty() ? 7u : static_cast<cl_uint>(row.affectMap.size());
        cl_kernel k = kernel.get();
        ASSERT_EQ(setBuffer(k, 0, output), CL_SUCCESS);
        ASSERT_EQ(setBuffer(k, 1, input), CL_SUCCESS);
        ASSERT_EQ(setBuffer(k, 2, weights), CL_SUCCESS);
        ASSERT_EQ(setBuffer(k, 3, affect), CL_SUCCESS);
        ASSERT_EQ(setBuffer(k, 4, ids), CL_SUCCESS);
        ASSERT_EQ(setBuffer(k, 5, islands), CL_SUCCESS);
        ASSERT_EQ(clSetKernelArg(k, 6, sizeof envelope, &envelope), CL_SUCCESS);
        ASSERT_EQ(clSetKernelArg(k, 7, sizeof bindVertexCount, &bindVertexCount), CL_SUCCESS);
        ASSERT_EQ(clSetKernelArg(k, 8, sizeof islandCount, &islandCount), CL_SUCCESS);
        ASSERT_EQ(clSetKernelArg(k, 9, sizeof affectCount, &affectCount), CL_SUCCESS);
        // More work items than affected vertices, as a launch rounded up to the work-group size.
        const size_t global = 16;
        MAutoCLEvent done;
        ASSERT_EQ(clEnqueueNDRangeKernel(queue, k, 1, nullptr, &global, nullptr, 0, nullptr,
                                         done.getReferenceForAssignment()),
                  CL_SUCCESS);
        std::vector<float> result(points.size());
        ASSERT_EQ(clEnqueueReadBuffer(queue, output.buffer().get(), CL_TRUE, 0, result.size() * sizeof(float),
                                      result.data(), 1, done.getReadOnlyRef(), nullptr),
                  CL_SUCCESS);
        for (std::size_t v = 0; v < 7; ++v) {
            SCOPED_TRACE("vertex " + std::to_string(v));
            const double strength = row.strength[v];
            const double p[3] = {points[3 * v], points[3 * v + 1], points[3 * v + 2]};
            for (std::size_t a = 0; a < 3; ++a) {
                const float got = result[3 * v + a];
                if (strength < 0) {
                    EXPECT_TRUE(std::isnan(got)) << "an unaffected vertex is not written";
                    continue;
                }
                const double moved =
                    p[0] * island0[a] + p[1] * island0[4 + a] + p[2] * island0[8 + a] + island0[12 + a];
                EXPECT_NEAR(got, p[a] + (moved - p[a]) * strength, 1e-6);
            }
        }
    }
    EXPECT_TRUE(MOpenCLInfo::releaseOpenCLKernel(kernel));
}

}  // namespace
