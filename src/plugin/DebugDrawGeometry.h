// The geometry of the debug locator's drawing on plain points: arrows, centre discs and shape
// outlines as segment lists, and the line widths made from the locator's lineWidth. Free of the
// host, so the draw override only hands the lists over.
//
// The list builders append through `lines.push_back(point)`: a LineList, or any writer with that
// member (the draw override writes each island straight into its slots of the host's arrays).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/base/Math.h"
#include "core/base/Tolerances.h"
#include "core/bind/Islands.h"
#include "core/solve/collision/CollisionShape.h"

namespace vorlan {

// Points read two at a time: each pair is one segment.
using LineList = std::vector<Point>;

// The points an arrow adds: three segments.
constexpr std::size_t kArrowPoints = 6;

// Appends an arrow from `base` along `vector` as three segments: the shaft and two head strokes
// back from the tip, in the plane of `vector` and `reference` (any plane through the vector when
// the two are parallel). The head is headScale · min(0.25 · length, 0.5) long (a negative scale
// counts as 0) and 0.45 of that wide on each side. Nothing for a vector of length 1e-10 or less.
template <class Lines>
void addArrow(Lines& lines, const Point& base, const Vec3& vector, const Vec3& reference, double headScale) {
    const double length = vector.length();
    if (!(length > kDirectionEpsilon)) return;
    const Vec3 d = vector / length;
    const Vec3 across = cross(reference, d);
    const Vec3 side = across.length() > kDirectionEpsilon ? across.normalized() : perpendicularTo(d);
    const Point tip = base + vector;
    const double headLength = (headScale > 0.0 ? headScale : 0.0) * std::min(0.25 * length, 0.5);
    const double halfWidth = 0.45 * headLength;
    for (const Point& p : {base, tip, tip, tip - d * headLength + side * halfWidth, tip,
                           tip - d * headLength - side * halfWidth})
        lines.push_back(p);
}

// Triangles read three at a time, and a ring as a line list.
template <class Points = LineList>
struct DiscBatch {
    Points triangles;
    Points ring;
};

// The number of directions around a disc, and the points one disc adds to each list.
constexpr int kDiscSegments = 32;
constexpr std::size_t kDiscTrianglePoints = 3 * kDiscSegments;
constexpr std::size_t kDiscRingPoints = 2 * kDiscSegments;

// (cos, sin) of the disc directions, computed once per process.
using DiscDirections = std::array<std::array<double, 2>, kDiscSegments>;
const DiscDirections& discDirections();

// Appends a disc around `centre` in the plane of the unit axes u and v: 32 filled triangles out to
// innerRadius, and a ring of 32 segments at outerRadius.
template <class Points>
void addDisc(DiscBatch<Points>& batch, const Point& centre, const Vec3& u, const Vec3& v, double innerRadius,
             double outerRadius) {
    const DiscDirections& directions = discDirections();
    for (std::size_t k = 0; k < directions.size(); ++k) {
        const auto& a = directions[k];
        const auto& b = directions[(k + 1) % directions.size()];
        const Vec3 ca = u * a[0] + v * a[1], cb = u * b[0] + v * b[1];
        batch.triangles.push_back(centre);
        batch.triangles.push_back(centre + ca * innerRadius);
        batch.triangles.push_back(centre + cb * innerRadius);
        batch.ring.push_back(centre + ca * outerRadius);
        batch.ring.push_back(centre + cb * outerRadius);
    }
}

// Appends the outline of a collision shape moved by `offset`. A hull shows its edges (an edge
// naming a vertex that is not there is skipped); a radius or capsule prism, whose vertices are a
// bottom ring followed by its top copy, shows both rings and the rungs between them (nothing
// when a ring has fewer than three points).
template <class Lines>
void addShapeOutline(const Shape& shape, bool hull, const Vec3& offset, Lines& lines) {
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

// The four line widths of the drawing for the locator's lineWidth w (taken as at least 0.5).
struct LineWidths {
    float thin = 0.0f;   // edges and contacts: max(0.55 w, 0.5)
    float axis = 0.0f;   // axis arrows and disc rings: max(0.75 w, 0.5)
    float shape = 0.0f;  // shape outlines: max(w, 0.75)
    float bold = 0.0f;   // unresolved contacts, corrections and lift: max(1.15 w, 1)
};
LineWidths lineWidths(float lineWidth);

// A list's alpha: its factor times the opacity, within [0, 1].
float listAlpha(float factor, float opacity);

// The centre disc radius in x-ray, in pixels: 14 per unit of centerSize, at most 14; 0 when it
// would be 0.5 pixels or less (no disc is drawn then).
double xrayDiscRadius(double centerSize);

}  // namespace vorlan
