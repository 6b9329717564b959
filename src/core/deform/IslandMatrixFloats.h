// The island matrices as a GPU kernel reads them, made from the vertex pass's own matrices so the
// GPU places every island where the CPU does, up to float rounding.
//
// Layout: 16 floats per island in island order, row by row (row vectors, translation in elements
// 12 to 14). The homogeneous element 15, which an affine point transform never reads, carries
// the validity flag: 1 for an island whose pose is valid, while every element of an invalid
// island is 0. The kernel thus needs no second per-island array, and nothing else is allocated
// or uploaded per evaluation.
#pragma once

#include <cstddef>
#include <vector>

#include "core/base/Parallel.h"
#include "core/deform/VertexPass.h"

namespace vorlan {

constexpr std::size_t kIslandMatrixFloats = 16;

// `out` becomes islandCount × 16 floats: island i's object-space matrix from `context` when it
// is valid, all zeros otherwise (islands beyond the context's count are invalid).
void packIslandMatrices(const VertexPassContext& context, std::size_t islandCount, std::vector<float>& out,
                        Execution execution = Execution::Automatic);

}  // namespace vorlan
