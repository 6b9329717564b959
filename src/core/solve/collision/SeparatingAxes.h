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
#include <cstdint>
#include <limits>
#include <vector>

#include "core/base/Tolerances.h"
#include "core/solve/collision/CollisionShape.h"
#include "core/solve/collision/PairGeometry.h"

namespace vorlan {

// A visitor's answer for one axis entry.
enum class AxisVisit { Continue, Stop };

// Bits of the Gauss-map test of an edge axis with a direction x: x lies on one of the axis's edge
// arcs (kArcPositive), -x does (kArcNegative). kArcAny when the shape is not an exact hull, the
// axis has no cones, or one of its cones is invalid: every direction is accepted.
constexpr int kArcPositive = 1;
constexpr int kArcNegative = 2;
constexpr int kArcAny = kArcPositive | kArcNegative;

inline int edgeArcTest(const Shape& shape, std::size_t axis, const Vec3& x) {
    if (!shape.exactHull) return kArcAny;
    const ConeRange cones = conesOf(shape, axis);
    if (cones.empty()) return kArcAny;
    int bits = 0;
    for (const EdgeCone& cone : cones) {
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

// The Gauss-map prefilter of one row of edge pairs: A's edge axis k against B's edge axes
// first .. nB-1, from both shapes' Shape::edgeArcs layout. For x = eA × eB, p and q (A's arc
// vectors dotted with eB) put x on A's arc when both are >= -slack and -x when both are
// <= slack; B's arc vectors dotted with eA give the same for B with the signs turned (its vectors
// are formed with its own axis on the right). So x can be on A's arc with -x on B's, or the other
// way round, only when all four values are >= -slack or all are <= slack: the pairs kept.
struct EdgeArcRow {
    double ex, ey, ez;     // A's edge axis
    double a1x, a1y, a1z;  // its arc vectors
    double a2x, a2y, a2z;
};
EdgeArcRow edgeArcRow(const double* arcs, std::size_t n, std::size_t k);
// Sets bit j (of words j / 64, bit j % 64) for every kept pair j >= first and clears the rest of
// the (nB + 63) / 64 words. Two pairs at a time with SSE2 where the target has it; the plain form
// is the same test one pair at a time and gives the same bits.
void edgeArcPrefilterRow(const EdgeArcRow& row, const double* arcsB, std::size_t nB, std::size_t first,
                         std::uint64_t* bits);
void edgeArcPrefilterRowPlain(const EdgeArcRow& row, const double* arcsB, std::size_t nB, std::size_t first,
                              std::uint64_t* bits);

// Index of the lowest set bit of a non-zero word.
inline unsigned lowestBit(std::uint64_t word) {
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctzll(word));
#else
    unsigned i = 0;
    while (!(word & 1)) {
        word >>= 1;
        ++i;
    }
    return i;
#endif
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
    const bool prefilter = a.exactHull && b.exactHull && startA < edgesA && edgesB > 0;
    std::vector<double> ownArcsA, ownArcsB;
    const double* arcsA = nullptr;
    const double* arcsB = nullptr;
    const std::size_t words = (edgesB + 63) / 64;
    std::vector<std::uint64_t> kept(prefilter ? words : 0);
    if (prefilter) {
        if (a.edgeArcs.size() != 9 * edgesA) ownArcsA = edgeArcArrays(a);
        if (b.edgeArcs.size() != 9 * edgesB) ownArcsB = edgeArcArrays(b);
        arcsA = ownArcsA.empty() ? a.edgeArcs.data() : ownArcsA.data();
        arcsB = ownArcsB.empty() ? b.edgeArcs.data() : ownArcsB.data();
    }
    // The resume point is where storing stopped: after the last pair enumerated while storing,
    // which is after the last candidate stored, or the end of its row once the row is done, or
    // at the candidate the budget could not take.
    for (std::size_t k = startA; k < edgesA; ++k) {
        const std::size_t first = k == startA ? startB : 0;
        if (first >= edgesB) continue;
        if (prefilter) edgeArcPrefilterRow(edgeArcRow(arcsA, edgesA, k), arcsB, edgesB, first, kept.data());
        // Without the prefilter every pair of the row goes to the exact test.
        std::size_t j = first;
        std::size_t word = first / 64;
        std::uint64_t pending = prefilter ? kept[word] : 0;
        for (;;) {
            if (prefilter) {
                while (pending == 0 && ++word < words) pending = kept[word];
                if (pending == 0) break;
                j = word * 64 + lowestBit(pending);
                pending &= pending - 1;
            } else if (j >= edgesB) {
                break;
            }
            const std::size_t pair = j++;
            Vec3 x = cross(a.edgeAxes[k], b.edgeAxes[pair]);
            if (!(x.lengthSquared() > kParallelEdgesCross2) ||
                !crossedArcs(edgeArcTest(a, k, x), edgeArcTest(b, pair, x)))
                continue;
            x = x / x.length();
            if (!geometry.edgeIncomplete) {
                if (budget == 0) {
                    geometry.edgeIncomplete = true;
                    geometry.nextEdgeA = k;
                    geometry.nextEdgeB = pair;
                } else if (pair + 1 < edgesB) {
                    geometry.nextEdgeA = k;
                    geometry.nextEdgeB = pair + 1;
                } else {
                    geometry.nextEdgeA = k + 1;
                    geometry.nextEdgeB = 0;
                }
            }
            const ProjectionEntry entry =
                makeEntry(x, projectInterval(a, x, origin), projectInterval(b, x, origin));
            if (!geometry.edgeIncomplete) {
                appendEdgeEntry(geometry, entry, faceCapacity);
                --budget;
            }
            if (visit(entry) == AxisVisit::Stop) return false;
        }
        if (!geometry.edgeIncomplete) {
            geometry.nextEdgeA = k + 1;
            geometry.nextEdgeB = 0;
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
