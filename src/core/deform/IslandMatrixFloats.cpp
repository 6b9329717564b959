/*
 * Flattens the vertex pass's matrices into one float buffer, with invalid islands left at zero.
 */
#include "core/deform/IslandMatrixFloats.h"

#include <algorithm>

#include "core/fit/IslandFit.h"

namespace vorlan {

void packIslandMatrices(const VertexPassContext& context, std::size_t islandCount, std::vector<float>& out,
                        Execution execution) {
    // Clears whatever an earlier call left in a reused buffer, so the loop can simply skip invalid
    // islands.
    out.assign(islandCount * kIslandMatrixFloats, 0.0f);
    const std::size_t known = std::min(islandCount, std::min(context.matrices.size(), context.valid.size()));
    forEachIndex(known, kFitParallelFrom, execution, [&](std::size_t i) {
        if (!context.valid[i]) return;
        float* slot = out.data() + i * kIslandMatrixFloats;
        const Matrix4& m = context.matrices[i];
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) slot[4 * r + c] = static_cast<float>(m(r, c));
        // Written explicitly so the flag is exactly 1, whatever the matrix holds there.
        slot[15] = 1.0f;
    });
}

}  // namespace vorlan
