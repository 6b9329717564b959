// The separating-axis traversal of a pair of shapes, its visitors, and the penetration query.
//
// Every test of a pair walks the same candidate axes in the same order: the stored face entries,
// then the face axes not yet stored (A's face axes, then B's), then the stored edge-pair entries,
// then the edge pairs not yet enumerated (A's edge axes outer, B's inner). Edge pairs are pruned
// twice: a cross product shorter than 1e-12 has no direction, and for exact hulls a pair whose
// cross product x does not lie on both edges' Gauss-map arcs (x on A's arc and -x on B's, or the
// other way round) is not a face of the Minkowski difference and cannot be the minimum.
//
// Each computed entry is stored while the caller's budget counter allows (one count per entry);
// from the moment it reaches zero the rest of that section is computed and visited but not
// stored, and the geometry remembers that (faceIncomplete / edgeIncomplete) until the caller
// clears the flag. The resume points advance before the visitor sees an entry, so an entry is
// never stored twice even when the visitor stops the walk. The budget therefore decides only how
// cheap later tests are, never what a test answers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/CollisionShape.h"
#include "core/PairGeometry.h"

namespace vorlan {

// A visitor's answer for one axis entry.
enum class AxisVisit { Continue, Stop };

// Bits of the Gauss-map test of an edge axis with a direction x: x lies on one of the axis's edge
// arcs (kArcPositive), -x does (kArcNegative). kArcAny when the shape is not an exact hull, the
// axis has no cones, or one of its cones is invalid: every direction is accepted.
constexpr int kArcPositive = 1;
constexpr int kArcNegative = 2;
constexpr int kArcAny = kArcPositive | kArcNegative;
// Slack of the arc test: directions this close to an arc's end still count as on it.
constexpr double kArcSlack = 1e-10;
// Edge pairs whose cross product is not longer than 1e-12 (squared 1e-24) are parallel.
constexpr double kParallelEdgesCross2 = 1e-24;

inline int edgeArcTest(const Shape& shape, std::size_t axis, const Vec3& x) {
    if (!shape.exactHull || axis >= shape.edgeCones.size() || shape.edgeCones[axis].empty()) return kArcAny;
    int bits = 0;
    for (const EdgeCone& cone : shape.edgeCones[axis]) {
        if (!cone.valid) return kArcAny;
        const double p = dot(x, cone.u1), q = dot(x, cone.u2);
        if (p >= -kArcSlack && q >= -kArcSlack) bits |= kArcPositive;
        if (p <= kArcSlack && q <= kArcSlack) bits |= kArcNegative;
        if (bits == kArcAny) return kArcAny;
    }
    return bits;
}

// A's interval on its own face axis k, from the shape when it was computed there.
inline Interval ownFaceInterval(const Shape& shape, std::size_t k) {
    if (shape.faceIntervals.size() == shape.faceAxes.size()) return shape.faceIntervals[k];
    return projectInterval(shape, shape.faceAxes[k], shape.vertices[0]);
}

// For x = eA × eB and a cone vector u, x·u = eB·(u × eA) = eA·(eB × u): with these vectors made
// once per edge axis, two dot products per side decide most edge pairs without branching. Axes
// without exactly one valid cone keep zero vectors, which accept every direction and leave the
// pair to the exact test.
struct ArcPlanes {
    Vec3 w1, w2;
};

// ownAxisFirst: the shape is A (its axis is the left factor of the cross product).
inline std::vector<ArcPlanes> arcPlanes(const Shape& shape, bool ownAxisFirst) {
    std::vector<ArcPlanes> planes(shape.edgeAxes.size());
    for (std::size_t k = 0; k < planes.size() && k < shape.edgeCones.size(); ++k) {
        const auto& cones = shape.edgeCones[k];
        if (cones.size() != 1 || !cones[0].valid) continue;
        const Vec3& e = shape.edgeAxes[k];
        planes[k].w1 = ownAxisFirst ? cross(cones[0].u1, e) : cross(e, cones[0].u1);
        planes[k].w2 = ownAxisFirst ? cross(cones[0].u2, e) : cross(e, cones[0].u2);
    }
    return planes;
}

// The prefilter's slack exceeds the exact test's by far more than the rounding difference of
// the two ways of forming x·u (a few units of 1e-16 on unit vectors), so it never rejects a pair
// the exact test accepts.
constexpr double kArcPrefilterSlack = kArcSlack + 1e-12;

// Arc bits from precomputed vectors and the other shape's edge direction (bitwise, no branches:
// the outcome is unpredictable).
inline int prefilterArcBits(const ArcPlanes& planes, const Vec3& other) {
    const double p = dot(other, planes.w1), q = dot(other, planes.w2);
    const int positive =
        static_cast<int>(p >= -kArcPrefilterSlack) & static_cast<int>(q >= -kArcPrefilterSlack);
    const int negative =
        static_cast<int>(p <= kArcPrefilterSlack) & static_cast<int>(q <= kArcPrefilterSlack);
    return positive | (negative << 1);
}

// x on A's arc and -x on B's, or the other way round.
inline bool crossedArcs(int arcA, int arcB) {
    return (((arcA & (arcB >> 1)) | ((arcA >> 1) & arcB)) & 1) != 0;
}

inline ProjectionEntry makeEntry(const Vec3& axis, const Interval& a, const Interval& b) {
    return {axis, a.max - b.min, b.max - a.min};
}

// Walks the candidate separating axes of shapes A and B (see above), calling
// visit(const ProjectionEntry&) -> AxisVisit on each, and stores what the budget counter allows
// into the geometry. budget is shared with the caller and only ever decremented here.
// Returns true when every axis was visited without a stop, false when the visitor stopped, or
// when either shape is empty or neither has a face axis (nothing to test).
template <class Visitor>
bool visitSeparatingAxes(const Shape& a, const Shape& b, PairGeometry& geometry, std::size_t& budget,
                         Visitor&& visit) {
    const std::size_t facesA = a.faceAxes.size();
    const std::size_t faces = facesA + b.faceAxes.size();
    const std::size_t stored = storedFaceEntries(geometry).size();
    const std::size_t faceCapacity = stored + std::min(budget, faces > stored ? faces - stored : 0);
    if (!geometry.reserved) {
        reserveFaceEntries(geometry, faceCapacity);
        geometry.reserved = true;
    }
    if (faces == 0 || a.vertices.empty() || b.vertices.empty()) return false;
    const Point& origin = a.vertices[0];

    for (const ProjectionEntry& entry : storedFaceEntries(geometry))
        if (visit(entry) == AxisVisit::Stop) return false;

    for (std::size_t k = geometry.nextFaceAxis; k < faces; ++k) {
        if (budget == 0) geometry.faceIncomplete = true;
        ProjectionEntry entry;
        if (k < facesA) {
            const Vec3& axis = a.faceAxes[k];
            entry = makeEntry(axis, ownFaceInterval(a, k), projectInterval(b, axis, origin));
        } else {
            const Vec3& axis = b.faceAxes[k - facesA];
            entry = makeEntry(axis, projectInterval(a, axis, origin), projectInterval(b, axis, origin));
        }
        if (!geometry.faceIncomplete) {
            appendFaceEntry(geometry, entry, faceCapacity);
            geometry.nextFaceAxis = k + 1;
            --budget;
        }
        if (visit(entry) == AxisVisit::Stop) return false;
    }

    for (const ProjectionEntry& entry : storedEdgeEntries(geometry))
        if (visit(entry) == AxisVisit::Stop) return false;
    if (geometry.complete && !geometry.edgeIncomplete) return true;

    const std::size_t edgesA = a.edgeAxes.size(), edgesB = b.edgeAxes.size();
    const std::size_t startA = geometry.nextEdgeA, startB = geometry.nextEdgeB;
    // Only two exact hulls can reject edge pairs on the Gauss map.
    const bool prefilter = a.exactHull && b.exactHull && startA < edgesA;
    const std::vector<ArcPlanes> planesA = prefilter ? arcPlanes(a, true) : std::vector<ArcPlanes>{};
    const std::vector<ArcPlanes> planesB = prefilter ? arcPlanes(b, false) : std::vector<ArcPlanes>{};
    for (std::size_t k = startA; k < edgesA; ++k) {
        for (std::size_t j = k == startA ? startB : 0; j < edgesB; ++j) {
            const bool rejected = prefilter && !crossedArcs(prefilterArcBits(planesA[k], b.edgeAxes[j]),
                                                            prefilterArcBits(planesB[j], a.edgeAxes[k]));
            Vec3 x;
            bool candidate = false;
            if (!rejected) {
                x = cross(a.edgeAxes[k], b.edgeAxes[j]);
                if (x.lengthSquared() > kParallelEdgesCross2)
                    candidate = crossedArcs(edgeArcTest(a, k, x), edgeArcTest(b, j, x));
            }
            if (candidate) {
                x = x / x.length();
                if (budget == 0) geometry.edgeIncomplete = true;
            }
            if (!geometry.edgeIncomplete) {
                if (j + 1 < edgesB) {
                    geometry.nextEdgeA = k;
                    geometry.nextEdgeB = j + 1;
                } else {
                    geometry.nextEdgeA = k + 1;
                    geometry.nextEdgeB = 0;
                }
            }
            if (!candidate) continue;
            const ProjectionEntry entry =
                makeEntry(x, projectInterval(a, x, origin), projectInterval(b, x, origin));
            if (!geometry.edgeIncomplete) {
                appendEdgeEntry(geometry, entry, faceCapacity);
                --budget;
            }
            if (visit(entry) == AxisVisit::Stop) return false;
        }
    }
    if (!geometry.edgeIncomplete) geometry.complete = true;
    return true;
}

// Records the smallest overlap over the visited axes and stops at the first axis whose overlap
// is at or below the threshold (the pair is separated there), caching that axis in the geometry
// when it caches separating axes. Used for penetration depths at any offsets.
struct PenetrationVisitor {
    PenetrationVisitor(PairGeometry& g, const Vec3& offsetBMinusA, double separationThreshold)
        : geometry(g), relativeOffset(offsetBMinusA), threshold(separationThreshold) {}

