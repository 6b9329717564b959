/*
 * Carries per-source-vertex weights and per-island values onto proxy vertices. Both functions
 * start from a list already filled with the neutral value and overwrite only the entries they can
 * resolve, so the result has one entry per proxy vertex even when the inputs are short or empty.
 */
#include "core/bind/ProxyWeights.h"

#include <algorithm>

namespace vorlan {

std::vector<double> transferVertexWeights(const std::vector<ProxySourceVertex>& sourceMap,
                                          const std::vector<double>& sourceWeights) {
    const auto weightOf = [&sourceWeights](std::int32_t v) {
        return v >= 0 && static_cast<std::size_t>(v) < sourceWeights.size()
                   ? sourceWeights[static_cast<std::size_t>(v)]
                   : 1.0;
    };
    std::vector<double> out(sourceMap.size(), 1.0);
    for (std::size_t j = 0; j < sourceMap.size(); ++j) {
        const ProxySourceVertex& s = sourceMap[j];
        if (!s.mapped) continue;
        // With weights 0.5, 0.3, 0.2 on source values 1, 0, 0.5 this gives 0.6. The clamp absorbs
        // rounding in coefficients that sum to slightly more than 1.
        const double w = s.weights[0] * weightOf(s.sourceVertices[0]) +
                         s.weights[1] * weightOf(s.sourceVertices[1]) +
                         s.weights[2] * weightOf(s.sourceVertices[2]);
        out[j] = std::clamp(w, 0.0, 1.0);
    }
    return out;
}

std::vector<double> islandValuesPerVertex(const std::vector<std::int32_t>& vertexIslands,
                                          const std::vector<double>& islandValues, double fallback) {
    std::vector<double> out(vertexIslands.size(), fallback);
    for (std::size_t j = 0; j < vertexIslands.size(); ++j) {
        const std::int32_t k = vertexIslands[j];
        // The sign test comes first because a negative index cast to size_t would turn into a huge
        // one.
        if (k >= 0 && static_cast<std::size_t>(k) < islandValues.size())
            out[j] = islandValues[static_cast<std::size_t>(k)];
    }
    return out;
}

}  // namespace vorlan
