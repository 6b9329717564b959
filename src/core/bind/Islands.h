// Islands of the scales mesh and their rest geometry: which vertices form each rigid piece, and
// the piece's center, radius, face normal, flat capsule footprint and 2D outline at bind time.
//
// A vertex id is valid for a point list when it is >= 0 and below the list's length; every
// measurement skips invalid ids rather than failing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bind/MeshSnapshot.h"
#include "core/record/BindData.h"

namespace vorlan {

struct IslandPartition {
    std::vector<std::int32_t> scaleIds;                     // one per scales vertex: its island
    std::vector<std::vector<std::int32_t>> islandVertices;  // one per island, ascending
    std::vector<std::vector<std::int32_t>> islandPolygons;  // one per island, ascending
};

// Start of every polygon's ids in mesh.polygonVertexIds, plus one past the last polygon.
// Polygon counts below 0 count as 0; the running start is not clamped to the id list, callers
// check it (buildBind rejects a mesh whose counts do not match its id list).
std::vector<std::size_t> polygonStarts(const MeshSnapshot& mesh);

// Connected pieces by union-find (union by rank, path compression) over the polygons' vertices.
// Islands are numbered in order of their smallest vertex id; a vertex in no polygon of two or
// more vertices is an island of its own. Each polygon lands in the island of its first vertex
// with a valid id. Ids outside [0, vertexCount) are ignored.
IslandPartition extractIslands(const MeshSnapshot& mesh, const std::vector<std::size_t>& starts);

struct CenterAndRadius {
    Point center;         // mean of the valid vertices; the origin when there is none
    double radius = 0.0;  // largest 3D distance from the center; 0 without vertices
};
CenterAndRadius islandCenterAndRadius(const std::vector<std::int32_t>& vertexIds,
                                      const std::vector<Point>& points);

// Area-weighted normal of the island's polygons (fan from each polygon's first vertex), turned
// to agree with `reference` (the restFrame's third row). A zero sum falls back to the normalised
// reference, and a zero reference to +z.
Vec3 islandFaceNormal(const std::vector<std::int32_t>& polygonIds, const MeshSnapshot& mesh,
                      const std::vector<std::size_t>& starts, const Vec3& reference);

// Writes footprintCenter, footprintAxis, footprintHalfLength, footprintRadius, footprintNormal,
// radius and hull of `island`, reading its center; rows 0 and 2 of the island's rest frame (the
// builder's working value, DriverSampling.h) are the in-plane and normal references. The capsule's axis is
// the principal direction of the vertices in the plane of `faceNormal`; its width is the extent across that
// axis, or the radius for a straight line of vertices. After this, radius is the largest in-plane distance
// from the center.
void computeFootprint(const std::vector<std::int32_t>& vertexIds, const std::vector<Point>& points,
                      const Vec3& faceNormal, const Matrix4& restFrame, BindIsland& island);

// A unit vector perpendicular to the unit vector n: n's component removed from +x (or from +y
// when n is close to x); +x if that fails.
Vec3 perpendicularTo(const Vec3& n);

}  // namespace vorlan
