// What the viewport's two pictures (the SVG export and the playblast's PNG) share about how
// things look: which DAG paths are seen, how recorded line styles dash, how circles are
// sampled, and how surfaces are shaded.
#pragma once

#include <vector>

#include <maya/MPoint.h>
#include <maya/MVector.h>
#include <vorlanhost/Viewport.h>

#include "scene/Node.h"

namespace vorlanhost {

// Segments a drawn circle (or a sphere's outline) is sampled with.
constexpr int kCircleSegments = 32;
// Surfaces are lit by a headlight: a face turned to the camera shows the surface colour, one
// seen edge-on this share of it, so silhouettes stay apart from the background.
constexpr double kSurfaceAmbient = 0.25;

// Hidden when any node on the path is invisible, or the last one is an intermediate object.
bool pathVisible(const std::vector<Node*>& path);

// The dash pattern of a state as alternating drawn and skipped lengths in pixels, drawn first;
// empty for a solid line. A stipple (factor, 16-bit pattern) is read least significant bit
// first; the named styles scale with the line width, so a wide dotted line still reads dotted.
std::vector<double> dashLengths(const DrawState& state);

// kCircleSegments points on the circle of `radius` around `center` in the plane of `normal`.
std::vector<MPoint> circlePoints(const MPoint& center, const MVector& normal, double radius);

// The order a call's points are used in: its index list, or every point in turn.
std::vector<unsigned int> drawOrder(const DrawCall& call);

}  // namespace vorlanhost
