// The bind record: everything the system knows about one bind of a scales mesh to a body mesh.
// The bind builder produces it, the deformer stores it as text (BindText.h), and every consumer
// parses its own copy back before use. Points are in the bind's world space.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/ArrayView.h"
#include "core/base/Math.h"
#include "core/record/RecordArena.h"

namespace vorlan {

struct ContactReferenceCache;

// Ties a bind to the exact mesh it was made from; positions do not enter it (Topology.h).
struct TopologySignature {
    std::int32_t vertexCount = 0;
    std::int32_t polygonCount = 0;
    std::uint64_t hash = 0;  // FNV-1a 64 of the topology; never 0 in a valid record

    bool operator==(const TopologySignature& o) const {
        return vertexCount == o.vertexCount && polygonCount == o.polygonCount && hash == o.hash;
    }
    bool operator!=(const TopologySignature& o) const { return !(*this == o); }
};

// A point glued to one body triangle by barycentric coordinates.
struct DriverSample {
    std::array<std::int32_t, 3> vertexIds{{0, 0, 0}};    // body vertex ids of the triangle
    std::array<double, 3> barycentric{{0.0, 0.0, 0.0}};  // sums to 1 within 1e-5
    Point restPoint;                                     // the sample on the body at bind time
    double weight = 0.0;                                 // >= 0, its weight in the fit
};

// Rest geometry and driver samples of one island (one connected piece of the scales mesh). Its
// lists are plain vectors unless a parsed bind put them in its arena (RecordArena.h).
struct BindIsland {
    Point center;
    double radius = 0.0;
    // Flat capsule around the island: a core segment along footprintAxis through
    // footprintCenter, of half length footprintHalfLength, inflated by footprintRadius.
    Point footprintCenter;
    Vec3 footprintAxis{1.0, 0.0, 0.0};
    Vec3 footprintNormal{0.0, 0.0, 1.0};
    Vec3 driverNormal{0.0, 0.0, 1.0};
    double driverNormalStability = 1.0;  // |sum of weighted unit normals| / weight sum, in [0, 1]
    double footprintHalfLength = 0.0;
    double footprintRadius = 0.0;
    // 2D outline in footprint coordinates: x along footprintAxis, y along
    // footprintNormal × footprintAxis, relative to footprintCenter; z = 0.
    RecordList<Point> hull;
    // Closed convex collision hull in the space of `center`, with outward triangles.
    RecordList<Point> collisionHull;
    RecordList<std::array<std::int32_t, 3>> collisionTriangles;
    RecordList<DriverSample> samples;
};

struct NeighborEdge {
    std::int32_t a = 0;
    std::int32_t b = 0;             // != a; the builder writes a < b
    double restDistance = 0.0;      // distance of the two island centers at bind time
    double restAxisDistance = 0.0;  // footprint segment distance at rest; recomputed on parse
};

struct BindData {
    std::int32_t vertexCount = 0;  // equals targetTopology.vertexCount
    TopologySignature targetTopology;
    TopologySignature driverTopology;
    std::vector<std::int32_t> scaleIds;  // one per driven vertex: its island
    std::vector<BindIsland> islands;
    std::vector<NeighborEdge> spacingEdges;
    std::vector<NeighborEdge> collisionEdges;
    // Bind-time contact references, filled lazily by the solver. Copies share it.
    std::shared_ptr<ContactReferenceCache> contactCache;

    BindData() = default;
    BindData(const BindData&) = default;
    BindData& operator=(const BindData&) = default;
    // Moving leaves the source empty, counts included, as a reset would.
    BindData(BindData&& o) noexcept;
    BindData& operator=(BindData&& o) noexcept;
    ~BindData() = default;

    void reset() { *this = BindData{}; }
};

// The two ends of an island's footprint core segment. The direction is footprintAxis
// normalised; +x when that is shorter than 1e-10.
struct Segment {
    Point start;
    Point end;
};
Segment footprintSegment(const BindIsland& island);

// Shortest distance between segments p1-q1 and p2-q2 (clamped closest points). Degenerate
// segments act as points; parallel segments take the parameter 0 on the first.
double segmentDistance(const Point& p1, const Point& q1, const Point& p2, const Point& q2);

// The collision hull test: true for an empty hull (no points, no triangles), otherwise only
// for a closed, consistently outward-oriented, convex triangle mesh over all the points with
// positive volume. Scale-free: the points are normalised to their bounding box first.
bool isClosedConvexHull(ArrayView<Point> points, ArrayView<std::array<std::int32_t, 3>> triangles);
template <class Points, class Triangles>
bool isClosedConvexHull(const Points& points, const Triangles& triangles) {
    return isClosedConvexHull(ArrayView<Point>{points.data(), points.size()},
                              ArrayView<std::array<std::int32_t, 3>>{triangles.data(), triangles.size()});
}

// Working buffers of the hull test, for callers that test many hulls in a row (the text reader
// tests one per island) and want no allocation per hull.
struct HullCheckScratch {
    std::vector<Vec3> normalised;
    std::vector<char> used;
    std::vector<std::array<std::int32_t, 3>> sortedTriangles;
    std::vector<std::uint64_t> edgeKeys;
};
bool isClosedConvexHull(ArrayView<Point> points, ArrayView<std::array<std::int32_t, 3>> triangles,
                        HullCheckScratch& scratch);

}  // namespace vorlan
