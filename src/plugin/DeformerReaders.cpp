/*
 * Reads a deformer from outside through its plugs: the linked node, its bind record, the driver
 * and result points, the settings and the painted weights. The bind record comes first in use,
 * since the driver points, island weights and island centres are checked against or sized by it.
 * Two of the readers also need the deformer's single driven geometry, whose logical index selects
 * the matching element of its input and weight arrays. The cache passed in by the caller is the
 * only state kept between calls.
 */
#include "plugin/DeformerReaders.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMesh.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include "core/base/Tolerances.h"
#include "core/deform/DeformerSettingsTable.h"
#include "core/deform/IslandMeans.h"
#include "core/record/BindText.h"
#include "core/solve/Solver.h"
#include "plugin/HostConvert.h"
#include "plugin/HostTopology.h"

namespace vorlan {

namespace {

// A missing attribute shows up in `status`, which callers test before using the plug.
MPlug plugNamed(const MObject& node, const char* name, MStatus& status) {
    MFnDependencyNode fn(node, &status);
    if (!status) return MPlug();
    return fn.findPlug(MString(name), true, &status);
}

// Whether the text parses into a record with islands; the parser's message is not shown.
bool parseUsable(const MString& text, BindData& bind) {
    // Cleared before the length test, so empty text cannot leave an earlier record in place.
    bind.reset();
    if (text.length() == 0) return false;
    std::string error;
    return parseBindText(std::string_view(text.asChar(), text.length()), bind, error) &&
           !bind.islands.empty();
}

// The deformer's one driven geometry (its logical index); false when it drives none or several.
bool singleOutputIndex(const MObject& deformer, unsigned int& index) {
    MStatus status;
    MFnGeometryFilter filter(deformer, &status);
    if (!status) return false;
    const unsigned int outputs = filter.numOutputConnections(&status);
    if (!status || outputs != 1) return false;
    // Logical indices can have gaps: a deformer whose one remaining output sits at index 2 gives 2
    // here, and its input and weights are then looked up at 2 as well.
    index = filter.indexForOutputConnection(0, &status);
    return static_cast<bool>(status);
}

// toPoints written over `out`, which keeps its memory for the next read.
void assignPoints(const MPointArray& points, std::vector<Point>& out) {
    out.resize(points.length());
    for (unsigned int i = 0; i < points.length(); ++i) {
        const MPoint& p = points[i];
        out[i] = Point{p.x, p.y, p.z, p.w};
    }
}

// The debug readers clamp what the deformer clamps, except the fit's own stability.
bool clampedByReaders(const DeformerSetting& row) {
    return row.clampedOnRead && row.solve.real != &SolveSettings::rotationStability;
}

}  // namespace

bool findLinkedDeformer(const MObject& locator, MObject& deformer) {
    MStatus status;
    const MPlug link = plugNamed(locator, "vorlanNode", status);
    if (!status) return false;
    MPlugArray sources;
    // The flags ask for plugs feeding the link, not for plugs it feeds.
    if (!link.connectedTo(sources, true, false, &status) || !status || sources.length() == 0) return false;
    const MObject source = sources[0].node(&status);
    if (!status || source.isNull()) return false;
    MFnDependencyNode sourceNode(source, &status);
    if (!status || sourceNode.typeName() != kDeformerTypeName) return false;
    // Written only after the type test, so a false result leaves the caller's object untouched.
    deformer = source;
    return true;
}

bool readBindData(const MObject& deformer, BindData& bind) {
    MStatus status;
    const MPlug plug = plugNamed(deformer, "bindData", status);
    if (!status) return false;
    const MString text = plug.asString(&status);
    if (!status) return false;
    return parseUsable(text, bind);
}

// Avoids a parse on every call by comparing the whole text with the last one seen. A new cache
// holds empty text and valid = false, so an empty plug gives false at once with the version still
// 0.
bool readBindDataCached(const MObject& deformer, BindCache& cache) {
    MStatus status;
    const MPlug plug = plugNamed(deformer, "bindData", status);
    if (!status) return false;
    const MString text = plug.asString(&status);
    if (!status) return false;
    if (text != cache.text) {
        cache.text = text;
        cache.valid = parseUsable(text, cache.bind);
        // Counts unusable texts too. A text that fails to parse is remembered like a good one, so
        // it is not parsed again until it changes.
        ++cache.version;
    }
    return cache.valid;
}

// Checks come before the copy: driver present, one driven geometry, matching topology. `points` is
// written only at the end, so a false result leaves the caller's earlier points in it, and the
// return value has to be tested.
bool readDriverPoints(const MObject& deformer, const BindData& bind, std::vector<Point>& points) {
    MStatus status;
    const MPlug driverPlug = plugNamed(deformer, "driverMesh", status);
    if (!status) return false;
    MDataHandle handle = driverPlug.asMDataHandle(&status);
    if (!status) return false;
    // The handle is the plug's to release, on every path from here.
    struct Release {
        const MPlug& plug;
        MDataHandle& handle;
        ~Release() { plug.destructHandle(handle); }
    } release{driverPlug, handle};

    // Declared after the release guard and so destroyed before it: the mesh object is gone by the
    // time the handle is released.
    const MObject driver = handle.asMeshTransformed();
    if (driver.isNull()) return false;
    unsigned int index = 0;
    if (!singleOutputIndex(deformer, index)) return false;
    const MPlug inputs = plugNamed(deformer, "input", status);
    if (!status) return false;
    const MPlug element = inputs.elementByLogicalIndex(index, &status);
    if (!status) return false;
    // Child 0 of an input element is the geometry entering the deformer, before deformation.
    const MPlug geometry = element.child(0, &status);
    if (!status) return false;
    const MObject target = geometry.asMObject(&status);
    if (!status || target.isNull()) return false;

    std::string mismatch;
    if (!checkBindTopology(bind, target, driver, mismatch)) return false;
    // The world-transformed driver's object space is world space.
    MFnMesh driverFn(driver, &status);
    if (!status) return false;
    MPointArray driverPoints;
    if (!driverFn.getPoints(driverPoints, MSpace::kObject)) return false;
    assignPoints(driverPoints, points);
    return true;
}

// Walks the same table the attributes are made from, finding each by its long name. A row that
// fails is skipped by itself, and the remaining rows are still read.
SolveSettings readSolveSettings(const MObject& deformer) {
    SolveSettings settings;
    for (const DeformerSetting& row : kDeformerSettings) {
        MStatus status;
        const MPlug plug = plugNamed(deformer, row.longName, status);
        if (!status) continue;
        double value = 0.0;
        switch (row.type) {
            case SettingType::Double:
                value = plug.asDouble(&status);
                break;
            case SettingType::Int:
                value = static_cast<double>(plug.asInt(&status));
                break;
            case SettingType::Enum:
                value = static_cast<double>(plug.asShort(&status));
                break;
        }
        // Tested before the value is stored, so a failed read cannot replace the default with 0.
        if (!status) continue;
        setSettingValue(row, clampedByReaders(row) ? clampSetting(row, value) : value, settings);
    }
    return settings;
}

std::vector<double> readIslandWeights(const MObject& deformer, const BindData& bind, const char* listName,
                                      double defaultValue) {
    const std::size_t islandCount = bind.islands.size();
    // Without vertices, ids or islands there is nothing to average, but the result still has one
    // entry per island.
    if (bind.vertexCount < 1 || bind.scaleIds.empty() || islandCount == 0)
        return std::vector<double>(islandCount, defaultValue);
    // Painted lists are sparse, so vertices without an entry count with the default. With default
    // 1 and an island of four vertices, two of them painted 0.5, the mean is (0.5 + 0.5 + 1 + 1) /
    // 4 = 0.75.
    std::vector<double> perVertex(static_cast<std::size_t>(bind.vertexCount), defaultValue);
    unsigned int index = 0;
    MStatus status;
    const MPlug lists = plugNamed(deformer, listName, status);
    // If the list or the single output is not found, the untouched defaults go on to islandMeans.
    if (status && singleOutputIndex(deformer, index)) {
        // The element of the driven mesh, found among the elements that exist (reading a missing
        // logical index would make one).
        const unsigned int elements = lists.numElements(&status);
        for (unsigned int e = 0; status && e < elements; ++e) {
            const MPlug element = lists.elementByPhysicalIndex(e, &status);
            if (!status || element.logicalIndex() != index) continue;
            const MPlug values = element.child(0, &status);
            if (!status) break;
            const unsigned int count = values.numElements(&status);
            // The physical index walks the stored entries and the logical index is the vertex:
            // entries for vertices 3 and 7 are read at p = 0 and p = 1.
            for (unsigned int p = 0; status && p < count; ++p) {
                const MPlug value = values.elementByPhysicalIndex(p, &status);
                if (!status) break;
                const unsigned int vertex = value.logicalIndex();
                // Entries past the bind's vertex count have no island and would write outside
                // perVertex.
                if (vertex >= perVertex.size()) continue;
                // A status of its own, so one unreadable value leaves its vertex at the default
                // without ending the loop.
                MStatus read;
                const float v = value.asFloat(&read);
                // islandMeans clamps every value to [0, 1].
                if (read) perVertex[vertex] = static_cast<double>(v);
            }
            // Logical indices are unique, so no later element can match.
            break;
        }
    }
    return islandMeans(bind.scaleIds, islandCount, perVertex, defaultValue);
}

bool readResultPoints(const MObject& deformer, std::vector<Point>& points) {
    MStatus status;
    MFnGeometryFilter filter(deformer, &status);
    if (!status) return false;
    const unsigned int outputs = filter.numOutputConnections(&status);
    if (!status) return false;
    for (unsigned int i = 0; i < outputs; ++i) {
        const unsigned int index = filter.indexForOutputConnection(i, &status);
        // An output that fails at some step is passed over, and the next one is tried.
        if (!status) continue;
        MDagPath path;
        if (!filter.getPathAtIndex(index, path)) continue;
        MFnMesh mesh(path, &status);
        if (!status) continue;
        MPointArray world;
        if (!mesh.getPoints(world, MSpace::kWorld) || world.length() == 0) continue;
        assignPoints(world, points);
        return true;
    }
    return false;
}

// Sums the points per island, then divides by the counts. Both outputs are sized before the first
// return, so callers can index them by island even when the result is false.
bool islandCentersFromPoints(const BindData& bind, const std::vector<Point>& points,
                             std::vector<Point>& centers, std::vector<char>* found) {
    const std::size_t islandCount = bind.islands.size();
    centers.assign(islandCount, Point{});
    if (found != nullptr) found->assign(islandCount, 0);
    if (islandCount == 0 || bind.vertexCount < 1 || bind.scaleIds.empty() || points.empty()) return false;
    // The shortest of the three bounds the loop: 10 points, 8 ids and a vertex count of 12 give 8.
    const std::size_t n =
        std::min({points.size(), bind.scaleIds.size(), static_cast<std::size_t>(bind.vertexCount)});
    std::vector<Vec3> sum(islandCount);
    std::vector<std::size_t> count(islandCount, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t k = bind.scaleIds[i];
        // Vertices whose id names no island are left out of the means.
        if (k < 0 || static_cast<std::size_t>(k) >= islandCount) continue;
        sum[static_cast<std::size_t>(k)] += points[i].asVector();
        ++count[static_cast<std::size_t>(k)];
    }
    bool any = false;
    for (std::size_t k = 0; k < islandCount; ++k) {
        // The centre stays at the origin, and only `found` tells this from an island whose mean
        // really lies there.
        if (count[k] == 0) continue;
        centers[k] = Point(sum[k] / static_cast<double>(count[k]));
        if (found != nullptr) (*found)[k] = 1;
        any = true;
    }
    return any;
}

// Strictly greater than the tolerance on one axis is enough: (1, 1, 1.001) counts as scaled.
bool islandsScaled(const SolveSettings& settings) {
    return std::abs(settings.scaleX - 1.0) > kSettingOn || std::abs(settings.scaleY - 1.0) > kSettingOn ||
           std::abs(settings.scaleZ - 1.0) > kSettingOn;
}

Point scaledRestCenter(const BindIsland& island, const SolveSettings& settings) {
    if (!islandsScaled(settings)) return island.center;
    // Identity matrix and zero vector leave the scale as the only thing that can move the centre.
    return placeIsland(island, Matrix4::identity(), Vec3{}, placementSettings(settings)).pivot;
}

}  // namespace vorlan