    AxisVisit operator()(const ProjectionEntry& entry) {
        const double x = dot(entry.axis, relativeOffset);
        const double overlap = std::min(entry.c - x, entry.g + x);
        best = std::min(best, overlap);
        if (!(overlap <= threshold)) return AxisVisit::Continue;
        if (geometry.cacheSeparatingAxis) {
            geometry.cachedAxis = entry.axis;
            geometry.cachedC = entry.c;
            geometry.cachedG = entry.g;
            geometry.hasCachedAxis = true;
            geometry.warmStarted = false;
            geometry.cachedIntervalsStale = false;
        }
        return AxisVisit::Stop;
    }

    PairGeometry& geometry;
    Vec3 relativeOffset;
    double threshold;
    double best = std::numeric_limits<double>::max();
};

// Visits everything and keeps nothing: a walk with it only fills the geometry's storage.
struct PrecomputeVisitor {
    AxisVisit operator()(const ProjectionEntry&) const { return AxisVisit::Continue; }
};

// Penetration depth of shapes A and B moved by their offsets: the smallest overlap over all
// candidate axes, or 0 when they do not overlap by more than max(A.epsilon, B.epsilon) on some
// axis (or either shape is empty, or their bounds are apart). The cached separating axis is tried
// first: a pair still separated on it is answered without projecting anything.
double pairPenetration(const Shape& a, const Vec3& offsetA, const Shape& b, const Vec3& offsetB,
                       PairGeometry& geometry, std::size_t& budget);

}  // namespace vorlan
