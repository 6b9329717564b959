// Collision shapes of islands.
//
// The problem: the solver must decide, many thousands of times per evaluation, whether two
// islands interpenetrate and by how much. Islands are rigid, so each gets one convex polyhedron,
// built once per pose, and pairs are then tested by the separating-axis theorem: two convex
// polyhedra are disjoint exactly when their projections are disjoint on some face normal of
// either one or on some cross product of an edge direction of one with an edge direction of the
// other, and the smallest projected overlap over those axes is the penetration depth (Gottschalk,
// Lin & Manocha 1996 for the axis set; Gregorius, "The Separating Axis Test between Convex
// Polyhedra", GDC 2013, for pruning edge pairs on the Gauss map).
//
// The method: a shape stores its vertices and two lists of unit directions, face normals and edge
// directions, each deduplicated up to sign, since parallel axes give the same test. Three kinds:
//
//   * Prisms. The Radius and Capsule kinds, and hull islands without a 3D hull, extrude a 2D
//     profile (a 16-gon circumscribing a circle or a stadium, or the island's 2D outline) along
//     the footprint normal by the island's thickness. Faces are the side faces and the cap; edges
//     are the profile edges and the extrusion direction.
//   * Hulls. The island's closed convex collision hull, with one face axis per triangle normal
//     and one edge axis per non-flat hull edge. Each edge also records its normal arc on the Gauss
//     map (an EdgeCone), so that the pair test can skip edge pairs whose cross product cannot be
//     a face of the Minkowski difference. That pruning is only trusted when every triangle is
//     well defined and the scale is not degenerate (exactHull).
//   * Thin hulls. A hull shallower than the minimum thickness is extruded: every vertex is
//     duplicated at -E/2 and +E/2 along the (scaled, posed) footprint normal. The result is the
//     Minkowski sum of the hull and a segment, whose faces are the hull's faces plus the cross
//     products of its edges with the segment and whose edges are the hull's plus the segment.
//     The hull edges keep their original arcs, which contain the arcs of their copies in the
//     sum, so the pruning stays conservative; the segment direction gets an accept-all cone.
//
// Moving a hull: current shapes are rebuilt for every pose, and most of a hull build is spent
// searching its axes for duplicates and sorting its cones, although a rigid motion changes none
// of those decisions. The rest shape records them (HullTemplate); a moved hull recomputes every
// vertex, axis, cone and interval with the builder's own expressions, in its order, and takes
// only the de-duplication from the record, which it may do when every recorded decision was far
// from its threshold and the motion is rigid. It checks the flat-face decisions it recomputes
// anyway and falls back to a full build when one came out otherwise. The result is the built
// shape bit for bit.
//
// Approximations: the Radius and Capsule kinds replace round shapes by circumscribed 16-gons;
// everything else is exact up to rounding. The rounding scale of a shape (epsilon) is derived
// from its coordinates and size and is the margin of every separation decision.
#include "core/solve/collision/CollisionShape.h"

#include "core/solve/Solver.h"

#include <algorithm>
#include <cmath>

#include "core/base/Simd.h"
#include "core/base/Tolerances.h"

namespace vorlan {

namespace {

// The 16-gon profile has its vertices at odd multiples of pi/16, so its edge midpoints sit at
// K cos(pi/16); dividing the radius by that makes the polygon circumscribe the circle.
constexpr std::size_t kProfileSides = 16;

const Vec3 kUnitY{0.0, 1.0, 0.0};

bool isFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Unit copy of v, or the zero vector when v has length 0 or is not finite.
Vec3 normalizedOrZero(const Vec3& v) {
    const double l = v.length();
    if (!(l > 0.0) || !std::isfinite(l)) return Vec3{};
    return v / l;
}

// Cosine and sine of (2i + 1)·pi/16, i = 0..15: the 16-gon profile. Built once, read-only after.
struct ProfileTable {
    std::array<double, kProfileSides> cosine{};
    std::array<double, kProfileSides> sine{};
    double edgeMidpointRatio = 0.0;  // cos(pi/16)
    ProfileTable() {
        const double pi = std::acos(-1.0);
        const double sides = static_cast<double>(kProfileSides);
        for (std::size_t i = 0; i < kProfileSides; ++i) {
            const double theta = static_cast<double>(2 * i + 1) * pi / sides;
            cosine[i] = std::cos(theta);
            sine[i] = std::sin(theta);
        }
        edgeMidpointRatio = std::cos(pi / sides);
    }
};

const ProfileTable& profileTable() {
    static const ProfileTable table;
    return table;
}

// Places rest-space points where the island sits (IslandPlacement) and remembers their scaled
// offsets for the shape's local center.
struct Placement {
    IslandPlacement placed;
    Vec3 offsetSum;
    std::size_t offsetCount = 0;

