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

// The cones of a hull, collected in hull-edge order with the axis each belongs to.
struct AxisCone {
    std::size_t axis;
    EdgeCone cone;
};

// Groups the collected cones by axis (a stable counting sort, so each axis keeps hull-edge
// order) into the shape's flat lists.
void storeCones(Shape& shape, const std::vector<AxisCone>& collected) {
    if (collected.empty()) return;
    const std::size_t axes = shape.edgeAxes.size();
    shape.edgeConeStart.assign(axes + 1, 0);
    for (const AxisCone& c : collected) ++shape.edgeConeStart[c.axis + 1];
    for (std::size_t k = 0; k < axes; ++k) shape.edgeConeStart[k + 1] += shape.edgeConeStart[k];
    shape.edgeCones.resize(collected.size());
    std::vector<std::uint32_t> next(shape.edgeConeStart.begin(), shape.edgeConeStart.end() - 1);
    for (const AxisCone& c : collected) shape.edgeCones[next[c.axis]++] = c.cone;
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

void buildHull(Shape& shape, const CollisionShapeInput& in, const FootprintFrame& frame, double depth,
               double thickness, Placement& placement, const std::vector<HullEdge>* hullEdges,
               bool wantEdges) {
    const Point& fc = in.footprintCenter;
    shape.vertices.reserve(2 * in.collisionHull.size());
    for (const Point& p : in.collisionHull)
        shape.vertices.push_back(placement.place(fc + (p - fc) * in.collisionScale));
    const std::vector<Point>& v = shape.vertices;
    const std::size_t m = v.size();

    Vec3 centroidSum;
    double largestCoordinate = 0.0;
    for (const Point& p : v) {
        centroidSum += p.asVector();
        largestCoordinate = std::max({largestCoordinate, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    const Point g0 = m > 0 ? Point(centroidSum / static_cast<double>(m)) : Point{};
    double largestDistance = 0.0;
    for (const Point& p : v) largestDistance = std::max(largestDistance, p.distanceTo(g0));
    const double planeTolerance =
        std::max(kFacePlaneUlps * largestCoordinate, kFacePlaneRelative * largestDistance);
    const Vec3& scale = placement.placed.scale;
    shape.exactHull = std::fabs(scale.x) > kDegenerateScale && std::fabs(scale.y) > kDegenerateScale &&
                      std::fabs(scale.z) > kDegenerateScale;

    std::vector<HullEdge> ownEdges;
    if (!hullEdges) {
        ownEdges = buildHullEdges(in.collisionTriangles);
        hullEdges = &ownEdges;
    }

    const auto inRange = [m](std::int64_t i) { return i >= 0 && static_cast<std::size_t>(i) < m; };
    // Outward normal per triangle, zero where the triangle or its side of the centroid is not
    // well defined (its plane passes within planeTolerance of the centroid).
    struct Face {
        Vec3 outward;
        bool wellDefined = false;
    };
    const std::size_t triangleCount = in.collisionTriangles.size();
    std::vector<Face> faces(triangleCount);
    // Most hulls have few distinct directions; reserving spares the first reallocations.
    constexpr std::size_t kAxesReserved = 16;
    shape.faceAxes.reserve(std::min(triangleCount, kAxesReserved));
    shape.edgeAxes.reserve(std::min(hullEdges->size() + 1, kAxesReserved));
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const auto& tri = in.collisionTriangles[t];
        if (!inRange(tri[0]) || !inRange(tri[1]) || !inRange(tri[2])) {
            shape.exactHull = false;
            continue;
        }
        const Point& p0 = v[static_cast<std::size_t>(tri[0])];
        const Vec3 n = normalizedOrZero(cross(normalizedOrZero(v[static_cast<std::size_t>(tri[1])] - p0),
                                              normalizedOrZero(v[static_cast<std::size_t>(tri[2])] - p0)));
        addUniqueAxis(shape.faceAxes, n);
        const double s = dot(n, p0 - g0);
        faces[t].wellDefined = std::fabs(s) > planeTolerance && n.lengthSquared() > 0.0;
        if (!faces[t].wellDefined) shape.exactHull = false;
        faces[t].outward = s >= 0.0 ? n : -n;
    }

    std::vector<AxisCone> cones;
    cones.reserve(hullEdges->size() + 1);
    for (const HullEdge& edge : *hullEdges) {
        if (!inRange(edge.a) || !inRange(edge.b)) {
            shape.exactHull = false;
            continue;
        }
        const bool twoTriangles = edge.triangleCount == 2 && edge.triangles[0] >= 0 &&
                                  edge.triangles[1] >= 0 &&
                                  static_cast<std::size_t>(edge.triangles[0]) < triangleCount &&
                                  static_cast<std::size_t>(edge.triangles[1]) < triangleCount;
        const Face* first = twoTriangles ? &faces[static_cast<std::size_t>(edge.triangles[0])] : nullptr;
        const Face* second = twoTriangles ? &faces[static_cast<std::size_t>(edge.triangles[1])] : nullptr;
        const Vec3 nf = twoTriangles ? first->outward : Vec3{};
        const Vec3 ns = twoTriangles ? second->outward : Vec3{};
        // An edge inside a flat face adds no axis. Only two well-defined faces facing the same
        // way make an edge flat: faces facing opposite ways meet at the rim of a (nearly) flat
        // hull, whose edges are exactly the ones that separate such plates side by side, and
        // a degenerate face's side is unknown. Keeping an edge is always safe; it only costs
        // axes.
        if (twoTriangles && first->wellDefined && second->wellDefined && dot(nf, ns) > kParallelDot) continue;
        const Vec3 direction = v[static_cast<std::size_t>(edge.b)] - v[static_cast<std::size_t>(edge.a)];
        const std::size_t k = addUniqueAxis(shape.edgeAxes, direction);
        if (k != kNoAxis) {
            cones.push_back({k, twoTriangles
                                    ? edgeCone(nf, ns, normalizedOrZero(direction), shape.edgeAxes[k])
                                    : EdgeCone{}});
        }
        if (wantEdges) shape.edges.push_back({edge.a, edge.b});
    }

    if (!(depth < thickness)) {
        storeCones(shape, cones);
        return;
    }
    const Vec3 e3 = placement.scaled(frame.normal * (thickness - depth)) * placement.matrix();
    const Vec3 unit = normalizedOrZero(e3);
    const Vec3 half = e3 * 0.5;
    for (std::size_t i = 0; i < m; ++i) {
        const Point top = shape.vertices[i] + half;
        shape.vertices[i] = shape.vertices[i] - half;
        shape.vertices.push_back(top);
    }
    const std::size_t hullEdgeAxes = shape.edgeAxes.size();
    for (std::size_t i = 0; i < hullEdgeAxes; ++i)
        addUniqueAxis(shape.faceAxes, cross(shape.edgeAxes[i], unit));
    const std::size_t k = addUniqueAxis(shape.edgeAxes, unit);
    if (k != kNoAxis) cones.push_back({k, EdgeCone{}});
    storeCones(shape, cones);
    if (wantEdges) {
        const auto mm = static_cast<std::int32_t>(m);
        const std::size_t hullEdgeCount = shape.edges.size();
        for (std::size_t i = 0; i < hullEdgeCount; ++i)
            shape.edges.push_back({mm + shape.edges[i][0], mm + shape.edges[i][1]});
        for (std::int32_t i = 0; i < mm; ++i) shape.edges.push_back({i, mm + i});
    }
}

void computeExtras(Shape& shape, const Placement& placement) {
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
    shape.minWidth = diagonal;
    shape.faceIntervals.reserve(shape.faceAxes.size());
    for (const Vec3& axis : shape.faceAxes) {
        const Interval interval = projectInterval(shape, axis, v[0]);
        shape.faceIntervals.push_back(interval);
        shape.minWidth = std::min(shape.minWidth, interval.max - interval.min);
    }
    double largestBound = 0.0;
    for (std::size_t k = 0; k < 3; ++k)
        largestBound = std::max({largestBound, std::fabs(lo[k]), std::fabs(hi[k])});
    shape.epsilon = std::max(largestBound * kCoordinateUlps, diagonal * kSizeRelative);
    shape.contactTolerance = std::max(shape.minWidth * kContactRelative, shape.epsilon);
    // Only two exact hulls prune edge pairs on the Gauss map.
    if (shape.exactHull) shape.edgeArcs = edgeArcArrays(shape);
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

Shape buildCollisionShape(const CollisionShapeInput& in, const std::vector<HullEdge>* hullEdges,
                          bool wantEdges, bool computeExtrasToo) {
    Shape shape;
    shape.soaReady = in.collisionMode != CollisionMode::Capsule;

    Placement placement;
    placement.placed = in.placement;

    const FootprintFrame frame = footprintFrame(in);
    const HullSpan span = hullSpan(in, frame.normal);
    const double depth = span.hi - span.lo;
    const double thickness = std::max(depth, in.thickness);

    if (in.collisionMode == CollisionMode::ConvexHull && !in.collisionTriangles.empty())
        buildHull(shape, in, frame, depth, thickness, placement, hullEdges, wantEdges);
    else
        buildPrism(shape, in, frame, span.lo, span.hi, thickness, placement, wantEdges);

    if (computeExtrasToo && !shape.vertices.empty()) computeExtras(shape, placement);
    return shape;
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
    // Every triangle side keyed by its undirected edge; a stable sort keeps triangle order among
    // equal keys, so each edge's triangles come out ascending.
    struct Side {
        std::int32_t a, b, triangle;
    };
    std::vector<Side> sides;
    sides.reserve(3 * triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t i = triangles[t][k], j = triangles[t][(k + 1) % 3];
            sides.push_back({std::min(i, j), std::max(i, j), static_cast<std::int32_t>(t)});
        }
    }
    std::stable_sort(sides.begin(), sides.end(),
                     [](const Side& x, const Side& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
    std::vector<HullEdge> edges;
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
