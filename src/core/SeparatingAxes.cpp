#include "core/SeparatingAxes.h"

namespace vorlan {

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
