/*
 * Checks how island matrices are packed into a flat float array, one slot per island. The packed
 * values are compared with the source matrices element by element, and a point sent through a slot
 * is compared with what applyIslandTransform gives. A larger set is then packed serially and with
 * the default execution, and both arrays must be equal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/deform/IslandMatrixFloats.h"

namespace vorlan {
namespace {

// Row 3 is the translation and the last column keeps its default. The twelve values all differ, so
// a swap of rows and columns would show: m(2, 1) is seed + 2.25.
Matrix4 affine(double seed) {
    Matrix4 m;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 3; ++c) m(r, c) = seed + 0.25 * static_cast<double>(4 * r + c);
    return m;
}

// p·M as the kernel reads a packed matrix: elements 0, 4, 8, 12 for x, and so on.
Point kernelTransform(const float* m, const Point& p) {
    auto f = [](double v) { return static_cast<float>(v); };
    return {f(p.x) * m[0] + f(p.y) * m[4] + f(p.z) * m[8] + m[12],
            f(p.x) * m[1] + f(p.y) * m[5] + f(p.z) * m[9] + m[13],
            f(p.x) * m[2] + f(p.y) * m[6] + f(p.z) * m[10] + m[14]};
}

TEST(IslandMatrixFloats, ValidIslandsCarryTheirMatrixAndTheFlagInvalidOnesAreZero) {
    VertexPassContext context;
    // One vertex per island, so the island number below also serves as the vertex index.
    const std::vector<std::int32_t> ids = {0, 1, 2};
    context.vertexCount = 3;
    context.scaleIds = ids.data();
    context.matrices = {affine(0.5), affine(-2.0), affine(3.0)};
    context.valid = {1, 0, 1};
    std::vector<float> out;
    // One island more than the context knows: it counts as invalid.
    packIslandMatrices(context, 4, out);
    ASSERT_EQ(out.size(), 4 * kIslandMatrixFloats);
    for (std::size_t island = 0; island < 4; ++island) {
        SCOPED_TRACE(island);
        const float* slot = out.data() + island * kIslandMatrixFloats;
        // The range check comes first, as valid has no entry for the fourth island.
        const bool valid = island < 3 && context.valid[island];
        for (std::size_t e = 0; e < kIslandMatrixFloats; ++e) {
            // Element 9, for example, is row 2, column 1. Element 15 carries the flag: 1 for a
            // valid island and 0 otherwise.
            const float expected =
                !valid ? 0.0f : (e == 15 ? 1.0f : static_cast<float>(context.matrices[island](e / 4, e % 4)));
            EXPECT_EQ(slot[e], expected) << "element " << e;
        }
        if (!valid) continue;
        // The layout is the vertex pass's: a point lands where applyIslandTransform puts it.
        const Point p{1.5, -2.0, 0.75};
        Point moved;
        ASSERT_TRUE(applyIslandTransform(context, static_cast<std::int32_t>(island), p, 1.0, moved));
        // This runs in single precision and applyIslandTransform in double, hence the tolerance.
        const Point gpu = kernelTransform(slot, p);
        EXPECT_NEAR(gpu.x, moved.x, 1e-5);
        EXPECT_NEAR(gpu.y, moved.y, 1e-5);
        EXPECT_NEAR(gpu.z, moved.z, 1e-5);
    }
}

TEST(IslandMatrixFloats, ParallelPackingEqualsSerial) {
    // No vertex ids are set, as packing needs just the matrices and their valid flags.
    VertexPassContext context;
    for (int i = 0; i < 300; ++i) {
        context.matrices.push_back(affine(0.01 * i));
        // Islands 0, 7, 14 and so on are invalid, so zeroed slots lie among the filled ones
        // throughout.
        context.valid.push_back(i % 7 == 0 ? 0 : 1);
    }
    std::vector<float> serial, parallel;
    packIslandMatrices(context, 300, serial, Execution::Serial);
    packIslandMatrices(context, 300, parallel);
    EXPECT_EQ(serial, parallel);
}

}  // namespace
}  // namespace vorlan
