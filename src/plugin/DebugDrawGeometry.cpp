#include "plugin/DebugDrawGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/base/Tolerances.h"
#include "core/bind/Islands.h"

namespace vorlan {

namespace {

constexpr double kXrayDiscPixels = 14.0;
// An x-ray disc this small (in pixels) would not show.
constexpr double kXrayDiscMin = 0.5;

using Directions = std::array<std::array<double, 2>, kDiscSegments>;

// (cos, sin) of the disc directions, made once for the life of the process (never changed after).
const Directions& discDirections() {
    static const Directions directions = [] {
        Directions d{};
        for (std::size_t k = 0; k < d.size(); ++k) {
            const double angle = 2.0 * M_PI * static_cast<double>(k) / static_cast<double>(kDiscSegments);
            d[k] = {std::cos(angle), std::sin(angle)};
        }
        return d;
    }();
    return directions;
}

}  // namespace

void addArrow(LineList& lines, const Point& base, const Vec3& vector, const Vec3& reference,
              double headScale) {
    const double length = vector.length();
    if (!(length > kDirectionEpsilon)) return;
    const Vec3 d = vector / length;
    const Vec3 across = cross(reference, d);
    const Vec3 side = across.length() > kDirectionEpsilon ? across.normalized() : perpendicularTo(d);
    const Point tip = base + vector;
    const double headLength = (headScale > 0.0 ? headScale : 0.0) * std::min(0.25 * length, 0.5);
    const double halfWidth = 0.45 * headLength;
    lines.insert(lines.end(), {base, tip, tip, tip - d * headLength + side * halfWidth, tip,
                               tip - d * headLength - side * halfWidth});
}

void addDisc(DiscBatch& batch, const Point& centre, const Vec3& u, const Vec3& v, double innerRadius,
             double outerRadius) {
    const Directions& directions = discDirections();
    for (std::size_t k = 0; k < directions.size(); ++k) {
        const auto& a = directions[k];
        const auto& b = directions[(k + 1) % directions.size()];
        const Vec3 ca = u * a[0] + v * a[1], cb = u * b[0] + v * b[1];
        batch.triangles.insert(batch.triangles.end(),
                               {centre, centre + ca * innerRadius, centre + cb * innerRadius});
        batch.ring.insert(batch.ring.end(), {centre + ca * outerRadius, centre + cb * outerRadius});
    }
}

void addShapeOutline(const Shape& shape, bool hull, const Vec3& offset, LineList& lines) {
    const std::vector<Point>& p = shape.vertices;
    if (hull) {
        const auto count = static_cast<std::int64_t>(p.size());
        for (const std::array<std::int32_t, 2>& e : shape.edges) {
            if (e[0] < 0 || e[1] < 0 || e[0] >= count || e[1] >= count) continue;
            lines.push_back(p[static_cast<std::size_t>(e[0])] + offset);
            lines.push_back(p[static_cast<std::size_t>(e[1])] + offset);
        }
        return;
    }
    const std::size_t m = p.size() / 2;
    if (m < 3) return;
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t j = 0; j < m; ++j) {
            lines.push_back(p[r * m + j] + offset);
            lines.push_back(p[r * m + (j + 1) % m] + offset);
        }
    for (std::size_t j = 0; j < m; ++j) {
        lines.push_back(p[j] + offset);
        lines.push_back(p[m + j] + offset);
    }
}

LineWidths lineWidths(float lineWidth) {
    const float w = std::max(lineWidth, 0.5f);
    return {std::max(0.55f * w, 0.5f), std::max(0.75f * w, 0.5f), std::max(w, 0.75f),
            std::max(1.15f * w, 1.0f)};
}

float listAlpha(float factor, float opacity) {
    return std::clamp(factor * opacity, 0.0f, 1.0f);
}

double xrayDiscRadius(double centerSize) {
    const double r = std::min(kXrayDiscPixels * centerSize, kXrayDiscPixels);
    return r > kXrayDiscMin ? r : 0.0;
}

}  // namespace vorlan
