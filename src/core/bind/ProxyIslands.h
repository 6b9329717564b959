// A proxy of a scales mesh: a reduced copy whose every vertex still belongs to exactly one island
// of the source bind, so a second deformer can move it with the source's islands.
//
// The host reduces the whole mesh at once and knows nothing of islands. The island of every
// vertex therefore travels through the reduction in the mesh's UVs: one UV per island at
// u = island index (exact in a float up to 2^24), every face-vertex given its vertex's island.
// A reduction that keeps map borders keeps those one-point UV shells apart, and the island of a
// surviving vertex is read back from any of its face-vertices. Reading back checks everything a
// reduction could break (two islands' vertices merged, an island gone, a UV moved), since a
// vertex moved by the wrong island would tear the proxy apart at the first pose.
//
// Collapses leave vertices off the source surface, so every reduced vertex is then snapped back
// onto the nearest triangle of its own island, which also records where on the source it lies
// (three source vertices and barycentric weights): the proxy vertex is an affine combination of
// its island's vertices, so the island's rigid transform moves it exactly as it moves them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/Math.h"
#include "core/base/Parallel.h"
#include "core/record/BindData.h"

namespace vorlan {

// Where one proxy vertex lies on the (scaled) source mesh: mapped, it sits at
// weights[0]·P[sourceVertices[0]] + weights[1]·P[sourceVertices[1]] + weights[2]·P[sourceVertices[2]].
struct ProxySourceVertex {
    bool mapped = false;
    std::array<std::int32_t, 3> sourceVertices{{-1, -1, -1}};
    std::array<double, 3> weights{{1.0, 0.0, 0.0}};
};

// The islands that can be told apart by a float u coordinate: every index below 2^24 is exact.
constexpr std::size_t kMaxProxyIslands = 0x1000000;

// The source points with every island scaled by `scale` about its rest center: a point whose
// vertex has an island id in [0, islands) becomes center + (point - center)·scale, every other
// point is copied. A scale within kProxyScaleOn of 1 copies every point unchanged.
std::vector<Point> scaleIslandPoints(const std::vector<Point>& points,
                                     const std::vector<std::int32_t>& scaleIds,
                                     const std::vector<BindIsland>& islands, double scale);

// The vertex budget of the whole proxy: min(pointCount, islandCount × maxVertices), the product
// taken without overflow (a non-positive maxVertices gives 0).
std::int64_t proxyVertexTarget(std::size_t pointCount, std::size_t islandCount, std::int32_t maxVertices);

// Every proxy vertex is its own source vertex: (i, i, i) with weights (1, 0, 0), mapped.
std::vector<ProxySourceVertex> identitySourceMap(std::size_t count);

// The island identity written into a mesh's UVs: one UV per island (u = index, v = 0) and, for
// every face-vertex in polygon order, the id of its vertex's island UV.
struct IslandUVEncoding {
    bool ok = false;
    std::string error;  // a message for the user, or empty when the input itself is inconsistent
    std::vector<float> u, v;
    std::vector<std::int32_t> uvIds;
};

// Fails with a message when there are more islands than a float tells apart, and without one when
// a face-vertex's vertex has no island (outside scaleIds or an id outside [0, islandCount)).
IslandUVEncoding encodeIslandUVs(const std::vector<std::int32_t>& scaleIds, std::size_t islandCount,
                                 const std::vector<std::int32_t>& polygonVertexIds);

// Reads the island of every vertex of a reduced mesh back from its UVs (u per UV; per polygon the
// UV count and the vertex count; per face-vertex the UV id and the vertex id). True only when
// nothing was lost or mixed up: both count lists and both id lists have the same lengths; every
// polygon has as many UVs as vertices; every face-vertex has a valid UV id and vertex id and a u
// that is finite, not negative and within kIslandUVTolerance of an island index k < islandCount;
// all face-vertices of a polygon and of a vertex agree on k; and afterwards every vertex has an
// island and every island has a vertex. `vertexIslands` gets one island per vertex on success.
bool readIslandUVs(const std::vector<float>& u, const std::vector<std::int32_t>& uvCounts,
                   const std::vector<std::int32_t>& uvIds, const std::vector<std::int32_t>& polygonCounts,
                   const std::vector<std::int32_t>& polygonVertexIds, std::int32_t vertexCount,
                   std::size_t islandCount, std::vector<std::int32_t>& vertexIslands);

// "vorlanCreateProxy: mesh reduction did not preserve island identity. ..." and the message of a
// reduced island without a source triangle to snap to.
extern const char* const kIslandIdentityMessage;
extern const char* const kNoUsableSurfaceMessage;

struct ProxySnap {
    bool ok = false;
    std::string error;          // kNoUsableSurfaceMessage, or empty when the input itself is inconsistent
    std::vector<Point> points;  // the snapped points, one per reduced vertex
    std::vector<ProxySourceVertex> sourceMap;  // one per reduced vertex, all mapped on success
};

// Snaps every reduced vertex onto the closest triangle of its own island. The source triangles
// (three vertex ids each, into `sourcePoints`, the scaled source points) are grouped by island
// once: a triangle belongs to island k when all three of its vertices have island k in
// `scaleIds`. Each vertex then searches only its island's triangles with closestPointOnTriangle;
// the strictly closest wins (the first in triangle order on ties), and the vertex moves to the
// barycentric combination of the winner's corners. Fails without a message when the point and
// island counts differ or a vertex's island is invalid, and with kNoUsableSurfaceMessage when a
// vertex's island has no triangle or none that is not degenerate; the first failing vertex in
// order decides. Vertices are independent and run in parallel.
ProxySnap snapToSourceIslands(const std::vector<Point>& reducedPoints,
                              const std::vector<std::int32_t>& vertexIslands,
                              const std::vector<std::int32_t>& scaleIds, std::size_t islandCount,
                              const std::vector<Point>& sourcePoints,
                              const std::vector<std::int32_t>& triangleVertexIds,
                              Execution execution = Execution::Automatic);

}  // namespace vorlan
