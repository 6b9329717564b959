/*
 * Turns a sparse painted list into one mean weight per island. readPerVertexValues starts with
 * every vertex at the default and overwrites those with a stored value; islandWeights averages the
 * result by island and puts it in the cache. It recomputes on every call without looking at the
 * cache, so whether a stored result can be reused is for the caller to decide.
 */
#include "plugin/IslandWeights.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>

#include "core/deform/IslandMeans.h"

namespace vorlan {

std::vector<double> readPerVertexValues(MDataBlock& block, unsigned int multiIndex, const MObject& list,
                                        const MObject& child, double defaultValue, std::int32_t vertexCount) {
    // A negative count gives an empty list instead of wrapping to a huge size.
    std::vector<double> values(static_cast<std::size_t>(std::max<std::int32_t>(vertexCount, 0)),
                               defaultValue);
    if (values.empty()) return values;
    // A list or element that is not there is not a failure: nothing was painted, so every
    // vertex holds the default.
    MStatus status;
    MArrayDataHandle lists = block.inputArrayValue(list, &status);
    if (!status || !lists.jumpToElement(multiIndex)) return values;
    MDataHandle element = lists.inputValue(&status);
    if (!status) return values;
    MDataHandle childHandle = element.child(child);
    MArrayDataHandle perVertex(childHandle, &status);
    if (!status) return values;
    const unsigned int count = perVertex.elementCount(&status);
    if (!status || count == 0) return values;
    // Sparse: walk the elements that exist, once, instead of looking every vertex up.
    for (unsigned int position = 0; position < count; ++position) {
        // The position counts stored elements, while elementIndex names the vertex: with only
        // vertices 2 and 7 painted, positions 0 and 1 yield 2 and 7.
        if (!perVertex.jumpToArrayElement(position)) break;
        const unsigned int vertex = perVertex.elementIndex(&status);
        // An element past the bound vertices is skipped, which keeps the write below in range.
        if (!status || vertex >= values.size()) continue;
        const MDataHandle value = perVertex.inputValue(&status);
        if (status) values[vertex] = static_cast<double>(value.asFloat());
    }
    return values;
}

MStatus islandWeights(MDataBlock& block, unsigned int multiIndex, const MObject& list, const MObject& child,
                      double defaultValue, const BindData& bind, IslandWeightCache& cache) {
    // The smaller limit wins, so each value read has an island id: 10 vertices with 8 ids give 8.
    const std::int32_t vertexCount =
        std::min<std::int32_t>(bind.vertexCount, static_cast<std::int32_t>(bind.scaleIds.size()));
    const std::vector<double> perVertex =
        readPerVertexValues(block, multiIndex, list, child, defaultValue, vertexCount);
    cache.values = islandMeans(bind.scaleIds, bind.islands.size(), perVertex, defaultValue);
    cache.multiIndex = static_cast<std::int32_t>(multiIndex);
    cache.valid = true;
    return MStatus::kSuccess;
}

}  // namespace vorlan
