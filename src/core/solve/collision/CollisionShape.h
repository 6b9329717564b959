// Convex collision shapes of islands, the axis sets used to test them against each other, and the
// small geometric queries the pair tests are built from (bounds, projection intervals).
//
// A shape is a convex polyhedron given by its vertices plus two deduplicated lists of unit
// directions: face normals and edge directions. Together with the cross products of one shape's
// edge directions with another's they are the candidate separating axes of a pair (see
// SeparatingAxes.h). Shapes are immutable once built and are read concurrently.
//
// Frames: rest shapes are built with the identity pose and live in bind space; current shapes are
// built with the island's pose and live in world space. Every vertex is placed where the island
// sits (placeIsland, IslandPlacement.h): scaled about the island's sample centroid, moved by the
// island matrix (the pose with its rotation weakened by rotationStrength about the scaled rest
// center), then pushed along the pose normal by normalOffset.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/base/ArrayView.h"
#include "core/base/Math.h"
#include "core/fit/IslandPlacement.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"

namespace vorlan {

// addUniqueAxis's answer when it refused the direction (zero length or not finite).
constexpr std::size_t kNoAxis = std::numeric_limits<std::size_t>::max();

// The normal arc of one hull edge on the Gauss map: unit directions perpendicular to the edge
// lying between its two outward face normals are those with x·u1 >= 0 and x·u2 >= 0. u1 is the
// first face's normal with the second's component removed, u2 the other way round. An invalid
// cone (all zero) accepts every direction.
struct EdgeCone {
    Vec3 u1;
    Vec3 u2;
    bool valid = false;
};

// An undirected edge of a collision hull with the triangles that use it. Only an edge between
// exactly two triangles has a Gauss-map arc, so the first two (ascending by index) are kept
// inline with the count: the shape builder reads every edge of every island on every pose
// change, and a list per edge would cost a cache miss each.
struct HullEdge {
    std::int32_t a = 0;  // a < b
    std::int32_t b = 0;
    std::int32_t triangleCount = 0;
    std::array<std::int32_t, 2> triangles{{-1, -1}};  // the first two, -1 where there are fewer
};

// (min, max) of the projections of a vertex set on an axis.
struct Interval {
    double min = 0.0;
    double max = 0.0;
};

struct Shape {
    // World space for current shapes, rest space for rest shapes. Empty: the shape takes part in
    // nothing.
    std::vector<Point> vertices;
    // All x, all y, all z of the vertices; filled only when soaReady and extras were computed.
    std::array<std::vector<double>, 3> coordinateArrays;
    bool soaReady = false;  // built with a mode other than Capsule
    // Per face axis: (min, max) of (v - vertices[0])·axis over all vertices.
    std::vector<Interval> faceIntervals;
    std::vector<Vec3> faceAxes;  // unit, no two parallel
    std::vector<Vec3> edgeAxes;  // unit, no two parallel
    // The normal arcs of the hull edges (hull shapes only), grouped by edge axis: the cones of
    // axis k are edgeCones[edgeConeStart[k] .. edgeConeStart[k + 1]), in hull-edge order (see
    // conesOf). edgeConeStart is empty for a shape without cones. Two flat lists instead of a
    // list per axis: shapes are rebuilt for every pose, and each list would be an allocation.
    std::vector<EdgeCone> edgeCones;
    std::vector<std::uint32_t> edgeConeStart;
    // The edge axes and their Gauss-map arcs as coordinate arrays, for the vectorised edge-pair
    // prefilter of the pair test (SeparatingAxes.h): nine blocks of edgeAxes.size() doubles, the
    // axes' x, y, z, then u1 × axis, then u2 × axis. The arc vectors are zero for an axis without
    // exactly one valid cone. Filled by edgeArcArrays for exact hulls when extras are computed.
    std::vector<double> edgeArcs;
    // Vertex index pairs, filled only when edges were asked for (display).
    std::vector<std::array<std::int32_t, 2>> edges;
    Point worldCentroid;  // average of the vertices
    Point localCenter;    // sample centroid plus the average scaled offset, before the island matrix
    Vec3 boundsMin;
    Vec3 boundsMax;
    double epsilon = 0.0;           // scale of rounding error in this shape's coordinates
    double contactTolerance = 0.0;  // max(minWidth * 1e-6, epsilon)
    double minWidth = 0.0;          // thinnest extent across the face normals (at most the diagonal)
    double radiusSquared = 0.0;     // largest squared vertex distance from worldCentroid
    // True only for a ConvexHull shape whose faces are all well defined and whose scale is not
    // degenerate; only then do the edge cones prune edge pairs.
    bool exactHull = false;
};

// The cones of one edge axis of a shape (empty for an axis without cones).
using ConeRange = ArrayView<EdgeCone>;

inline ConeRange conesOf(const Shape& shape, std::size_t axis) {
    if (axis + 1 >= shape.edgeConeStart.size()) return {};
    const std::uint32_t from = shape.edgeConeStart[axis], to = shape.edgeConeStart[axis + 1];
    return {shape.edgeCones.data() + from, to - from};
}

// Everything the collision shape of one island is built from, and nothing else: the builder reads
// only this record, and the contact cache key hashes every field of the rest shapes' records, so
// what a cached shape depends on and what the key covers cannot drift apart. The lists are views
// into the BindIsland the record was made from, which must outlive it.
struct CollisionShapeInput {
    // The island's rest geometry (BindData.h).
    Point center;
    double radius = 0.0;
    Point footprintCenter;
    Vec3 footprintAxis{1.0, 0.0, 0.0};
    Vec3 footprintNormal{0.0, 0.0, 1.0};
    double footprintHalfLength = 0.0;
    double footprintRadius = 0.0;
    ArrayView<Point> hull;
    ArrayView<Point> collisionHull;
    ArrayView<std::array<std::int32_t, 3>> collisionTriangles;
    // What is made of it.
    CollisionMode collisionMode = CollisionMode::ConvexHull;
    double collisionScale = 1.0;
    // The extent along the footprint normal: the scaled hull depth, or collisionThickness when
    // that is positive and larger. A thinner value acts as the hull depth.
    double thickness = 0.0;
    // Where the island sits.
    IslandPlacement placement;
};

// The record for one island: its geometry, the collision settings, and its placement for the
// pose (poseMatrix rest to current, identity for rest shapes; poseNormal the current normal, not
// normalised here, which scales normalOffset as given) by placementSettings(settings).
CollisionShapeInput collisionShapeInput(const BindIsland& island, const Matrix4& poseMatrix,
                                        const Vec3& poseNormal, const SolveSettings& settings);

// What building a hull shape decided that only searching could tell, recorded so that the same
// hull moved rigidly can be made without the searches (moveHullShape): which triangle or hull edge
// each axis came from, which hull edges lay inside a flat face, and where each cone went.
struct HullTemplate {
    // Every de-duplication decision was far from its threshold, every triangle and edge index was
    // in range: a rigid motion cannot change the decisions.
    bool usable = false;
    bool extruded = false;  // the hull was thinner than its thickness
    std::vector<std::int32_t>
        faceSources;  // per face axis: its triangle, or -1 - k for edge axis k × extrusion
    std::vector<std::int32_t> edgeSources;  // per edge axis: its hull edge, or -1 for the extrusion
    std::vector<char> flatEdges;            // per hull edge: inside a flat face, no axis
    std::vector<std::int32_t> coneEdges;    // per stored cone: its hull edge, or -1 for the extrusion's
    std::vector<std::uint32_t> coneStart;   // Shape::edgeConeStart of the recorded shape
};

// The collision shape of one island.
//
// hullEdges, when not null, must be buildHullEdges of the record's collision triangles (the
// solver caches them); null builds them on demand. wantEdges fills Shape::edges for display;
// computeExtras fills everything the pair tests need (centroids, bounds, coordinate arrays, face
// intervals, widths and tolerances) - shapes built without it are for display only.
//
// Kinds, by collisionMode: Radius (a 16-gon prism circumscribing the island radius),
// Capsule (a 16-gon stadium prism around the footprint capsule), ConvexHull (the collision
// hull, extruded along the footprint normal when thinner than the thickness; an island
// without collision triangles uses its 2D outline as a prism profile when it has three points or
// more, else the capsule). Degenerate input never fails: zero directions fall back or are
// dropped, a degenerate hull only loses exactHull, and out-of-range triangle or edge indices
// are skipped (and also clear exactHull).
Shape buildCollisionShape(const CollisionShapeInput& input, const std::vector<HullEdge>* hullEdges,
                          bool wantEdges, bool computeExtras);

// The same, recording the hull's decisions into `record` (ConvexHull islands with collision
// triangles; any other shape leaves it unusable).
Shape buildCollisionShape(const CollisionShapeInput& input, const std::vector<HullEdge>& hullEdges,
                          HullTemplate& record);

// The shape buildCollisionShape(input, &hullEdges, false, true) gives, bit for bit, made with
// the decisions a template recorded on the same hull (the rest shape) instead of searching for
// them: every vertex, axis, cone and interval is computed by the builder's own expressions, in
// its order. Only a hull moved rigidly keeps the template's de-duplication decisions, so it
// answers false (and leaves `out` unspecified) unless the template is usable, the input has unit
// island scale and a rotation orthonormal within kRigidMatrix, and every flat-face decision comes
// out as recorded.
bool moveHullShape(const CollisionShapeInput& input, const std::vector<HullEdge>& hullEdges,
                   const HullTemplate& hullTemplate, Shape& out);

// moveHullShape in two steps, so that a solve makes the axes only of the shapes its pair tests
// walk. placeMovedHull makes what the bounds tests and contact planes read (vertices, coordinate
// arrays, centroids, bounds, radius, epsilon), answering false where moveHullShape refuses before
// it looks at a face; completeMovedHull adds the axes, cones, face intervals, widths, tolerances
// and edge arcs to a shape placeMovedHull made, answering false (the shape then unspecified) where
// a flat-face decision differs from the template. Both true: the shape moveHullShape makes.
bool placeMovedHull(const CollisionShapeInput& input, const HullTemplate& hullTemplate, Shape& out);
bool completeMovedHull(const CollisionShapeInput& input, const std::vector<HullEdge>& hullEdges,
                       const HullTemplate& hullTemplate, Shape& shape);

// The same for collisionShapeInput(island, poseMatrix, poseNormal, settings).
Shape buildCollisionShape(const BindIsland& island, const Matrix4& poseMatrix, const Vec3& poseNormal,
                          const SolveSettings& settings, const std::vector<HullEdge>* hullEdges,
                          bool wantEdges, bool computeExtras);

// Every undirected edge of the island's collision triangles, sorted ascending by (a, b), each with
// the triangles that use it in triangle order.
std::vector<HullEdge> buildHullEdges(const BindIsland& island);
std::vector<HullEdge> buildHullEdges(ArrayView<std::array<std::int32_t, 3>> triangles);

// Normalises v and returns the index of the stored axis parallel or antiparallel to it (|dot| above
// 0.999999999999), appending it first when there is none. A zero or non-finite v adds nothing and
// returns kNoAxis.
std::size_t addUniqueAxis(std::vector<Vec3>& axes, const Vec3& v);

// What the bounds test reads of a shape, packed: the solver's pair scans keep one per island in a
// dense list instead of reaching into the shapes.
struct ShapeBounds {
    Vec3 min, max;
    double epsilon = 0.0;
    bool empty = true;
};

inline ShapeBounds shapeBounds(const Shape& shape) {
    return {shape.boundsMin, shape.boundsMax, shape.epsilon, shape.vertices.empty()};
}

// Axis-aligned bounds test of two shapes moved by their offsets, with a margin of the larger
// shape epsilon. An empty shape overlaps nothing.
inline bool boundsOverlap(const ShapeBounds& a, const Vec3& offsetA, const ShapeBounds& b,
                          const Vec3& offsetB) {
    if (a.empty || b.empty) return false;
    const double margin = std::max(a.epsilon, b.epsilon);
    for (std::size_t k = 0; k < 3; ++k) {
        if (!(offsetB[k] + b.max[k] + margin >= offsetA[k] + a.min[k])) return false;
        if (!(offsetA[k] + a.max[k] + margin >= offsetB[k] + b.min[k])) return false;
    }
    return true;
}

inline bool boundsOverlap(const Shape& a, const Vec3& offsetA, const Shape& b, const Vec3& offsetB) {
    return boundsOverlap(shapeBounds(a), offsetA, shapeBounds(b), offsetB);
}

// The shape's edge axes and arc vectors in the layout of Shape::edgeArcs, computed from its edge
// axes and cones. For x = axis × e and a cone vector u, x·u = e·(u × axis): the arc vectors turn
// the cone test of a cross product into two dot products with the other edge direction.
std::vector<double> edgeArcArrays(const Shape& shape);

// (min, max) of (v - origin)·axis over the shape's vertices; (+max double, -max double) for an empty
// shape. Uses the coordinate arrays when they are there; both ways give the same bits.
Interval projectInterval(const Shape& shape, const Vec3& axis, const Point& origin);

}  // namespace vorlan
