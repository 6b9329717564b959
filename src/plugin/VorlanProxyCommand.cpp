/*
 * Builds a reduced mesh from the islands of a bound vorlan node and drives it with a second vorlan
 * node that gets the same bind, settings, driver and weights. doIt parses the arguments and has
 * gatherSource collect the bind, the rest mesh and the driver plug, which build then uses to make
 * the mesh, the deformer and the transfers. The handles proxyTransform_ and proxyDeformer_ tell
 * undoIt what there is to delete, even after a build that stopped halfway. Once a build succeeds
 * the gathered data is dropped, and undo and redo work through deletion_ alone.
 */
#include "plugin/VorlanProxyCommand.h"

#include <algorithm>
#include <set>
#include <string>

#include <maya/MDGModifier.h>
#include <maya/MFloatArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnWeightGeometryFilter.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include "core/bind/ProxyWeights.h"
#include "core/deform/DeformerSettingsTable.h"
#include "core/deform/IslandMeans.h"
#include "core/record/BindText.h"
#include "core/record/Topology.h"
#include "plugin/CommandTargets.h"
#include "plugin/CommandText.h"
#include "plugin/HostConvert.h"
#include "plugin/HostMeshSnapshot.h"
#include "plugin/HostTopology.h"
#include "plugin/NodeNames.h"
#include "plugin/ProxyArguments.h"
#include "plugin/ProxyMesh.h"
#include "plugin/StatusCheck.h"
#include "plugin/VorlanDeformer.h"

