// Every tolerance of the core, one name each, with the reason for its value. Tolerances are fixed
// absolute (or, where named so, relative) doubles; a value is shared only where the reason is.
//
// Two families run through the whole system: 1e-10 for lengths and weight sums in the bind, the
// record, the fit and the deformer, and 1e-9 in the solver. "On" thresholds, which decide whether
// a setting takes effect at all, follow the same split: the deformer (and the contact report that
// mirrors it) decides at 1e-10, the solver at 1e-9.
#pragma once

namespace vorlan {

// ---- Shared

// A vector not longer than this carries no direction: axes, frame rows, stored and footprint
// directions, summed sample normals.
constexpr double kDirectionEpsilon = 1e-10;
// A stored direction read back counts as unit length within this: what normalising leaves (a
// few units in the last place), far below any geometric tolerance.
constexpr double kStoredUnitTolerance = 1e-14;
// Sample weights summing to this or less carry no position: the text reader refuses the island,
// the fit fails, and the deformer's scale origin falls back to the island's center (the
// solver's to kSolverEpsilon).
constexpr double kMinWeightSum = 1e-10;

// ---- On thresholds

// A deformer setting within this of its neutral value is off (scale 1, relaxation 0, collision
// scale and strength 0, normal offset 0): rounding noise in an attribute never starts a pass.
constexpr double kSettingOn = 1e-10;
// Rotation strengths at or above this (ten nines) keep the fitted rotation exactly: a strength
// typed as 1 in a host field may arrive a few ulps short of it.
constexpr double kFullRotationStrength = 0.9999999999;
// The solver's own test whether relaxation, collision scale or collision strength is on: its
// length tolerance, below which a pass could not move anything measurable.
constexpr double kSolverSettingOn = 1e-9;

// ---- base: quaternions and eigen solvers

// Quaternions closer than this (1 - |cos|) are interpolated linearly: sin(theta) underflows.
constexpr double kSlerpLinearThreshold = 1e-10;
// Off-diagonal magnitude treated as zero for the 4x4 problem (entries scaled to order 1).
constexpr double kJacobi4Tolerance = 1e-12;
// The 3x3 problem is trace-normalised, so its tolerance is relative.
constexpr double kJacobi3Tolerance = 1e-14;
// Guards the trace normalisation against a zero matrix.
constexpr double kTraceFloor = 1e-300;
// A squared eigenvector length at or below this means the rotations lost the column.
constexpr double kVectorLengthSquaredMin = 1e-10;
// Error bound of closedFormEigenvalues3 relative to the trace: the arc cosine loses half the
// digits when the two smaller eigenvalues coincide, about 3e-8 of the trace; this leaves margin.
constexpr double kClosedFormEigenvalueError = 1e-7;

// ---- record: the bind text and the hull test

// Barycentric coordinates are stored at full precision but were computed in floating point.
constexpr double kBarycentricTolerance = 1e-5;
// Segment parameters and degenerate segment lengths below this are treated as zero.
constexpr double kSegmentEpsilon = 1e-10;
// Hull tests run on points normalised to a unit box, so these three are scale-free. A triangle
// normal or a volume not longer than this has none.
constexpr double kHullAreaEpsilon = 1e-30;
// The hull centroid must lie this far behind every face.
constexpr double kHullOrientationEpsilon = 1e-10;
// A point more than this in front of a face breaks convexity.
constexpr double kHullConvexityEpsilon = 1e-9;

// ---- bind: islands, hulls, sampling, neighbours

// Vectors and extents at or below this length carry no direction or size (island footprints).
constexpr double kLengthEpsilon = 1e-10;
// Second moments at or below this are treated as equal / zero when choosing the principal axis.
constexpr double kMomentEpsilon = 1e-10;
// Squared extents on the unit box below this mean all hull points coincide or lie on one line.
constexpr double kLineEpsilon = 1e-20;
// Distance from the starting plane on the unit box below which all hull points are coplanar;
// also the distance beyond which a face "sees" a new point (points within it are on the face).
constexpr double kPlaneEpsilon = 1e-10;
// A new hull face whose unnormalised normal is shorter than this has no area.
constexpr double kFaceAreaEpsilon = 1e-30;
// A finished hull may leave a point this far outside a face (unit box); beyond it, it failed.
constexpr double kContainmentEpsilon = 1e-9;
// Edge and normal lengths at or below this make a sample triangle degenerate for the rest frame.
constexpr double kFrameEpsilon = 1e-10;
// Squared cross product of the scaled edges at or below the smallest normal double: no area.
constexpr double kAreaEpsilon = 2.2250738585072014e-308;
// Triangle boxes are grown by this fraction of the body's coordinate magnitude: a closest point
// computed in floating point can sit a few ulps outside its triangle's exact box, and pruning
// must never drop a triangle whose computed distance would tie or win.
constexpr double kBoxSlack = 1e-9;
// Relative margin on the pruning test itself, for the rounding of the squared distances.
constexpr double kPruneMargin = 1e-12;
// Islands whose centers are this close (squared) are the same place and never pair.
constexpr double kSameCenterSquared = 1e-10;

// ---- fit

// A triangle whose edge cross product is not longer than this has no normal.
constexpr double kTriangleCrossMin = 1e-30;
// Current spread at or below rest spread times this: the samples collapsed to a point.
constexpr double kCollapseRatio = 1e-24;
// A cross-covariance whose summed absolute entries are at or below this has no rotation.
constexpr double kCovarianceMin = 1e-30;
// A quaternion not longer than this is no rotation.
constexpr double kQuaternionMin = 1e-10;
// Vectors not longer than this have no direction in the stabilisation.
constexpr double kDirectionMin = 1e-30;
// Largest-eigenvalue floor of the shape ratios.
constexpr double kEigenvalueFloor = 1e-30;
// Rest ratio at or below this: the rest samples are collinear and the shape ratio is 0.
constexpr double kRestRatioMin = 1e-12;
// Relative margin on the full-confidence test when it is decided from bounds rather than the
// eigen solve.
constexpr double kConfidenceMargin = 1e-9;

// ---- solve

// The solver's length, weight and scale tolerance: below it a weight sum, a normal, a direction
// or an axis scale counts as zero (and takes its fallback).
constexpr double kSolverEpsilon = 1e-9;
// A relative motion (or direction) with a component this small along an axis does not count.
constexpr double kContactDirectionEpsilon = 1e-9;
// A scale component at or below this collapses its axis: the shape is no exact hull, and a
// reference direction needing that axis is dropped.
constexpr double kDegenerateScale = 1e-9;
// Two unit axes with |dot| above this are the same test (about 1.4e-6 rad apart).
constexpr double kParallelDot = 0.999999999999;
// Cone directions shorter than this before normalising come from nearly coplanar faces.
constexpr double kConeLength = 1e-8;
// Squared sine between an edge and its stored axis above which the edge's cone is not trusted.
constexpr double kConeAxisCross2 = 1e-20;
// A face whose plane passes within this many rounding units of the hull centroid is degenerate.
constexpr double kFacePlaneUlps = 32.0 * 2.220446049250313e-16;
// ... or within this fraction of the hull size.
constexpr double kFacePlaneRelative = 1e-12;
// Rounding scale of a coordinate: 2^-48, sixteen times the double precision unit.
constexpr double kCoordinateUlps = 1.0 / 281474976710656.0;
// Rounding scale relative to the shape size.
constexpr double kSizeRelative = 1e-12;
// Contact tolerance relative to the shape's thinnest width.
constexpr double kContactRelative = 1e-6;
// The reference tolerance grows with the pair's size: rounding of coordinates a diameter apart.
constexpr double kReferenceRelative = 1e-6;
// Slack of the arc test: directions this close to an arc's end still count as on it.
constexpr double kArcSlack = 1e-10;
// Edge pairs whose cross product is not longer than 1e-12 (squared 1e-24) are parallel.
constexpr double kParallelEdgesCross2 = 1e-24;
// The arc prefilter's slack exceeds the exact test's by far more than the rounding difference of
// the two ways of forming x·u (a few units of 1e-16 on unit vectors), so it never rejects a pair
// the exact test accepts.
constexpr double kArcPrefilterSlack = kArcSlack + 1e-12;
// Outline areas and moments at or below this are degenerate (slide axes).
constexpr double kOutlineMomentEpsilon = 1e-18;
// A long axis whose scaled length squared is this small relative to the island scale fades out.
constexpr double kLongAxisFade = 1e-8;

}  // namespace vorlan
