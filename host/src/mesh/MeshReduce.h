// Polygon reduction by edge collapses, for the polyReduce command.
//
// The mesh is triangulated (the host's own triangulation) and vertices are removed one at a time
// by half-edge collapses: vertex u moves onto a neighbour v along their shared edge and the two
// (or, on a border, one) triangles of that edge disappear. The next collapse is the one of
// least quadric error (Garland and Heckbert 1997): every vertex carries the sum of the squared
// distances to the planes of its original triangles (weighted by area), and moving u onto v
// costs (Q_u + Q_v)(p_v). Surviving vertices keep their positions, so the result is a subset of
// the input points.
//
// A collapse is refused when it would
//   - change the topology: the neighbours u and v have in common must be exactly the opposite
//     corners of their shared triangles (the link condition), so no fold, no pinch and no new
//     non-manifold edge appears;
//   - flip a triangle of u's fan (its normal would turn by 90 degrees or more) or make one
//     degenerate;
//   - shrink a connected piece below 4 vertices (a piece is never removed, and pieces are never
//     joined: collapses run along edges only);
//   - remove a vertex that must stay: a border vertex with keepBorder (without it, border
//     vertices may only slide along the border), a UV-seam vertex (its face-vertices carry
//     different UVs in some UV set, or some are unmapped), or an endpoint of a non-manifold edge.
// Face-vertex UVs survive: a removed vertex lies inside one UV region (it is never on a seam),
// so the corners that move onto v take v's UV from a triangle of the collapsed edge.
//
// Output faces: with keepQuads, a polygon none of whose triangles lost a corner or died comes
// back as the original polygon (with its own face-vertex UVs); every other surviving triangle is
// a three-sided face. Unreferenced vertices are dropped and the rest keep their relative order.
#pragma once

#include <string>

#include "mesh/MeshGeometry.h"

namespace vorlanhost {

struct ReduceOptions {
    int targetVertices = 0;  // stop once the mesh has no more vertices than this
    bool keepBorder = true;
    bool keepQuads = true;  // intact polygons keep their original form
};

struct ReduceResult {
    MeshGeometry mesh;
    int verticesBefore = 0, verticesAfter = 0;
};

// Reduces a mesh; the target may be missed (from above) when no allowed collapse is left.
ReduceResult reduceMesh(const MeshGeometry& mesh, const ReduceOptions& options);

}  // namespace vorlanhost
