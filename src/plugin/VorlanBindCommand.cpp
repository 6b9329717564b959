/*
 * Runs a bind in two halves: doIt parses, resolves and builds the bind text without making a node,
 * then redoIt makes the node and writes the text into it. What redoIt needs is left in members,
 * because the host later calls it with no arguments. Whether deletion_ has a record decides
 * between creating the node and restoring it, and created_ tells undoIt whether there is a node to
 * remove.
 */
#include "plugin/VorlanBindCommand.h"

#include <string>

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include "core/bind/BindOptionsText.h"
#include "core/bind/MeshSnapshot.h"
#include "plugin/BindArguments.h"
#include "plugin/BindMeshes.h"
#include "plugin/BindProgress.h"
#include "plugin/CommandText.h"
#include "plugin/HostConvert.h"
#include "plugin/HostMeshSnapshot.h"
#include "plugin/StatusCheck.h"
#include "plugin/VorlanDeformer.h"

namespace vorlan {

namespace {

// The builder's failures while gluing samples to the body: the failed status is reported
// through the API-error report as well as shown.
bool isSampleFailure(const std::string& message) {
    // The match is on the whole text, so a builder message reworded by one character would still
    // be displayed by build() but would no longer reach the API-error report.
    return message == "vorlanBind: body mesh has no triangles." ||
           message == "vorlanBind: could not find a valid body triangle." ||
           message == "vorlanBind: could not find a valid body triangle in the local driver patch.";
}

}  // namespace

VorlanBindCommand::~VorlanBindCommand() = default;

void* VorlanBindCommand::creator() {
    return new VorlanBindCommand;
}

MSyntax VorlanBindCommand::newSyntax() {
    MSyntax syntax;
    syntax.addFlag("-sc", "-sampleCount", MSyntax::kLong);
    syntax.addFlag("-snc", "-spacingNeighborCount", MSyntax::kLong);
    syntax.addFlag("-snr", "-spacingNeighborRadius", MSyntax::kDouble);
    syntax.addFlag("-drm", "-driverRegionMode", MSyntax::kString);
    syntax.addFlag("-drr", "-driverRegionRings", MSyntax::kLong);
    syntax.addFlag("-srm", "-spacingRegionMode", MSyntax::kString);
    syntax.addFlag("-srr", "-spacingRegionRings", MSyntax::kLong);
    syntax.addFlag("-crm", "-collisionRegionMode", MSyntax::kString);
    syntax.addFlag("-crr", "-collisionRegionRings", MSyntax::kLong);
    syntax.setObjectType(MSyntax::kStringObjects, 0, 2);
    return syntax;
}

MStatus VorlanBindCommand::doIt(const MArgList& args) {
    BindArguments parsed;
    MStatus status = parseBindArguments(args, parsed);
    if (!status) return status;
    options_ = parsed.options;
    status = resolveBindMeshes(parsed.meshNames, scalesPath_, bodyPath_);
    if (!status) return status;
    status = build();
    if (!status) return status;
    return redoIt();
}

// Both meshes read once, the body's closest-point acceleration made once, one core build.
MStatus VorlanBindCommand::build() {
    MeshSnapshot scales, body;
    VORLAN_CHECK(readMeshSnapshot(scalesPath_, false, scales));
    VORLAN_CHECK(readMeshSnapshot(bodyPath_, true, body));
    MStatus status;
    HostClosestPolygon closest(bodyPath_, status);
    // The constructor reports through status, so it is checked before the builder can send a
    // query.
    VORLAN_CHECK(status);
    BindProgress progress;
    BuildResult built = buildBind(
        scales, body, [&closest](const Point& p) { return closest.closest(p); }, options_,
        [&progress](std::size_t done, std::size_t total) { return progress.update(done, total); });
    // Ended ahead of the three exits below, so an interrupted or failed build closes the progress
    // as well. The interruption is tested before ok because a cancelled bind is a warning, not an
    // error.
    progress.end();
    if (built.interrupted) {
        MGlobal::displayWarning("vorlanBind: the bind was interrupted; nothing was changed.");
        return MStatus::kFailure;
    }
    if (!built.ok) {
        MGlobal::displayError(toMString(built.error));
        const MStatus failed(MStatus::kFailure);
        if (isSampleFailure(built.error)) failed.pAPIerror(__FILE__, __LINE__);
        return failed;
    }
    bindText_ = toMString(built.text);
    islandCount_ = static_cast<std::uint32_t>(built.islandCount);
    return MStatus::kSuccess;
}

// The deformer through the host's own command, then its bind text and driver on one modifier.
MStatus VorlanBindCommand::createNode() {
    MStatus status;
    const MString command = MString("deformer -type \"") + VorlanDeformer::kTypeName + "\" " +
                            quoteCommandArgument(scalesPath_.fullPathName());
    MStringArray made;
    // The last false keeps this command out of the host's undo queue, since undo is handled by
    // deletion_. An empty list of created names is a failure even when the status is good.
    VORLAN_CHECK(MGlobal::executeCommand(command, made, false, false));
    if (made.length() == 0) {
        MGlobal::displayError("vorlanBind: deformer command did not create a vorlan node.");
        return MStatus::kFailure;
    }
    MSelectionList list;
    VORLAN_CHECK(list.add(made[0]));
    MObject node;
    VORLAN_CHECK(list.getDependNode(0, node));
    // Stored as soon as the node is known, so that deleteHalfMadeNode can remove it if a step
    // below fails.
    node_ = MObjectHandle(node);

    const MFnDependencyNode deformer(node, &status);
    VORLAN_CHECK(status);
    const MPlug bindData = deformer.findPlug(VorlanDeformer::bindData, true, &status);
    VORLAN_CHECK(status);
    const MPlug driverMesh = deformer.findPlug(VorlanDeformer::driverMesh, true, &status);
    VORLAN_CHECK(status);
    const MFnDependencyNode bodyShape(bodyPath_.node(), &status);
    VORLAN_CHECK(status);
    const MPlug worldMesh = bodyShape.findPlug("worldMesh", true, &status);
    VORLAN_CHECK(status);
    // worldMesh is an array with one element per instance of the shape: a body path that is
    // instance 1 must drive the deformer from worldMesh[1], as element 0 carries the transform of
    // another instance.
    const unsigned int instance = bodyPath_.instanceNumber(&status);
    VORLAN_CHECK(status);
    const MPlug bodyWorldMesh = worldMesh.elementByLogicalIndex(instance, &status);
    VORLAN_CHECK(status);

    // Not kept after doIt: undo deletes the whole node, so these two edits never need undoing by
    // themselves.
    MDGModifier modifier;
    VORLAN_CHECK(modifier.newPlugValueString(bindData, bindText_));
    VORLAN_CHECK(modifier.connect(bodyWorldMesh, driverMesh));
    VORLAN_CHECK(modifier.doIt());
    return MStatus::kSuccess;
}

void VorlanBindCommand::deleteHalfMadeNode() {
    if (!node_.isValid()) return;
    const MString name = MFnDependencyNode(node_.object()).name();
    MGlobal::executeCommand(MString("delete ") + quoteCommandArgument(name), false, false);
}

MStatus VorlanBindCommand::redoIt() {
    const bool first = !deletion_.recorded();
    MStatus status = first ? createNode() : deletion_.restore();
    if (!status) {
        if (first) deleteHalfMadeNode();
        return status;
    }
    if (node_.isValid()) nodeName_ = MFnDependencyNode(node_.object()).name();
    // undoIt returns early unless created_ is set, so it has to be true before the recording run
    // below.
    created_ = true;
    if (first) {
        // Record the one deletion that undo and redo replay: delete the node, then undo that at
        // once.
        status = undoIt();
        if (status) status = deletion_.restore();
        if (!status) {
            // A node the host will not let us undo must not stay behind a failed command.
            deleteHalfMadeNode();
            return status;
        }
        // undoIt cleared the flag, and restore() brought the node back without setting it.
        created_ = true;
        // createNode cannot run again once the deletion is recorded, so the text has no reader
        // left.
        bindText_.clear();
    }
    MGlobal::displayInfo(toMString(bindSummary(nodeName_.asChar(), islandCount_, options_)));
    setResult(nodeName_);
    return MStatus::kSuccess;
}

MStatus VorlanBindCommand::undoIt() {
    // Nothing to undo is a success: a second undo, or an undo after the node was deleted by other
    // means, changes nothing.
    if (!created_ || !node_.isValid()) return MStatus::kSuccess;
    MStatus status;
    const MFnDependencyNode deformer(node_.object(), &status);
    VORLAN_CHECK(status);
    nodeName_ = deformer.name();
    VORLAN_CHECK(deletion_.remove(MString("delete ") + quoteCommandArgument(nodeName_)));
    // Cleared only after the deletion succeeded, so a failed undo can be tried again.
    created_ = false;
    return MStatus::kSuccess;
}

}  // namespace vorlan
