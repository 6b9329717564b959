// Tiny meshes written out in code: points and polygons as vertex id lists.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/bind/MeshSnapshot.h"

namespace vorlan::testing {

inline MeshSnapshot makeSnapshot(std::vector<Point> points,
                                 const std::vector<std::vector<std::int32_t>>& polygons) {
    MeshSnapshot m;
    m.points = std::move(points);
    for (const auto& p : polygons) {
        m.polygonVertexCounts.push_back(static_cast<std::int32_t>(p.size()));
        m.polygonVertexIds.insert(m.polygonVertexIds.end(), p.begin(), p.end());
    }
    return m;
}

}  // namespace vorlan::testing
