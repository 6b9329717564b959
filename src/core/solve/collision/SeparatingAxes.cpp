#include "core/solve/collision/SeparatingAxes.h"

#include <algorithm>

#include "core/base/Simd.h"

namespace vorlan {

namespace {

// The comparison forms of the vector min and max instructions.
inline double lesser(double x, double y) {
    return x < y ? x : y;
}
inline double greater(double x, double y) {
    return x > y ? x : y;
}

// One pair of the row: the four arc values in dot()'s order of products (B's are the negated
// B-side tests), then lo >= -s or hi <= s. lo + s and s - hi are rounded but keep the sign of the
// exact sum, so the score is >= 0 exactly when one of the two holds.
inline bool keepPair(const EdgeArcRow& r, double bx, double by, double bz, double b1x, double b1y, double b1z,
                     double b2x, double b2y, double b2z) {
    const double pA = bx * r.a1x + by * r.a1y + bz * r.a1z;
    const double qA = bx * r.a2x + by * r.a2y + bz * r.a2z;
    const double pB = r.ex * b1x + r.ey * b1y + r.ez * b1z;
    const double qB = r.ex * b2x + r.ey * b2y + r.ez * b2z;
    const double lo = lesser(lesser(pA, qA), lesser(pB, qB));
    const double hi = greater(greater(pA, qA), greater(pB, qB));
    return greater(lo + kArcPrefilterSlack, kArcPrefilterSlack - hi) >= 0.0;
}

}  // namespace

EdgeArcRow edgeArcRow(const double* arcs, std::size_t n, std::size_t k) {
    return {arcs[k],         arcs[n + k],     arcs[2 * n + k], arcs[3 * n + k], arcs[4 * n + k],
            arcs[5 * n + k], arcs[6 * n + k], arcs[7 * n + k], arcs[8 * n + k]};
}

void edgeArcPrefilterRowPlain(const EdgeArcRow& row, const double* arcsB, std::size_t nB, std::size_t first,
                              std::uint64_t* bits) {
    std::fill(bits, bits + (nB + 63) / 64, std::uint64_t{0});
    const double* b = arcsB;
    for (std::size_t j = first; j < nB; ++j) {
        if (keepPair(row, b[j], b[nB + j], b[2 * nB + j], b[3 * nB + j], b[4 * nB + j], b[5 * nB + j],
                     b[6 * nB + j], b[7 * nB + j], b[8 * nB + j]))
            bits[j / 64] |= std::uint64_t{1} << (j % 64);
    }
}

void edgeArcPrefilterRow(const EdgeArcRow& row, const double* arcsB, std::size_t nB, std::size_t first,
                         std::uint64_t* bits) {
#if VORLAN_SSE2
    const double* b = arcsB;
    const __m128d a1x = _mm_set1_pd(row.a1x), a1y = _mm_set1_pd(row.a1y), a1z = _mm_set1_pd(row.a1z);
    const __m128d a2x = _mm_set1_pd(row.a2x), a2y = _mm_set1_pd(row.a2y), a2z = _mm_set1_pd(row.a2z);
    const __m128d ex = _mm_set1_pd(row.ex), ey = _mm_set1_pd(row.ey), ez = _mm_set1_pd(row.ez);
    const __m128d slack = _mm_set1_pd(kArcPrefilterSlack), zero = _mm_setzero_pd();
    const std::size_t words = (nB + 63) / 64;
    std::fill(bits, bits + first / 64, std::uint64_t{0});
    for (std::size_t w = first / 64; w < words; ++w) {
        // Pairs of lanes start at even j, so a pair never straddles a word; a pair before
        // first is computed and masked off.
        const std::size_t base = 64 * w;
        const std::size_t end = std::min(nB, base + 64);
        std::size_t j = std::max(first & ~std::size_t{1}, base);
        std::uint64_t word = 0;
        for (; j + 1 < end; j += 2) {
            // keepPair's operations, two pairs at a time (minpd and maxpd are lesser and greater).
            const __m128d bx = _mm_loadu_pd(b + j), by = _mm_loadu_pd(b + nB + j),
                          bz = _mm_loadu_pd(b + 2 * nB + j);
            const __m128d pA =
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(bx, a1x), _mm_mul_pd(by, a1y)), _mm_mul_pd(bz, a1z));
            const __m128d qA =
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(bx, a2x), _mm_mul_pd(by, a2y)), _mm_mul_pd(bz, a2z));
            const __m128d pB = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ex, _mm_loadu_pd(b + 3 * nB + j)),
                                                     _mm_mul_pd(ey, _mm_loadu_pd(b + 4 * nB + j))),
                                          _mm_mul_pd(ez, _mm_loadu_pd(b + 5 * nB + j)));
            const __m128d qB = _mm_add_pd(_mm_add_pd(_mm_mul_pd(ex, _mm_loadu_pd(b + 6 * nB + j)),
                                                     _mm_mul_pd(ey, _mm_loadu_pd(b + 7 * nB + j))),
                                          _mm_mul_pd(ez, _mm_loadu_pd(b + 8 * nB + j)));
            const __m128d lo = _mm_min_pd(_mm_min_pd(pA, qA), _mm_min_pd(pB, qB));
            const __m128d hi = _mm_max_pd(_mm_max_pd(pA, qA), _mm_max_pd(pB, qB));
            const __m128d score = _mm_max_pd(_mm_add_pd(lo, slack), _mm_sub_pd(slack, hi));
            word |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmpge_pd(score, zero))) << (j - base);
        }
        if (j < end && keepPair(row, b[j], b[nB + j], b[2 * nB + j], b[3 * nB + j], b[4 * nB + j],
                                b[5 * nB + j], b[6 * nB + j], b[7 * nB + j], b[8 * nB + j]))
            word |= std::uint64_t{1} << (j - base);
        if (first > base) word &= ~std::uint64_t{0} << (first - base);
        bits[w] = word;
    }
#else
    edgeArcPrefilterRowPlain(row, arcsB, nB, first, bits);
#endif
}

double pairPenetration(const Shape& a, const Vec3& offsetA, const Shape& b, const Vec3& offsetB,
                       PairGeometry& geometry, std::size_t& budget) {
    if (a.vertices.empty() || b.vertices.empty() || !boundsOverlap(a, offsetA, b, offsetB)) return 0.0;
    const double threshold = std::max(a.epsilon, b.epsilon);
    const Vec3 relative = offsetB - offsetA;

    if (geometry.hasCachedAxis) {
        if (geometry.cachedIntervalsStale) {
            const Point& origin = a.vertices[0];
            const ProjectionEntry entry =
                makeEntry(geometry.cachedAxis, projectInterval(a, geometry.cachedAxis, origin),
                          projectInterval(b, geometry.cachedAxis, origin));
            geometry.cachedC = entry.c;
            geometry.cachedG = entry.g;
            geometry.cachedIntervalsStale = false;
        }
        const double x = dot(geometry.cachedAxis, relative);
        const double overlap = std::min(x + geometry.cachedG, geometry.cachedC - x);
        // An axis carried over from other shapes only answers when the pair is clearly apart on
        // it; the pair's own axis answers at the usual threshold.
        if (geometry.warmStarted ? overlap < -threshold : overlap <= threshold) return 0.0;
    }

    PenetrationVisitor visitor(geometry, relative, threshold);
    return visitSeparatingAxes(a, b, geometry, budget, visitor) ? visitor.best : 0.0;
}

}  // namespace vorlan
