#include "core/SeparatingAxes.h"

namespace vorlan {

namespace {

// The comparison forms of the vector min and max instructions.
inline double lesser(double x, double y) { return x < y ? x : y; }
inline double greater(double x, double y) { return x > y ? x : y; }

}  // namespace

void edgeArcPrefilterRow(const double* arcsA, std::size_t nA, std::size_t k, const double* arcsB,
                         std::size_t nB, std::size_t first, double* scores) {
    const double ex = arcsA[k], ey = arcsA[nA + k], ez = arcsA[2 * nA + k];
    const double a1x = arcsA[3 * nA + k], a1y = arcsA[4 * nA + k], a1z = arcsA[5 * nA + k];
    const double a2x = arcsA[6 * nA + k], a2y = arcsA[7 * nA + k], a2z = arcsA[8 * nA + k];
    const double* bx = arcsB;
    const double* by = arcsB + nB;
    const double* bz = arcsB + 2 * nB;
    const double* b1x = arcsB + 3 * nB;
    const double* b1y = arcsB + 4 * nB;
    const double* b1z = arcsB + 5 * nB;
    const double* b2x = arcsB + 6 * nB;
    const double* b2y = arcsB + 7 * nB;
    const double* b2z = arcsB + 8 * nB;
    constexpr double s = kArcPrefilterSlack;
    for (std::size_t j = first; j < nB; ++j) {
        // Each product in the order dot() uses; B's values are the negated B-side tests.
        const double pA = bx[j] * a1x + by[j] * a1y + bz[j] * a1z;
        const double qA = bx[j] * a2x + by[j] * a2y + bz[j] * a2z;
        const double pB = ex * b1x[j] + ey * b1y[j] + ez * b1z[j];
        const double qB = ex * b2x[j] + ey * b2y[j] + ez * b2z[j];
        const double lo = lesser(lesser(pA, qA), lesser(pB, qB));
        const double hi = greater(greater(pA, qA), greater(pB, qB));
        // lo + s and s - hi are rounded but keep their exact sign: lo >= -s or hi <= s.
        scores[j] = greater(lo + s, s - hi);
    }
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
