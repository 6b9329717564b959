// The geometry of the debug locator's drawing on plain points: arrows, centre discs and shape
// outlines as segment lists, and the line widths made from the locator's lineWidth. Free of the
// host, so the draw override only hands the lists over.
#pragma once

#include <vector>

#include "core/base/Math.h"
#include "core/solve/collision/CollisionShape.h"

namespace vorlan {

// Points read two at a time: each pair is one segment.
using LineList = std::vector<Point>;

// Appends an arrow from `base` along `vector` as three segments: the shaft and two head strokes
// back from the tip, in the plane of `vector` and `reference` (any plane through the vector when
// the two are parallel). The head is headScale · min(0.25 · length, 0.5) long (a negative scale
// counts as 0) and 0.45 of that wide on each side. Nothing for a vector of length 1e-10 or less.
void addArrow(LineList& lines, const Point& base, const Vec3& vector, const Vec3& reference,
              double headScale);

// Triangles read three at a time, and a ring as a line list.
struct DiscBatch {
    std::vector<Point> triangles;
    LineList ring;
};

// The number of directions around a disc.
constexpr int kDiscSegments = 32;

// Appends a disc around `centre` in the plane of the unit axes u and v: 32 filled triangles out to
// innerRadius, and a ring of 32 segments at outerRadius. The directions are computed once per
// process.
void addDisc(DiscBatch& batch, const Point& centre, const Vec3& u, const Vec3& v, double innerRadius,
             double outerRadius);

// Appends the outline of a collision shape moved by `offset`. A hull shows its edges (an edge
// naming a vertex that is not there is skipped); a radius or capsule prism, whose vertices are a
// bottom ring followed by its top copy, shows both rings and the rungs between them (nothing
// when a ring has fewer than three points).
void addShapeOutline(const Shape& shape, bool hull, const Vec3& offset, LineList& lines);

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
