/*
 * Moves points held in plain arrays in place through applyIslandTransform. Each iteration writes
 * only its own point and shares nothing but read-only data, so the order of iterations cannot
 * change the result.
 */
#include "core/deform/VertexPass.h"

#include <limits>

namespace vorlan {

VertexPassMode runVertexPass(const VertexPassContext& context, VertexArrays& arrays, Execution execution) {
    const bool parallel = static_cast<std::size_t>(context.vertexCount) >= kVertexParallelFrom &&
                          arrays.count >= kVertexParallelFrom;
    // The largest size_t as threshold keeps the loop serial when 30000 elements meet only 5000
    // bound vertices.
    const std::size_t parallelFrom = parallel ? kVertexParallelFrom : std::numeric_limits<std::size_t>::max();
    forEachIndex(arrays.count, parallelFrom, execution, [&](std::size_t i) {
        const std::int32_t index =
            arrays.indices != nullptr ? arrays.indices[i] : static_cast<std::int32_t>(i);
        const double w = arrays.weights != nullptr ? arrays.weights[i] : arrays.uniformWeight;
        Point moved;
        if (applyIslandTransform(context, index, arrays.points[i], w, moved)) arrays.points[i] = moved;
    });
    return parallel ? VertexPassMode::Parallel : VertexPassMode::Serial;
}

}  // namespace vorlan
