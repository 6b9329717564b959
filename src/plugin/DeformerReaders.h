// Readers of a vorlan deformer's state through its plugs, for the debug locator's drawing and the
// contact report: they see the deformer from outside, as any other node does, instead of through
// a data block inside its evaluation. Plugs are found by attribute name (networked plugs). A plug
// that cannot be found or read leaves its value at the default, and no reader shows a message: a
// failure is a false result, and the caller then draws nothing or reports its one error.
//
// The readers share the deformer's own rules instead of repeating them: the settings come with
// the defaults and clamps of the core's settings table, painted lists are averaged per island by
// the same islandMeans, and islands are placed by the core's placement.
#pragma once

#include <cstdint>
#include <vector>

#include <maya/MFnDependencyNode.h>
#include <maya/MObject.h>
#include <maya/MString.h>

#include "core/base/Math.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"

namespace vorlan {

// The node type name the readers accept as a deformer.
constexpr const char* kDeformerTypeName = "vorlan";

// A parsed bind kept with the exact text it was parsed from.
struct BindCache {
    MString text;
    BindData bind;
    bool valid = false;
    std::uint64_t version = 0;  // changes whenever the text does: equal versions, same record
};

// The deformer connected into the locator's vorlanNode plug: true only when the first source of
// that plug is a node of type "vorlan".
bool findLinkedDeformer(const MObject& locator, MObject& deformer);

// Parses the bindData text into `bind`. True only when the text is not empty, parses, and holds
// at least one island (the parser's message is dropped).
bool readBindData(const MObject& deformer, BindData& bind);

// The same through a cache: a text equal to the cached one returns the cached validity without
// parsing; another text replaces the cache (text, record and validity). A bindData plug that
// cannot be found or read gives false and leaves the cache as it was.
bool readBindDataCached(const MObject& deformer, BindCache& cache);

// The driver mesh's world points. False unless the driver mesh is there, the deformer drives
// exactly one mesh, and both meshes match the bind's topology signatures.
bool readDriverPoints(const MObject& deformer, const BindData& bind, std::vector<Point>& points);

// The solver's settings from the deformer's attributes. An attribute that cannot be read keeps
// the solver record's default; values read are clamped as the deformer clamps them (the
// rotation stability excepted: the fit clamps it itself).
SolveSettings readSolveSettings(const MObject& deformer);

// One value per island from the painted per-vertex list `listName` (e.g. "spacingWeightList") of
// the deformer's one driven mesh: the island's mean of its vertices' values, each clamped to
// [0, 1]. Islands without painted vertices, and every island when the deformer drives other than
// one mesh or the list has no element for its mesh, hold `defaultValue`.
std::vector<double> readIslandWeights(const MObject& deformer, const BindData& bind, const char* listName,
                                      double defaultValue);

// The world points of the first driven mesh (in output connection order) whose points read and
// are not empty. False when there is none.
bool readResultPoints(const MObject& deformer, std::vector<Point>& points);

// The mean point of every island's vertices in `points` (vertex i belongs to island scaleIds[i],
// for i below the points, scaleIds and vertexCount alike); an island without vertices sits at the
// origin. `centers` always gets one point per island, and `found`, when given, one flag per island
// telling whether it had vertices. True when at least one island has a centre.
bool islandCentersFromPoints(const BindData& bind, const std::vector<Point>& points,
                             std::vector<Point>& centers, std::vector<char>* found = nullptr);

// Where the island's rest center lands when the deformer's island scale is applied, before its
// pose: the core placement's pivot (scaled per bind-space axis about the sample centroid), or the
// rest center itself when the scale is (1, 1, 1) within 1e-10 on every axis.
Point scaledRestCenter(const BindIsland& island, const SolveSettings& settings);

// Whether the deformer's island scale differs from (1, 1, 1) by more than 1e-10 on some axis.
bool islandsScaled(const SolveSettings& settings);

}  // namespace vorlan