namespace vorlan {

namespace {

// Shows the message and returns a failure, so a caller can report the reason and leave in one
// return statement.
MStatus refuse(const MString& message) {
    MGlobal::displayError(message);
    return MStatus::kFailure;
}

MString prefixed(const std::string& message) {
    return MString("vorlanCreateProxy: ") + toMString(message);
}

MString decimal(std::uint64_t value) {
    return toMString(std::to_string(value));
}

// The vertex count of a mesh shape or mesh data; false when it is no readable mesh.
bool vertexCountOf(const MObject& mesh, std::int32_t& count) {
    if (!mesh.hasFn(MFn::kMesh) && !mesh.hasFn(MFn::kMeshData)) return false;
    MStatus status;
    const MFnMesh fn(mesh, &status);
    if (!status) return false;
    // count is written before the status is known, so its value means something only when the
    // function returns true.
    count = fn.numVertices(&status);
    return static_cast<bool>(status);
}

bool isIntermediate(const MObject& node) {
    MStatus status;
    const MFnDagNode dag(node, &status);
    // The last status is read after the query has run, because && goes left to right. A node that
    // is no DAG node, or a failed query, therefore counts as not intermediate and findRestShape
    // passes over it.
    return status && dag.isIntermediateObject(&status) && status;
}

// The name is resolved at the moment of the call, so it must still name an existing plug then. The
// first entry of the selection list is taken.
MStatus plugNamed(const MString& name, MPlug& plug) {
    MSelectionList list;
    VORLAN_CHECK(list.add(name));
    VORLAN_CHECK(list.getPlug(0, plug));
    return MStatus::kSuccess;
}

// The index of `shape` among a deformer's geometries, or `fallback` when the host cannot say.
unsigned int geometryIndex(const MObject& deformer, const MObject& shape, unsigned int fallback,
                           bool* found) {
    MStatus status;
    const MFnGeometryFilter filter(deformer, &status);
    // The lookup runs only if the function set attached to the deformer. If either step fails, the
    // index is discarded for the fallback and found becomes false; callers that are content with
    // the fallback pass null for found.
    unsigned int index = status ? filter.indexForOutputShape(shape, &status) : fallback;
    if (found != nullptr) *found = static_cast<bool>(status);
    return status ? index : fallback;
}

// A component holding every vertex 0 .. count - 1 of a mesh.
MStatus allVertices(int count, MObject& component) {
    MStatus status;
    MFnSingleIndexedComponent fn;
    component = fn.create(MFn::kMeshVertComponent, &status);
    VORLAN_CHECK(status);
    // The component is marked complete by its count instead of listing its indices, so weights
    // passed along with it run in vertex order and need exactly count entries.
    VORLAN_CHECK(fn.setCompleteData(count));
    return MStatus::kSuccess;
}

// The painted lists of a vorlan node, each with the value an unpainted vertex has.
struct PaintedList {
    const char* name;
    // Used for source vertices without a stored value, and also handed to both island averaging
    // steps in transferPaintedLists.
    double defaultValue;
};
// These names are looked up on the source and on the proxy node alike, so an entry that is missing
// on either one makes the whole build fail.
constexpr PaintedList kPaintedLists[] = {
    {"spacingWeightList", 1.0},
    {"collisionWeightList", 1.0},
    {"spacingBiasList", 0.5},
};

// One value per vertex (`count` of them) of a painted list: the element of `geometry`, or the only
// element there is; clamped to [0, 1], unpainted vertices at the default. False when the list
// holds nothing for the geometry (no such element, several others, or no value in it).
bool readPaintedValues(const MPlug& list, unsigned int geometry, std::size_t count, double defaultValue,
                       std::vector<double>& values) {
    MStatus status;
    MIntArray elements;
    MPlug listPlug = list;
    listPlug.getExistingArrayAttributeIndices(elements, &status);
    if (!status) return false;
    // -1 stands for no element found, which is why the fallback below also insists on an index of
    // at least 0.
    int chosen = -1;
    for (unsigned int e = 0; e < elements.length(); ++e)
        if (elements[e] == static_cast<int>(geometry)) chosen = elements[e];
    // With geometry 2 and the single element 0, element 0 is used. With elements 0 and 1 there is
    // no telling which one is meant, so the list counts as unpainted.
    if (chosen < 0 && elements.length() == 1 && elements[0] >= 0) chosen = elements[0];
    if (chosen < 0) return false;
    const MPlug element = list.elementByLogicalIndex(static_cast<unsigned int>(chosen), &status);
    if (!status) return false;
    // Each list element is a compound whose first child is the sparse array of values, indexed by
    // vertex.
    MPlug perVertex = element.child(0, &status);
    if (!status) return false;
    MIntArray painted;
    perVertex.getExistingArrayAttributeIndices(painted, &status);
    if (!status || painted.length() == 0) return false;
    // The output is first touched here, so every earlier false return leaves the caller's vector
    // as it was.
    values.assign(count, defaultValue);
    for (unsigned int k = 0; k < painted.length(); ++k) {
        const int l = painted[k];
        // The array can hold indices beyond the mesh. With count 5 and stored indices 1 and 7,
        // vertex 1 takes its value, 7 is skipped and the other four vertices keep the default.
        if (l < 0 || static_cast<std::size_t>(l) >= count) continue;
        const float value =
            perVertex.elementByLogicalIndex(static_cast<unsigned int>(l), &status).asFloat(&status);
        // A value that cannot be read leaves the default in place instead of failing the list. A
        // stored 1.3 becomes 1.0.
        if (status) values[static_cast<std::size_t>(l)] = std::clamp(static_cast<double>(value), 0.0, 1.0);
    }
    // Also reached when every stored index was out of range; the list then counts as painted, with
    // the default on all vertices.
    return true;
}

// A setting is copied by the type its attribute has.
MStatus copyValue(const MPlug& from, MPlug& to, SettingType type) {
    MStatus status;
    switch (type) {
        case SettingType::Double: {
            const double value = from.asDouble(&status);
            VORLAN_CHECK(status);
            return to.setDouble(value);
        }
        case SettingType::Int: {
            const int value = from.asInt(&status);
            VORLAN_CHECK(status);
            return to.setInt(value);
        }
        case SettingType::Enum: {
            const short value = from.asShort(&status);
            VORLAN_CHECK(status);
            return to.setShort(value);
        }
    }
    // Reached only by a type value outside the three cases, so a new SettingType needs its own
    // case above or copySettings will fail on it.
    return MStatus::kFailure;
}

}  // namespace

VorlanProxyCommand::~VorlanProxyCommand() = default;

void* VorlanProxyCommand::creator() {
    return new VorlanProxyCommand;
}

MSyntax VorlanProxyCommand::newSyntax() {
    MSyntax syntax;
    syntax.addFlag("-s", "-scale", MSyntax::kDouble);
    syntax.addFlag("-n", "-name", MSyntax::kString);
    syntax.addFlag("-mv", "-maxVertices", MSyntax::kLong);
    // Zero or one object, taken as a plain string. Whether one was given travels in hasTarget to
    // resolveDeformerTarget, which has to settle on a node either way.
    syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
    return syntax;
}

MStatus VorlanProxyCommand::doIt(const MArgList& args) {
    ProxyArguments parsed;
    VORLAN_CHECK(parseProxyArguments(args, parsed));
    // Must come before gatherSource, which reads everything from sourceDeformer_.
    VORLAN_CHECK(
        resolveDeformerTarget("vorlanCreateProxy", parsed.target, parsed.hasTarget, sourceDeformer_));
    MStatus status = gatherSource();
    if (!status) return status;
    // An empty -name counts as not given. The default needs sourceName_, so this can only run
    // after gatherSource.
    proxyName_ = parsed.name.length() > 0
                     ? parsed.name
                     : MString("vorlanProxy_") + toMString(sanitizeNodeName(sourceName_.asChar()));
    scale_ = parsed.scale;
    maxVertices_ = parsed.maxVertices;
    proxyPath_.clear();
    proxyDeformerName_.clear();
    return redoIt();
}

// Only reads the scene, so a refusal here leaves nothing to undo. The order matters: the bind's
// vertex count picks the rest shape and the rest mesh, and the signature of that mesh is then held
// against the bind.
MStatus VorlanProxyCommand::gatherSource() {
    MStatus status;
    const MFnDependencyNode deformer(sourceDeformer_, &status);
    VORLAN_CHECK(status);
    sourceName_ = deformer.name(&status);
    VORLAN_CHECK(status);

    // The bind.
    const MPlug bindData = deformer.findPlug(VorlanDeformer::bindData, true, &status);
    VORLAN_CHECK(status);
    const MString text = bindData.asString(&status);
    VORLAN_CHECK(status);
    if (text.length() == 0) return refuse("vorlanCreateProxy: target vorlan node has no bindData.");
    std::string error;
    if (!parseBindText(std::string_view(text.asChar(), text.length()), sourceBind_, error))
        return refuse(prefixed(error));
    if (sourceBind_.islands.empty())
        return refuse("vorlanCreateProxy: target vorlan bindData has no islands.");

    // The one mesh it drives.
    MStringArray geometry;
    VORLAN_CHECK(MGlobal::executeCommand(
        MString("deformer -q -geometry ") + quoteCommandArgument(sourceName_), geometry, false, false));
    // The bind, the weights and the painted lists are all carried over for a single geometry
    // index, so a node that drives several meshes is refused.
    if (geometry.length() != 1)
        return refuse("vorlanCreateProxy: the source vorlan node must drive exactly one mesh.");
    MSelectionList list;
    VORLAN_CHECK(list.add(geometry[0]));
    VORLAN_CHECK(list.getDagPath(0, outputPath_));
    // The name may resolve to a transform. The result of the extension is not looked at, because
    // the test that follows catches a path that still does not end in a mesh.
    if (!outputPath_.hasFn(MFn::kMesh)) outputPath_.extendToShape();
    if (!outputPath_.hasFn(MFn::kMesh))
        return refuse("vorlanCreateProxy: source vorlan geometry is not a mesh.");

    bool haveIndex = false;
    // When the host cannot give an index, outputIndex is only the fallback 0. haveIndex goes along
    // with it so that the two rest lookups skip the sources that depend on a true index.
    const unsigned int outputIndex = geometryIndex(sourceDeformer_, outputPath_.node(), 0, &haveIndex);
    // Runs before readRestMesh, which falls back to restPath_ as its last source.
    status = findRestShape(outputIndex, haveIndex, sourceBind_.vertexCount);
    if (!status) return status;
    status = readRestMesh(outputIndex, haveIndex, sourceBind_.vertexCount);
    if (!status) return status;

    // The body: checked for its connection first, so a deformer without a driver is told so rather
    // than that an absent mesh does not match.
    const MPlug driverMesh = deformer.findPlug(VorlanDeformer::driverMesh, true, &status);
    VORLAN_CHECK(status);
    const MPlug driverSource = driverMesh.source(&status);
    if (!status || driverSource.isNull())
        return refuse("vorlanCreateProxy: target vorlan node has no connected driverMesh source.");
    // Kept as text and turned back into a plug by createProxyDeformer, which connects the proxy to
    // this same source.
    driverSourcePlug_ = driverSource.name(&status);
    VORLAN_CHECK(status);
    const MObject driver = driverMesh.asMObject(&status);
    VORLAN_CHECK(status);

    // An equal vertex count is not enough, since two meshes of 8 vertices can have different
    // polygons. The signature takes the point count and the polygon lists but no positions, so it
    // does not matter that rest_ is in world space.
    const TopologySignature target = computeTopologySignature(
        static_cast<std::int32_t>(rest_.points.size()), rest_.polygonVertexCounts, rest_.polygonVertexIds);
    if (target != sourceBind_.targetTopology)
        return refuse("vorlanCreateProxy: target topology does not match the bind. Rebind with vorlanBind.");
    if (!matchesSignature(driver, sourceBind_.driverTopology, "Driver", error))
        return refuse(prefixed(error));
    return MStatus::kSuccess;
}

// The deformer's rest (input) shape: its input shape for the output, else an intermediate mesh
// under the output's transform, else the output itself, whichever first has the bind's vertex
// count.
MStatus VorlanProxyCommand::findRestShape(unsigned int outputIndex, bool haveIndex,
                                          std::int32_t vertexCount) {
    MStatus status;
    std::int32_t count = -1;
    if (haveIndex) {
        const MFnGeometryFilter filter(sourceDeformer_, &status);
        VORLAN_CHECK(status);
        const MObject input = filter.inputShapeAtIndex(outputIndex, &status);
        // The count must match because nodes before the deformer can change the topology. For a
        // bind of 500 vertices, an input shape with 480 is passed over and the search goes on
        // under the transform.
        if (status && input.hasFn(MFn::kMesh) && vertexCountOf(input, count) && count == vertexCount)
            return MDagPath::getAPathTo(input, restPath_);
    }
    MDagPath transform = outputPath_;
    if (transform.pop()) {
        const unsigned int children = transform.childCount(&status);
        VORLAN_CHECK(status);
        for (unsigned int i = 0; i < children; ++i) {
            const MObject child = transform.child(i, &status);
            VORLAN_CHECK(status);
            // vertexCountOf has to run before the comparison, since count otherwise still holds
            // the number of an earlier mesh.
            if (!child.hasFn(MFn::kMesh) || !isIntermediate(child) || !vertexCountOf(child, count) ||
                count != vertexCount)
                continue;
            restPath_ = transform;
            VORLAN_CHECK(restPath_.push(child));
            return MStatus::kSuccess;
        }
    }
    if (vertexCountOf(outputPath_.node(), count) && count == vertexCount) {
        restPath_ = outputPath_;
        return MStatus::kSuccess;
    }
    return refuse("vorlanCreateProxy: source mesh vertex count does not match the target vorlan bindData.");
}

// The rest mesh in world space, from the first of these with the bind's vertex count: the mesh the
// deformer takes in for the output, its input geometry list, the output mesh, the rest shape.
MStatus VorlanProxyCommand::readRestMesh(unsigned int outputIndex, bool haveIndex, std::int32_t vertexCount) {
    MStatus status;
    // Mesh data taken from a plug carries no transform, so the output's world matrix is applied to
    // it. The two reads by DAG path further down are given no matrix.
    const MMatrix toWorld = outputPath_.inclusiveMatrix(&status);
    VORLAN_CHECK(status);
    MStatus last = MStatus::kFailure;
    const auto accept = [&](MStatus read) {
        if (read && rest_.points.size() == static_cast<std::size_t>(vertexCount)) return true;
        // A mesh that reads well but has the wrong vertex count must be recorded as a failure.
        // Otherwise last could hold a success, and the method would report success at its end with
        // the wrong mesh in rest_. Each attempt reads into rest_ anew, so its contents count only
        // after an accept.
        last = read ? MStatus(MStatus::kFailure) : read;
        return false;
    };
    if (haveIndex) {
        // Looked up quietly: a plug that is not there only means the next source is asked.
        MSelectionList plugs;
        MPlug input;
        if (plugs.add(sourceName_ + ".input[" + decimal(outputIndex) + "].inputGeometry") &&
            plugs.getPlug(0, input)) {
            const MObject data = input.asMObject(&status);
            if (status && accept(readMeshSnapshot(data, toWorld, true, rest_))) return MStatus::kSuccess;
        }
    }
    MObjectArray inputs;
    const MFnGeometryFilter filter(sourceDeformer_, &status);
    if (status && filter.getInputGeometry(inputs) && inputs.length() > 0) {
        // With three inputs and index 1, input 1 is read. With a single input, an unknown index or
        // an index past the end, it is input 0.
        const unsigned int element =
            inputs.length() > 1 && haveIndex && outputIndex < inputs.length() ? outputIndex : 0;
        if (accept(readMeshSnapshot(inputs[element], toWorld, true, rest_))) return MStatus::kSuccess;
    }
    if (accept(readMeshSnapshot(outputPath_, true, rest_))) return MStatus::kSuccess;
    if (accept(readMeshSnapshot(restPath_, true, rest_))) return MStatus::kSuccess;
    last.pAPIerror(__FILE__, __LINE__);
    return last;
}

MStatus VorlanProxyCommand::redoIt() {
    // A recorded deletion means the proxy was built before, so redo restores those nodes instead
    // of building again. The source data is already released by then.
    if (deletion_.recorded()) {
        VORLAN_CHECK(deletion_.restore());
        // The names are asked from the restored nodes, since the stored ones may no longer be
        // right.
        if (proxyTransform_.isValid()) proxyPath_ = MFnDagNode(proxyTransform_.object()).fullPathName();
        if (proxyDeformer_.isValid()) proxyDeformerName_ = MFnDependencyNode(proxyDeformer_.object()).name();
        setResult(proxyPath_);
        return MStatus::kSuccess;
    }
    const MStatus built = build();
    if (!built) {
        // build stores its handles as soon as the nodes exist, so undoIt can remove a partial
        // proxy. If that fails too, there is only a warning, and the command still returns the
        // status of the build.
        if (!undoIt()) MGlobal::displayWarning("vorlanCreateProxy: could not remove the incomplete proxy.");
        return built;
    }
    // Record the one deletion that undo and redo replay: delete the proxy, then undo that at once.
    VORLAN_CHECK(undoIt());
    VORLAN_CHECK(deletion_.restore());
    MGlobal::displayInfo(MString("vorlanCreateProxy: created ") + proxyPath_ + " with " +
                         decimal(sourceBind_.islands.size()) + " reduced mesh islands and " +
                         decimal(proxyVertexCount_) + " proxy vertices driven by " + proxyDeformerName_ +
                         ". Hide the high-res scale mesh during animation for the viewport speedup.");
    setResult(proxyPath_);
    // Only after the info message, which still counts the islands of sourceBind_.
    release();
    return MStatus::kSuccess;
}

MStatus VorlanProxyCommand::build() {
    ProxyMesh proxy;
    const MStatus made = buildProxyMesh(sourceBind_, rest_, proxyName_, scale_, maxVertices_, proxy);
    // Stored before the status is checked, so that a transform left by a failed mesh build can
    // still be deleted by undoIt.
    proxyTransform_ = proxy.transform;
    if (!made) {
        made.pAPIerror(__FILE__, __LINE__);
        return made;
    }
    proxyPath_ = proxy.path;
    proxyVertexCount_ = proxy.vertexIslands.size();
    VORLAN_CHECK(assignShading());

    // The source bind with the proxy's own vertices: the same islands, samples, edges and shared
    // contact cache, so both deformers move every island alike.
    BindData proxyBind = sourceBind_;
    // vertexCount and scaleIds change together, because the bind holds one island id per vertex.
    proxyBind.vertexCount = static_cast<std::int32_t>(proxy.vertexIslands.size());
    proxyBind.scaleIds = proxy.vertexIslands;
    MDagPath proxyShape;
    VORLAN_CHECK(findProxyShape(proxyPath_, proxyShape));
    // Taken from the finished shape and stored before the bind is written as text, so the proxy's
    // node is given the signature of its own mesh and not that of the source.
    VORLAN_CHECK(meshTopologySignature(proxyShape.node(), proxyBind.targetTopology));
    // The three transfers after this write to proxyDeformer_, so the node has to exist first.
    VORLAN_CHECK(createProxyDeformer(toMString(writeBindText(proxyBind))));
    VORLAN_CHECK(copySettings());
    VORLAN_CHECK(transferWeights(proxy, proxyShape));
    VORLAN_CHECK(transferPaintedLists(proxy, proxyShape));
    return MStatus::kSuccess;
}

// The source mesh's shading engine, the first one that is not the particles' default.
MStatus VorlanProxyCommand::assignShading() {
    MStringArray engines;
    VORLAN_CHECK(
        MGlobal::executeCommand(MString("listConnections -type \"shadingEngine\" ") +
                                    quoteCommandArgument(outputPath_.fullPathName() + ".instObjGroups"),
                                engines, false, false));
    std::set<std::string> seen;
    for (unsigned int i = 0; i < engines.length(); ++i) {
        const std::string engine = engines[i].asChar();
        // From the engines initialParticleSE, skinSG and scalesSG, the whole proxy gets skinSG. If
        // none is left, the mesh keeps the shading it was made with and the method still succeeds.
        if (engine.empty() || !seen.insert(engine).second || engine == "initialParticleSE") continue;
        return MGlobal::executeCommand(MString("sets -e -forceElement ") + quoteCommandArgument(engines[i]) +
                                           " " + quoteCommandArgument(proxyPath_),
                                       false, false);
    }
    return MStatus::kSuccess;
}

MStatus VorlanProxyCommand::createProxyDeformer(const MString& bindText) {
    MStringArray made;
    VORLAN_CHECK(MGlobal::executeCommand(
        MString("deformer -type \"") + VorlanDeformer::kTypeName + "\" " + quoteCommandArgument(proxyPath_),
        made, false, false));
    if (made.length() == 0)
        return refuse("vorlanCreateProxy: deformer command did not create a vorlan node.");
    proxyDeformerName_ = made[0];
    MSelectionList list;
    VORLAN_CHECK(list.add(proxyDeformerName_));
    MObject node;
    VORLAN_CHECK(list.getDependNode(0, node));
    // Set right after creation, so that a failure in any later step still lets undoIt delete the
    // node.
    proxyDeformer_ = MObjectHandle(node);

    MStatus status;
    const MFnDependencyNode deformer(node, &status);
    VORLAN_CHECK(status);
    const MPlug bindData = deformer.findPlug(VorlanDeformer::bindData, true, &status);
    VORLAN_CHECK(status);
    const MPlug driverMesh = deformer.findPlug(VorlanDeformer::driverMesh, true, &status);
    VORLAN_CHECK(status);
    MPlug driver;
    VORLAN_CHECK(plugNamed(driverSourcePlug_, driver));
    MDGModifier modifier;
    VORLAN_CHECK(modifier.newPlugValueString(bindData, bindText));
    VORLAN_CHECK(modifier.connect(driver, driverMesh));
    // The bind text and the driver connection are only queued until this call. The modifier is not
    // kept, because undo deletes the whole node instead of taking these edits back.
    VORLAN_CHECK(modifier.doIt());
    return MStatus::kSuccess;
}

// Every setting of the table and the envelope: driven by the same plug as the source's, or set
// to the source's value.
MStatus VorlanProxyCommand::copySettings() {
    MStatus status;
    const MFnDependencyNode source(sourceDeformer_, &status);
    VORLAN_CHECK(status);
    const MFnDependencyNode proxy(proxyDeformer_.object(), &status);
    VORLAN_CHECK(status);
    MDGModifier connections;
    bool connected = false;
    const auto copy = [&](const char* name, SettingType type, bool isFloat) -> MStatus {
        MStatus st;
        const MPlug from = source.findPlug(name, true, &st);
        VORLAN_CHECK(st);
        MPlug to = proxy.findPlug(name, true, &st);
        VORLAN_CHECK(st);
        const MPlug driver = from.source(&st);
        // A driven setting is connected to the same source plug, so both nodes follow the same
        // animation. If the source cannot be queried, the current value is copied instead.
        if (st && !driver.isNull()) {
            VORLAN_CHECK(connections.connect(driver, to));
            connected = true;
            return MStatus::kSuccess;
        }
        // The envelope is a float, which is none of the table's types. In this branch the type
        // argument is ignored.
        if (isFloat) {
            const float value = from.asFloat(&st);
            VORLAN_CHECK(st);
            return to.setFloat(value);
        }
        return copyValue(from, to, type);
    };
    VORLAN_CHECK(copy("envelope", SettingType::Double, true));
    for (const DeformerSetting& row : kDeformerSettings) VORLAN_CHECK(copy(row.longName, row.type, false));
    // Values are set at once, but connections wait until every setting has gone through without an
    // error.
    if (connected) VORLAN_CHECK(connections.doIt());
    return MStatus::kSuccess;
}

// The source's deformer weights carried to each proxy vertex through its place on the source.
MStatus VorlanProxyCommand::transferWeights(const ProxyMesh& proxy, const MDagPath& proxyShape) {
    MStatus status;
    const MFnMesh output(outputPath_, &status);
    VORLAN_CHECK(status);
    const int n = output.numVertices(&status);
    VORLAN_CHECK(status);
    MObject sourceVertices;
    VORLAN_CHECK(allVertices(n, sourceVertices));
    const MFnWeightGeometryFilter source(sourceDeformer_, &status);
    VORLAN_CHECK(status);
    MFloatArray read;
    VORLAN_CHECK(source.getWeights(geometryIndex(sourceDeformer_, outputPath_.node(), 0, nullptr),
                                   sourceVertices, read));
    // Vertices for which the host returns no weight count as fully weighted. With 98 weights read
    // for 100 vertices, the last two stay at 1.0.
    std::vector<double> weights(std::max<std::size_t>(read.length(), static_cast<std::size_t>(n)), 1.0);
    for (unsigned int i = 0; i < read.length(); ++i) weights[i] = read[i];

    const std::vector<double> transferred = transferVertexWeights(proxy.sourceMap, weights);
    MFloatArray values(static_cast<unsigned int>(transferred.size()), 1.0f);
    for (unsigned int j = 0; j < values.length(); ++j) values[j] = static_cast<float>(transferred[j]);
    MObject proxyVertices;
    // Sized by the transferred weights, so that component and values have the same length for
    // setWeight.
    VORLAN_CHECK(allVertices(static_cast<int>(transferred.size()), proxyVertices));
    MFnWeightGeometryFilter target(proxyDeformer_.object(), &status);
    VORLAN_CHECK(status);
    VORLAN_CHECK(target.setWeight(proxyShape,
                                  geometryIndex(proxyDeformer_.object(), proxyShape.node(), 0, nullptr),
                                  proxyVertices, values));
    return MStatus::kSuccess;
}

// Each painted list of the source, averaged per island and given to every proxy vertex of the
// island; a list the source has not painted leaves the proxy's defaults.
MStatus VorlanProxyCommand::transferPaintedLists(const ProxyMesh& proxy, const MDagPath& proxyShape) {
    MStatus status;
    const MFnMesh output(outputPath_, &status);
    VORLAN_CHECK(status);
    const int n = output.numVertices(&status);
    VORLAN_CHECK(status);
    const unsigned int sourceIndex = geometryIndex(sourceDeformer_, outputPath_.node(), 0, nullptr);
    const unsigned int proxyIndex = geometryIndex(proxyDeformer_.object(), proxyShape.node(), 0, nullptr);
    const MFnDependencyNode source(sourceDeformer_, &status);
    VORLAN_CHECK(status);
    const MFnDependencyNode target(proxyDeformer_.object(), &status);
    VORLAN_CHECK(status);
    for (const PaintedList& list : kPaintedLists) {
        const MPlug from = source.findPlug(list.name, true, &status);
        VORLAN_CHECK(status);
        std::vector<double> values;
        // The clamp to 0 keeps a negative count from turning into a huge unsigned size.
        if (!readPaintedValues(from, sourceIndex, static_cast<std::size_t>(std::max(n, 0)), list.defaultValue,
                               values))
            continue;
        // Unpainted vertices take part with the default that readPaintedValues gave them, so an
        // island painted only in part is pulled towards it.
        const std::vector<double> perIsland =
            islandMeans(sourceBind_.scaleIds, sourceBind_.islands.size(), values, list.defaultValue);
        const std::vector<double> perVertex =
            islandValuesPerVertex(proxy.vertexIslands, perIsland, list.defaultValue);
        const MPlug to = target.findPlug(list.name, true, &status);
        VORLAN_CHECK(status);
        // Asking for a logical index that does not exist yet is fine here: the host makes the
        // element once a value is set on it.
        MPlug element = to.elementByLogicalIndex(proxyIndex, &status);
        VORLAN_CHECK(status);
        MPlug perVertexPlug = element.child(0, &status);
        VORLAN_CHECK(status);
        for (unsigned int j = 0; j < perVertex.size(); ++j) {
            MPlug value = perVertexPlug.elementByLogicalIndex(j, &status);
            VORLAN_CHECK(status);
            VORLAN_CHECK(value.setFloat(static_cast<float>(std::clamp(perVertex[j], 0.0, 1.0))));
        }
    }
    return MStatus::kSuccess;
}

// Frees the large data, as the command object can stay in the undo queue for long. The two proxy
// handles are kept, because undo and redo find the nodes through them.
void VorlanProxyCommand::release() {
    sourceBind_.reset();
    rest_ = MeshSnapshot{};
    sourceDeformer_ = MObject();
}

MStatus VorlanProxyCommand::undoIt() {
    // A handle is not valid while its node is deleted, so with nothing built, or everything
    // already removed, this succeeds without doing anything.
    if (!proxyTransform_.isValid() && !proxyDeformer_.isValid()) return MStatus::kSuccess;
    MStatus status;
    MString command("delete");
    if (proxyTransform_.isValid()) {
        // Asked afresh because the proxy may have been renamed or moved under another parent since
        // it was built. The same goes for the deformer's name.
        proxyPath_ = MFnDagNode(proxyTransform_.object()).fullPathName(&status);
        VORLAN_CHECK(status);
        command += MString(" ") + quoteCommandArgument(proxyPath_);
    }
    if (proxyDeformer_.isValid()) {
        proxyDeformerName_ = MFnDependencyNode(proxyDeformer_.object()).name(&status);
        VORLAN_CHECK(status);
        command += MString(" ") + quoteCommandArgument(proxyDeformerName_);
    }
    // Both nodes go in a single delete command, so one restore brings them back together. This
    // also records the deletion that redoIt looks for.
    return deletion_.remove(command);
}

}  // namespace vorlan