    Vec3 scaled(const Vec3& v) const { return placed.scaled(v); }
    const Matrix4& matrix() const { return placed.matrix; }
    Point place(const Point& restPoint) {
        const Vec3 d = placed.scaledOffset(restPoint);
        offsetSum += d;
        ++offsetCount;
        return placed.placeOffset(d);
    }
};

struct FootprintFrame {
    Vec3 normal, tangent, bitangent;
};

FootprintFrame footprintFrame(const CollisionShapeInput& in) {
    FootprintFrame f;
    f.normal = normalizedOr(in.footprintNormal, kUnitY, kSolverEpsilon);
    const Vec3 axis = in.footprintAxis;
    f.tangent = normalizedOr(axis - f.normal * dot(f.normal, axis),
                             normalizedOr(cross(f.normal, Vec3{1.0, 0.0, 0.0}), kUnitY, kSolverEpsilon),
                             kSolverEpsilon);
    f.bitangent = normalizedOr(cross(f.normal, f.tangent), kUnitY, kSolverEpsilon);
    return f;
}

// The cone of one hull edge from the outward normals of its two triangles; invalid when the
// faces are nearly coplanar or the edge is not along the axis it was filed under.
EdgeCone edgeCone(const Vec3& first, const Vec3& second, const Vec3& edgeDirection, const Vec3& axis) {
    const double d = dot(first, second);
    const Vec3 u1 = first - second * d;
    const Vec3 u2 = second - first * d;
    const double l1 = u1.length(), l2 = u2.length();
    EdgeCone cone;
    if (!(l1 > kConeLength) || !(l2 > kConeLength) || !std::isfinite(l1) || !std::isfinite(l2)) return cone;
    if (cross(edgeDirection, axis).lengthSquared() > kConeAxisCross2) return cone;
    cone.u1 = u1 / l1;
    cone.u2 = u2 / l2;
    cone.valid = true;
    return cone;
}

// The cones of a hull, collected in hull-edge order with the axis each belongs to and the hull
// edge it came from (-1: the extrusion).
struct AxisCone {
    std::size_t axis;
    EdgeCone cone;
    std::int32_t edge = -1;
};

// Groups the collected cones by axis (a stable counting sort, so each axis keeps hull-edge
// order) into the shape's flat lists; `edges`, when given, receives each stored cone's edge.
void storeCones(Shape& shape, const std::vector<AxisCone>& collected, std::vector<std::int32_t>* edges) {
    if (collected.empty()) return;
    const std::size_t axes = shape.edgeAxes.size();
    shape.edgeConeStart.assign(axes + 1, 0);
    for (const AxisCone& c : collected) ++shape.edgeConeStart[c.axis + 1];
    for (std::size_t k = 0; k < axes; ++k) shape.edgeConeStart[k + 1] += shape.edgeConeStart[k];
    shape.edgeCones.resize(collected.size());
    if (edges) edges->assign(collected.size(), -1);
    std::vector<std::uint32_t> next(shape.edgeConeStart.begin(), shape.edgeConeStart.end() - 1);
    for (const AxisCone& c : collected) {
        const std::uint32_t slot = next[c.axis]++;
        shape.edgeCones[slot] = c.cone;
        if (edges) (*edges)[slot] = c.edge;
    }
}

// addUniqueAxis, recording into the template which source made a new axis, and clearing its
// usable flag when the decision was close enough to the threshold for rounding to change it (or
// the direction was refused: a moved hull has no refusals to replay).
std::size_t addRecordedAxis(std::vector<Vec3>& axes, const Vec3& v, std::vector<std::int32_t>& sources,
                            std::int32_t source, HullTemplate& record) {
    const double l = v.length();
    const Vec3 u = v / l;
    if (!(l > 0.0) || !std::isfinite(l) || !isFinite(u)) {
        record.usable = false;
        return addUniqueAxis(axes, v);
    }
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const double d = std::fabs(dot(axes[i], u));
        if (d > kParallelDot) {
            if (!(d >= kMergedAxisDot)) record.usable = false;
            return i;
        }
        if (!(d <= kDistinctAxisDot)) record.usable = false;
    }
    axes.push_back(u);
    sources.push_back(source);
    return axes.size() - 1;
}

// The hull's outward-facing triangles, computed as the builder does (see buildHull).
struct HullFace {
    Vec3 normal;   // unit or zero, either side
    Vec3 outward;  // normal turned away from the centroid
    bool wellDefined = false;
};

// The builder's measures of a hull's vertices: their centroid and the plane tolerance of its faces.
struct HullScale {
    Point centroid;
    double planeTolerance = 0.0;
};

HullScale hullScale(const std::vector<Point>& v) {
    Vec3 centroidSum;
    double largestCoordinate = 0.0;
    for (const Point& p : v) {
        centroidSum += p.asVector();
        largestCoordinate = std::max({largestCoordinate, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    HullScale h;
    h.centroid = !v.empty() ? Point(centroidSum / static_cast<double>(v.size())) : Point{};
    double largestDistance = 0.0;
    for (const Point& p : v) largestDistance = std::max(largestDistance, p.distanceTo(h.centroid));
    h.planeTolerance = std::max(kFacePlaneUlps * largestCoordinate, kFacePlaneRelative * largestDistance);
    return h;
}

HullFace hullFace(const std::vector<Point>& v, const std::array<std::int32_t, 3>& tri, const HullScale& h) {
    const Point& p0 = v[static_cast<std::size_t>(tri[0])];
    HullFace f;
    f.normal = normalizedOrZero(cross(normalizedOrZero(v[static_cast<std::size_t>(tri[1])] - p0),
                                      normalizedOrZero(v[static_cast<std::size_t>(tri[2])] - p0)));
    const double s = dot(f.normal, p0 - h.centroid);
    f.wellDefined = std::fabs(s) > h.planeTolerance && f.normal.lengthSquared() > 0.0;
    f.outward = s >= 0.0 ? f.normal : -f.normal;
    return f;
}

// An edge inside a flat face adds no axis. Only two well-defined faces facing the same way make an
// edge flat: faces facing opposite ways meet at the rim of a (nearly) flat hull, whose edges are
// exactly the ones that separate such plates side by side, and a degenerate face's side is
// unknown. Keeping an edge is always safe; it only costs axes.
bool flatEdge(const HullFace* first, const HullFace* second) {
    return first && second && first->wellDefined && second->wellDefined &&
           dot(first->outward, second->outward) > kParallelDot;
}

// The two faces of a hull edge, or null when it does not have exactly two valid ones.
std::array<const HullFace*, 2> edgeFaces(const HullEdge& edge, const std::vector<HullFace>& faces) {
    const std::size_t count = faces.size();
    const bool twoTriangles = edge.triangleCount == 2 && edge.triangles[0] >= 0 && edge.triangles[1] >= 0 &&
                              static_cast<std::size_t>(edge.triangles[0]) < count &&
                              static_cast<std::size_t>(edge.triangles[1]) < count;
    if (!twoTriangles) return {nullptr, nullptr};
    return {&faces[static_cast<std::size_t>(edge.triangles[0])],
            &faces[static_cast<std::size_t>(edge.triangles[1])]};
}

EdgeCone hullEdgeCone(const std::array<const HullFace*, 2>& f, const Vec3& direction, const Vec3& axis) {
    return f[0] ? edgeCone(f[0]->outward, f[1]->outward, normalizedOrZero(direction), axis) : EdgeCone{};
}

// The extent of the collision hull along the footprint normal, relative to the footprint center
// and scaled by collisionScale; both 0 without hull points.
struct HullSpan {
    double lo = 0.0, hi = 0.0;
};

HullSpan hullSpan(const CollisionShapeInput& in, const Vec3& normal) {
    HullSpan span;
    for (std::size_t i = 0; i < in.collisionHull.size(); ++i) {
        const double h = dot(normal, in.collisionHull[i] - in.footprintCenter) * in.collisionScale;
        span.lo = i == 0 ? h : std::min(span.lo, h);
        span.hi = i == 0 ? h : std::max(span.hi, h);
    }
    return span;
}

// What every kind of shape is laid out by: the footprint frame, and the hull's extent along its
// normal with the thickness the shape gets (never less than that extent).
struct Layout {
    FootprintFrame frame;
    HullSpan span;
    double depth = 0.0;  // span.hi - span.lo
    double thickness = 0.0;
};

Layout layoutOf(const CollisionShapeInput& in) {
    Layout layout;
    layout.frame = footprintFrame(in);
    layout.span = hullSpan(in, layout.frame.normal);
    layout.depth = layout.span.hi - layout.span.lo;
    layout.thickness = std::max(layout.depth, in.thickness);
    return layout;
}

void buildPrism(Shape& shape, const CollisionShapeInput& in, const FootprintFrame& frame, double lo,
                double hi, double thickness, Placement& placement, bool wantEdges) {
    const CollisionMode mode = in.collisionMode;
    std::vector<std::array<double, 2>> profile;
    if (mode == CollisionMode::ConvexHull && in.hull.size() >= 3) {
        for (const Point& p : in.hull) profile.push_back({p.x, p.y});
    } else {
        const ProfileTable& table = profileTable();
        const bool radiusMode = mode == CollisionMode::Radius;
        const double k = (radiusMode ? in.radius : in.footprintRadius) / table.edgeMidpointRatio;
        const double l = radiusMode ? 0.0 : in.footprintHalfLength;
        for (std::size_t i = 0; i < kProfileSides; ++i) {
            const double c = table.cosine[i];
            profile.push_back({k * c + (c >= 0.0 ? l : -l), k * table.sine[i]});
        }
    }
    const std::size_t n = profile.size();
    if (n < 3) return;

    const Point base = mode == CollisionMode::Radius ? in.center : in.footprintCenter;
    const double mid = 0.5 * (lo + hi);
    const double layers[2] = {mid - 0.5 * thickness, mid + 0.5 * thickness};
    shape.vertices.reserve(2 * n);
    for (double z : layers) {
        for (const auto& xy : profile) {
            const Vec3 inPlane = (frame.tangent * xy[0] + frame.bitangent * xy[1]) * in.collisionScale;
            shape.vertices.push_back(placement.place(base + inPlane + frame.normal * z));
        }
    }

    const std::vector<Point>& v = shape.vertices;
    const Vec3 extrusion = normalizedOrZero(v[n] - v[0]);
    addUniqueAxis(shape.edgeAxes, extrusion);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vec3 side = normalizedOrZero(v[j] - v[i]);
        addUniqueAxis(shape.edgeAxes, side);
        addUniqueAxis(shape.faceAxes, cross(side, extrusion));
        const Vec3 next = normalizedOrZero(v[(i + 2) % n] - v[j]);
        addUniqueAxis(shape.faceAxes, cross(side, next));
        if (wantEdges) {
            const auto ii = static_cast<std::int32_t>(i), jj = static_cast<std::int32_t>(j);
            const auto nn = static_cast<std::int32_t>(n);
            shape.edges.push_back({ii, jj});
            shape.edges.push_back({nn + ii, nn + jj});
            shape.edges.push_back({ii, nn + ii});
        }
    }
}

// The extrusion of a thin hull: every vertex is moved down by `half` and a copy moved up by it.
struct Extrusion {
    Vec3 unit, half;
};

Extrusion extrusionOf(const FootprintFrame& frame, double depth, double thickness,
                      const Placement& placement) {
    const Vec3 e3 = placement.scaled(frame.normal * (thickness - depth)) * placement.matrix();
    return {normalizedOrZero(e3), e3 * 0.5};
}

Extrusion extrude(Shape& shape, const FootprintFrame& frame, double depth, double thickness,
                  const Placement& placement) {
    const Extrusion e = extrusionOf(frame, depth, thickness, placement);
    const std::size_t m = shape.vertices.size();
    for (std::size_t i = 0; i < m; ++i) {
        const Point top = shape.vertices[i] + e.half;
        shape.vertices[i] = shape.vertices[i] - e.half;
        shape.vertices.push_back(top);
    }
    return e;
}

// `extruded`: room for the copies extrude() adds, which a shape kept for every frame should not
// carry when it is not extruded.
void placeHullVertices(Shape& shape, const CollisionShapeInput& in, Placement& placement, bool extruded) {
    const Point& fc = in.footprintCenter;
    shape.vertices.reserve((extruded ? 2 : 1) * in.collisionHull.size());
    for (const Point& p : in.collisionHull)
        shape.vertices.push_back(placement.place(fc + (p - fc) * in.collisionScale));
}

void buildHull(Shape& shape, const CollisionShapeInput& in, const FootprintFrame& frame, double depth,
               double thickness, Placement& placement, const std::vector<HullEdge>* hullEdges, bool wantEdges,
               HullTemplate* record) {
    placeHullVertices(shape, in, placement, depth < thickness);
    const std::vector<Point>& v = shape.vertices;
    const std::size_t m = v.size();
    const HullScale scale = hullScale(v);
    const Vec3& islandScale = placement.placed.scale;
    shape.exactHull = std::fabs(islandScale.x) > kDegenerateScale &&
                      std::fabs(islandScale.y) > kDegenerateScale &&
                      std::fabs(islandScale.z) > kDegenerateScale;

    std::vector<HullEdge> ownEdges;
    if (!hullEdges) {
        ownEdges = buildHullEdges(in.collisionTriangles);
        hullEdges = &ownEdges;
    }
    if (record) {
        *record = HullTemplate{};
        record->usable = true;
        record->flatEdges.assign(hullEdges->size(), 0);
    }
    // addUniqueAxis, or the recording one.
    const auto addAxis = [record](std::vector<Vec3>& axes, const Vec3& direction, bool face,
                                  std::int32_t source) {
        if (!record) return addUniqueAxis(axes, direction);
        return addRecordedAxis(axes, direction, face ? record->faceSources : record->edgeSources, source,
                               *record);
    };

    const auto inRange = [m](std::int64_t i) { return i >= 0 && static_cast<std::size_t>(i) < m; };
    // Outward normal per triangle, zero where the triangle or its side of the centroid is not
    // well defined (its plane passes within the plane tolerance of the centroid).
    const std::size_t triangleCount = in.collisionTriangles.size();
    std::vector<HullFace> faces(triangleCount);
    // Most hulls have few distinct directions; reserving spares the first reallocations.
    constexpr std::size_t kAxesReserved = 16;
    shape.faceAxes.reserve(std::min(triangleCount, kAxesReserved));
    shape.edgeAxes.reserve(std::min(hullEdges->size() + 1, kAxesReserved));
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const auto& tri = in.collisionTriangles[t];
        if (!inRange(tri[0]) || !inRange(tri[1]) || !inRange(tri[2])) {
            shape.exactHull = false;
            if (record) record->usable = false;
            continue;
        }
        faces[t] = hullFace(v, tri, scale);
        addAxis(shape.faceAxes, faces[t].normal, true, static_cast<std::int32_t>(t));
        if (!faces[t].wellDefined) shape.exactHull = false;
    }

    std::vector<AxisCone> cones;
    cones.reserve(hullEdges->size() + 1);
    for (std::size_t e = 0; e < hullEdges->size(); ++e) {
        const HullEdge& edge = (*hullEdges)[e];
        if (!inRange(edge.a) || !inRange(edge.b)) {
            shape.exactHull = false;
            if (record) record->usable = false;
            continue;
        }
        const std::array<const HullFace*, 2> f = edgeFaces(edge, faces);
        if (flatEdge(f[0], f[1])) {
            if (record) record->flatEdges[e] = 1;
            continue;
        }
        const Vec3 direction = v[static_cast<std::size_t>(edge.b)] - v[static_cast<std::size_t>(edge.a)];
        const std::size_t k = addAxis(shape.edgeAxes, direction, false, static_cast<std::int32_t>(e));
        if (k != kNoAxis)
            cones.push_back({k, hullEdgeCone(f, direction, shape.edgeAxes[k]), static_cast<std::int32_t>(e)});
        if (wantEdges) shape.edges.push_back({edge.a, edge.b});
    }

    if (!(depth < thickness)) {
        storeCones(shape, cones, record ? &record->coneEdges : nullptr);
        if (record) record->coneStart = shape.edgeConeStart;
        return;
    }
    const Extrusion extrusion = extrude(shape, frame, depth, thickness, placement);
    const std::size_t hullEdgeAxes = shape.edgeAxes.size();
    for (std::size_t i = 0; i < hullEdgeAxes; ++i)
        addAxis(shape.faceAxes, cross(shape.edgeAxes[i], extrusion.unit), true,
                -1 - static_cast<std::int32_t>(i));
    const std::size_t k = addAxis(shape.edgeAxes, extrusion.unit, false, -1);
    if (k != kNoAxis) cones.push_back({k, EdgeCone{}, -1});
    storeCones(shape, cones, record ? &record->coneEdges : nullptr);
    if (record) {
        record->extruded = true;
        record->coneStart = shape.edgeConeStart;
    }
    if (wantEdges) {
        const auto mm = static_cast<std::int32_t>(m);
        const std::size_t hullEdgeCount = shape.edges.size();
        for (std::size_t i = 0; i < hullEdgeCount; ++i)
            shape.edges.push_back({mm + shape.edges[i][0], mm + shape.edges[i][1]});
        for (std::int32_t i = 0; i < mm; ++i) shape.edges.push_back({i, mm + i});
    }
}

// What the bounds tests and contact planes read: centroids, bounds, radius, coordinate arrays and
// the rounding scale. Only the vertices enter.
void computePlacedExtras(Shape& shape, const Placement& placement) {
    const std::vector<Point>& v = shape.vertices;
    const double count = static_cast<double>(v.size());
    if (placement.offsetCount > 0)
        shape.localCenter =
            placement.placed.scaleOrigin + placement.offsetSum / static_cast<double>(placement.offsetCount);

    Vec3 sum;
    Vec3 lo = v[0].asVector(), hi = lo;
    for (const Point& p : v) {
        sum += p.asVector();
        for (std::size_t k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    shape.worldCentroid = Point(sum / count);
    shape.boundsMin = lo;
    shape.boundsMax = hi;
    for (const Point& p : v)
        shape.radiusSquared = std::max(shape.radiusSquared, (p - shape.worldCentroid).lengthSquared());

    if (shape.soaReady) {
        for (auto& coordinates : shape.coordinateArrays) coordinates.reserve(v.size());
        for (const Point& p : v) {
            shape.coordinateArrays[0].push_back(p.x);
            shape.coordinateArrays[1].push_back(p.y);
            shape.coordinateArrays[2].push_back(p.z);
        }
    }

    const double diagonal = (hi - lo).length();
    double largestBound = 0.0;
    for (std::size_t k = 0; k < 3; ++k)
        largestBound = std::max({largestBound, std::fabs(lo[k]), std::fabs(hi[k])});
    shape.epsilon = std::max(largestBound * kCoordinateUlps, diagonal * kSizeRelative);
}

// What the pair tests read besides: face intervals, widths and tolerances, and the edge arcs.
// Needs the axes and computePlacedExtras's bounds and arrays.
void computeAxisExtras(Shape& shape) {
    const std::vector<Point>& v = shape.vertices;
    shape.minWidth = (shape.boundsMax - shape.boundsMin).length();
    shape.faceIntervals.reserve(shape.faceAxes.size());
    for (const Vec3& axis : shape.faceAxes) {
        const Interval interval = projectInterval(shape, axis, v[0]);
        shape.faceIntervals.push_back(interval);
        shape.minWidth = std::min(shape.minWidth, interval.max - interval.min);
    }
    shape.contactTolerance = std::max(shape.minWidth * kContactRelative, shape.epsilon);
    // Only two exact hulls prune edge pairs on the Gauss map.
    if (shape.exactHull) shape.edgeArcs = edgeArcArrays(shape);
}

void computeExtras(Shape& shape, const Placement& placement) {
    computePlacedExtras(shape, placement);
    computeAxisExtras(shape);
}

}  // namespace

CollisionShapeInput collisionShapeInput(const BindIsland& island, const Matrix4& poseMatrix,
                                        const Vec3& poseNormal, const SolveSettings& settings) {
    CollisionShapeInput in;
    in.center = island.center;
    in.radius = island.radius;
    in.footprintCenter = island.footprintCenter;
    in.footprintAxis = island.footprintAxis;
    in.footprintNormal = island.footprintNormal;
    in.footprintHalfLength = island.footprintHalfLength;
    in.footprintRadius = island.footprintRadius;
    in.hull = {island.hull.data(), island.hull.size()};
    in.collisionHull = {island.collisionHull.data(), island.collisionHull.size()};
    in.collisionTriangles = {island.collisionTriangles.data(), island.collisionTriangles.size()};
    in.collisionMode = settings.collisionMode;
    in.collisionScale = settings.collisionScale;
    const HullSpan span = hullSpan(in, normalizedOr(in.footprintNormal, kUnitY, kSolverEpsilon));
    in.thickness =
        std::max(span.hi - span.lo, settings.collisionThickness > 0.0 ? settings.collisionThickness : 0.0);
    in.placement = placeIsland(island, poseMatrix, poseNormal, placementSettings(settings));
    return in;
}

namespace {

Shape buildShape(const CollisionShapeInput& in, const std::vector<HullEdge>* hullEdges, bool wantEdges,
                 bool computeExtrasToo, HullTemplate* record) {
    Shape shape;
    shape.soaReady = in.collisionMode != CollisionMode::Capsule;

    Placement placement;
    placement.placed = in.placement;

    const Layout layout = layoutOf(in);
    const FootprintFrame& frame = layout.frame;
    const double depth = layout.depth, thickness = layout.thickness;

    if (in.collisionMode == CollisionMode::ConvexHull && !in.collisionTriangles.empty())
        buildHull(shape, in, frame, depth, thickness, placement, hullEdges, wantEdges, record);
    else
        buildPrism(shape, in, frame, layout.span.lo, layout.span.hi, thickness, placement, wantEdges);

    if (computeExtrasToo && !shape.vertices.empty()) computeExtras(shape, placement);
    return shape;
}

bool rigid(const Matrix4& m) {
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = r; c < 3; ++c) {
            const double d = m(r, 0) * m(c, 0) + m(r, 1) * m(c, 1) + m(r, 2) * m(c, 2);
            if (!(std::fabs(d - (r == c ? 1.0 : 0.0)) <= kRigidMatrix)) return false;
        }
    }
    return true;
}

// addUniqueAxis's normalisation of a direction whose axis the template says is new.
bool appendAxis(std::vector<Vec3>& axes, const Vec3& v) {
    const double l = v.length();
    if (!(l > 0.0) || !std::isfinite(l)) return false;
    const Vec3 u = v / l;
    if (!isFinite(u)) return false;
    axes.push_back(u);
    return true;
}

}  // namespace

Shape buildCollisionShape(const CollisionShapeInput& in, const std::vector<HullEdge>* hullEdges,
                          bool wantEdges, bool computeExtrasToo) {
    return buildShape(in, hullEdges, wantEdges, computeExtrasToo, nullptr);
}

Shape buildCollisionShape(const CollisionShapeInput& in, const std::vector<HullEdge>& hullEdges,
                          HullTemplate& record) {
    record = HullTemplate{};
    const bool hull = in.collisionMode == CollisionMode::ConvexHull && !in.collisionTriangles.empty();
    Shape shape = buildShape(in, &hullEdges, false, true, hull ? &record : nullptr);
    if (shape.vertices.empty()) record.usable = false;
    return shape;
}

bool placeMovedHull(const CollisionShapeInput& in, const HullTemplate& tp, Shape& shape) {
    const IslandPlacement& placed = in.placement;
    if (!tp.usable || in.collisionMode != CollisionMode::ConvexHull || in.collisionTriangles.empty() ||
        !(placed.scale == Vec3{1.0, 1.0, 1.0}) || !rigid(placed.matrix))
        return false;
    shape = Shape{};
    shape.soaReady = true;
    Placement placement;
    placement.placed = placed;
    const Layout layout = layoutOf(in);
    const FootprintFrame& frame = layout.frame;
    const double depth = layout.depth, thickness = layout.thickness;
    if (tp.extruded != (depth < thickness)) return false;
    // The builder's vertices: placed, then extruded when it extruded them.
    placeHullVertices(shape, in, placement, tp.extruded);
    if (tp.extruded) extrude(shape, frame, depth, thickness, placement);
    computePlacedExtras(shape, placement);
    return true;
}

bool completeMovedHull(const CollisionShapeInput& in, const std::vector<HullEdge>& hullEdges,
                       const HullTemplate& tp, Shape& shape) {
    if (tp.flatEdges.size() != hullEdges.size()) return false;
    Placement placement;
    placement.placed = in.placement;
    const Layout layout = layoutOf(in);
    const FootprintFrame& frame = layout.frame;
    const double depth = layout.depth, thickness = layout.thickness;

    // The builder's steps in its order, each decision it would search for taken from the template.
    // Faces, edge axes and cones come from the vertices before the extrusion: placed again (the
    // same bits), since (v - h) + h need not give v back.
    Shape unextruded;
    if (tp.extruded) placeHullVertices(unextruded, in, placement, false);
    const std::vector<Point>& v = tp.extruded ? unextruded.vertices : shape.vertices;
    const HullScale scale = hullScale(v);
    shape.exactHull = true;  // unit scale; the template's indices are all in range
    const std::size_t triangleCount = in.collisionTriangles.size();
    // Appended rather than sized: every face is written anyway, and sizing would clear them first.
    std::vector<HullFace> faces;
    faces.reserve(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        faces.push_back(hullFace(v, in.collisionTriangles[t], scale));
        if (!faces[t].wellDefined) shape.exactHull = false;
    }
    shape.faceAxes.reserve(tp.faceSources.size());
    for (const std::int32_t source : tp.faceSources)
        if (source >= 0 && !appendAxis(shape.faceAxes, faces[static_cast<std::size_t>(source)].normal))
            return false;
    for (std::size_t e = 0; e < hullEdges.size(); ++e) {
        const std::array<const HullFace*, 2> f = edgeFaces(hullEdges[e], faces);
        if (flatEdge(f[0], f[1]) != (tp.flatEdges[e] != 0)) return false;
    }
    const auto direction = [&](std::int32_t e) {
        const HullEdge& edge = hullEdges[static_cast<std::size_t>(e)];
        return v[static_cast<std::size_t>(edge.b)] - v[static_cast<std::size_t>(edge.a)];
    };
    shape.edgeAxes.reserve(tp.edgeSources.size());
    for (const std::int32_t source : tp.edgeSources)
        if (source >= 0 && !appendAxis(shape.edgeAxes, direction(source))) return false;
    // Each cone with the axis of its slot, computed from the unextruded vertices as the builder does.
    shape.edgeConeStart = tp.coneStart;
    shape.edgeCones.resize(tp.coneEdges.size());
    for (std::size_t k = 0; k + 1 < tp.coneStart.size(); ++k) {
        for (std::uint32_t slot = tp.coneStart[k]; slot < tp.coneStart[k + 1]; ++slot) {
            const std::int32_t e = tp.coneEdges[slot];
            if (e < 0) continue;
            shape.edgeCones[slot] = hullEdgeCone(edgeFaces(hullEdges[static_cast<std::size_t>(e)], faces),
                                                 direction(e), shape.edgeAxes[k]);
        }
    }
    if (tp.extruded) {
        const Extrusion extrusion = extrusionOf(frame, depth, thickness, placement);
        for (const std::int32_t source : tp.faceSources)
            if (source < 0 &&
                !appendAxis(shape.faceAxes,
                            cross(shape.edgeAxes[static_cast<std::size_t>(-1 - source)], extrusion.unit)))
                return false;
        for (const std::int32_t source : tp.edgeSources)
            if (source < 0 && !appendAxis(shape.edgeAxes, extrusion.unit)) return false;
    }
    computeAxisExtras(shape);
    return true;
}

bool moveHullShape(const CollisionShapeInput& in, const std::vector<HullEdge>& hullEdges,
                   const HullTemplate& tp, Shape& shape) {
    return placeMovedHull(in, tp, shape) && completeMovedHull(in, hullEdges, tp, shape);
}

Shape buildCollisionShape(const BindIsland& island, const Matrix4& poseMatrix, const Vec3& poseNormal,
                          const SolveSettings& settings, const std::vector<HullEdge>* hullEdges,
                          bool wantEdges, bool computeExtrasToo) {
    return buildCollisionShape(collisionShapeInput(island, poseMatrix, poseNormal, settings), hullEdges,
                               wantEdges, computeExtrasToo);
}

std::vector<HullEdge> buildHullEdges(const BindIsland& island) {
    return buildHullEdges(ArrayView<std::array<std::int32_t, 3>>{island.collisionTriangles.data(),
                                                                 island.collisionTriangles.size()});
}

std::vector<HullEdge> buildHullEdges(ArrayView<std::array<std::int32_t, 3>> triangles) {
    // Every triangle side keyed by its undirected edge (a, b), a <= b, ordered by key with equal
    // keys in triangle order. Hulls have few vertices and vertex indices from 0: the sides are
    // placed in buckets by a (a counting sort, which keeps triangle order), and each small bucket
    // is sorted by b by insertion, which keeps it too. Indices out of that range (garbage the shape
    // builder then skips) take a general stable sort instead, with the same order.
    struct Side {
        std::int32_t a, b, triangle;
    };
    std::vector<Side> sides;
    sides.reserve(3 * triangles.size());
    std::int32_t lowest = 0, highest = -1;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t i = triangles[t][k], j = triangles[t][(k + 1) % 3];
            sides.push_back({std::min(i, j), std::max(i, j), static_cast<std::int32_t>(t)});
            lowest = std::min(lowest, sides.back().a);
            highest = std::max(highest, sides.back().b);
        }
    }
    const auto before = [](const Side& x, const Side& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
    if (lowest < 0 || static_cast<std::size_t>(highest) > 4 * sides.size() + 64) {
        std::stable_sort(sides.begin(), sides.end(), before);
    } else {
        std::vector<std::uint32_t> start(static_cast<std::size_t>(highest) + 2, 0);
        for (const Side& side : sides) ++start[static_cast<std::size_t>(side.a) + 1];
        for (std::size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
        std::vector<Side> sorted(sides.size());
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (const Side& side : sides) sorted[next[static_cast<std::size_t>(side.a)]++] = side;
        for (std::size_t v = 0; v + 1 < start.size(); ++v) {
            for (std::uint32_t i = start[v] + 1; i < start[v + 1]; ++i) {
                const Side moving = sorted[i];
                std::uint32_t j = i;
                for (; j > start[v] && moving.b < sorted[j - 1].b; --j) sorted[j] = sorted[j - 1];
                sorted[j] = moving;
            }
        }
        sides = std::move(sorted);
    }
    std::vector<HullEdge> edges;
    edges.reserve(sides.size() / 2 + 1);
    for (const Side& side : sides) {
        if (edges.empty() || edges.back().a != side.a || edges.back().b != side.b)
            edges.push_back({side.a, side.b, 0, {{-1, -1}}});
        HullEdge& edge = edges.back();
        if (edge.triangleCount < 2)
            edge.triangles[static_cast<std::size_t>(edge.triangleCount)] = side.triangle;
        ++edge.triangleCount;
    }
    return edges;
}

std::size_t addUniqueAxis(std::vector<Vec3>& axes, const Vec3& v) {
    const double l = v.length();
    if (!(l > 0.0) || !std::isfinite(l)) return kNoAxis;
    const Vec3 u = v / l;
    if (!isFinite(u)) return kNoAxis;
    for (std::size_t i = 0; i < axes.size(); ++i)
        if (std::fabs(dot(axes[i], u)) > kParallelDot) return i;
    axes.push_back(u);
    return axes.size() - 1;
}

std::vector<double> edgeArcArrays(const Shape& shape) {
    const std::size_t n = shape.edgeAxes.size();
    std::vector<double> arrays(9 * n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3& e = shape.edgeAxes[k];
        Vec3 w1, w2;
        const ConeRange cones = conesOf(shape, k);
        if (cones.size() == 1 && cones[0].valid) {
            w1 = cross(cones[0].u1, e);
            w2 = cross(cones[0].u2, e);
        }
        const double values[9] = {e.x, e.y, e.z, w1.x, w1.y, w1.z, w2.x, w2.y, w2.z};
        for (std::size_t block = 0; block < 9; ++block) arrays[block * n + k] = values[block];
    }
    return arrays;
}

Interval projectInterval(const Shape& shape, const Vec3& axis, const Point& origin) {
    constexpr double kHuge = std::numeric_limits<double>::max();
    const std::size_t n = shape.vertices.size();
    const auto& soa = shape.coordinateArrays;
    const bool arrays = shape.soaReady && soa[0].size() == n && soa[1].size() == n && soa[2].size() == n;
    if (!arrays) {
        Interval r{kHuge, -kHuge};
        for (const Point& p : shape.vertices) {
            const double d = dot(p - origin, axis);
            r.min = d < r.min ? d : r.min;
            r.max = d > r.max ? d : r.max;
        }
        return r;
    }
    // Two independent lanes for min and max (even and odd vertices); each projection is evaluated
    // exactly as dot() does, and min/max are exact, so the result has the same bits as the loop
    // above. With SSE2 the two lanes are the two halves of a register (minpd and maxpd are the
    // comparisons below).
    const double* xs = soa[0].data();
    const double* ys = soa[1].data();
    const double* zs = soa[2].data();
    const double ox = origin.x, oy = origin.y, oz = origin.z, ax = axis.x, ay = axis.y, az = axis.z;
    double lo0 = kHuge, lo1 = kHuge, hi0 = -kHuge, hi1 = -kHuge;
    std::size_t i = 0;
#if VORLAN_SSE2
    {
        const __m128d vox = _mm_set1_pd(ox), voy = _mm_set1_pd(oy), voz = _mm_set1_pd(oz);
        const __m128d vax = _mm_set1_pd(ax), vay = _mm_set1_pd(ay), vaz = _mm_set1_pd(az);
        __m128d lo = _mm_set1_pd(kHuge), hi = _mm_set1_pd(-kHuge);
        for (; i + 1 < n; i += 2) {
            const __m128d d = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(xs + i), vox), vax),
                                                    _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(ys + i), voy), vay)),
                                         _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(zs + i), voz), vaz));
            lo = _mm_min_pd(d, lo);
            hi = _mm_max_pd(d, hi);
        }
        double lanes[2];
        _mm_storeu_pd(lanes, lo);
        lo0 = lanes[0];
        lo1 = lanes[1];
        _mm_storeu_pd(lanes, hi);
        hi0 = lanes[0];
        hi1 = lanes[1];
    }
#else
    for (; i + 1 < n; i += 2) {
        const double d0 = (xs[i] - ox) * ax + (ys[i] - oy) * ay + (zs[i] - oz) * az;
        const double d1 = (xs[i + 1] - ox) * ax + (ys[i + 1] - oy) * ay + (zs[i + 1] - oz) * az;
        lo0 = d0 < lo0 ? d0 : lo0;
        lo1 = d1 < lo1 ? d1 : lo1;
        hi0 = d0 > hi0 ? d0 : hi0;
        hi1 = d1 > hi1 ? d1 : hi1;
    }
#endif
    if (i < n) {
        const double d0 = (xs[i] - ox) * ax + (ys[i] - oy) * ay + (zs[i] - oz) * az;
        lo0 = d0 < lo0 ? d0 : lo0;
        hi0 = d0 > hi0 ? d0 : hi0;
    }
    return {lo1 < lo0 ? lo1 : lo0, hi1 > hi0 ? hi1 : hi0};
}

}  // namespace vorlan
