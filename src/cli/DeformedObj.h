// The deformed copy of a driven OBJ mesh: the same faces, texture coordinates and carried
// statements, the moved points, and the normals turned with their island.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/CoreCalls.h"
#include "io/Obj.h"

namespace vorlan::cli {

// `weights` holds one effective weight per driven vertex (paint weight times envelope); a vertex
// is moved when it is bound (index < scaleIds.size()), its island was moved and its weight is
// positive, exactly the vertices whose points the deform moved.
//
// A corner's normal is mapped with the cofactor matrix of its island's linear map (so it stays
// perpendicular to the moved surface under non-uniform island scale, and follows a mirror),
// blended with the rest normal by the vertex weight as the point is, and given the rest normal's
// length. A normal index shared by corners that turn differently is split: the first such corner
// keeps the index and each further (island, weight) gets an appended copy, so no corner receives
// another island's rotation. Positions keep the file's w.
io::ObjMesh deformedObj(const io::ObjMesh& rest, const std::vector<std::int32_t>& scaleIds,
                        const DeformedFrame& frame, const std::vector<double>& weights);

// writeObj of deformedObj, handed to `sink` in parts. A mesh without normals is written straight
// from the rest mesh and the frame's points: a large deformed mesh is never copied whole, nor its
// text held whole. False when the sink refused a part.
bool writeDeformedObj(const io::ObjMesh& rest, const std::vector<std::int32_t>& scaleIds,
                      const DeformedFrame& frame, const std::vector<double>& weights,
                      const io::ContentSink& sink);

}  // namespace vorlan::cli
