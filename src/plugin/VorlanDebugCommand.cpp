/*
 * Turns the argument list into one of three actions on a deformer: return a report, delete
 * locators, or put a new locator in place of an old one. Deletions are queued on removeModifier_
 * and the new nodes on createModifier_, and each takes effect in the scene at its own doIt. The
 * deletions run first so that the name is free for the new locator; undo runs the two in reverse.
 * The message-to-vorlanNode connection made in create() is what the removal functions later use to
 * tell which locators belong to a deformer.
 */
#include "plugin/VorlanDebugCommand.h"

#include <cctype>
#include <string>

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include "plugin/CommandTargets.h"
#include "plugin/ContactReportReader.h"
#include "plugin/DeformerReaders.h"
#include "plugin/NodeNames.h"
#include "plugin/StatusCheck.h"
#include "plugin/VorlanDebugLocator.h"

namespace vorlan {

namespace {

constexpr const char* kModeError =
    "vorlanDebugDraw: -mode requires current, radius, capsule, convexHull, or all.";

// The flags and the fields they switch, last one given winning.
struct Switch {
    const char* shortName;
    const char* longName;
    bool DebugArgs::*field;
    bool value;
};
// Two rows may share a field, as -lift and -noLift do: "-lift -noLift" sets lift to true and then
// to false. newSyntax walks the same table, so a row added here is both registered and parsed.
constexpr Switch kSwitches[] = {
    {"-ne", "-noEdges", &DebugArgs::edges, false}, {"-nco", "-noCollision", &DebugArgs::collision, false},
    {"-li", "-lift", &DebugArgs::lift, true},      {"-nli", "-noLift", &DebugArgs::lift, false},
    {"-nx", "-noXray", &DebugArgs::xray, false},   {"-xr", "-xray", &DebugArgs::xray, true},
    {"-c", "-clear", &DebugArgs::clear, true},     {"-r", "-report", &DebugArgs::report, true},
};

MStatus fail(const MString& message) {
    MPxCommand::displayError(message);
    return MStatus::kFailure;
}

// Case is ignored, so "ConvexHull" and "HULL" both select kModeConvexHull. An unknown word returns
// false and leaves mode as it was.
bool parseMode(const MString& value, short& mode) {
    std::string lower = value.asChar();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "current")
        mode = kModeCurrent;
    else if (lower == "radius")
        mode = kModeRadius;
    else if (lower == "capsule")
        mode = kModeCapsule;
    else if (lower == "convexhull" || lower == "hull")
        mode = kModeConvexHull;
    else if (lower == "all")
        mode = kModeAll;
    else
        return false;
    return true;
}

// Queues the deletion of the locator called `name` (its transform, or the shape itself when a
// shape is named) on `modifier`, after checking that it is one of this deformer's locators. A
// name that matches nothing leaves nothing to remove.
MStatus removeNamedLocator(const MString& name, const MObject& deformer, MDagModifier& modifier) {
    MSelectionList list;
    if (!list.add(name)) return MStatus::kSuccess;
    MObject named;
    VORLAN_CHECK(list.getDependNode(0, named));
    MObject shape = named;
    MStatus status;
    if (named.hasFn(MFn::kTransform)) {
        MFnDagNode transform(named, &status);
        VORLAN_CHECK(status);
        // Deleting a transform takes its children with it, so one with a second child is refused
        // rather than losing that child; one with no child has no locator to check.
        if (transform.childCount() != 1)
            return fail("vorlanDebugDraw: refusing to replace a transform with unrelated children: " + name);
        shape = transform.child(0, &status);
        VORLAN_CHECK(status);
    }
    MFnDependencyNode shapeNode(shape, &status);
    VORLAN_CHECK(status);
    if (shapeNode.typeId() != VorlanDebugLocator::kTypeId)
        return fail("vorlanDebugDraw: name belongs to an unrelated node: " + name);
    const MPlug link = shapeNode.findPlug("vorlanNode", true, &status);
    VORLAN_CHECK(status);
    const MPlug source = link.source();
    if (source.isNull() || !(source.node() == deformer))
        return fail("vorlanDebugDraw: locator does not belong to the requested vorlan node: " + name);
    VORLAN_CHECK(modifier.deleteNode(named));
    return MStatus::kSuccess;
}

// Queues the deletion of every locator linked to the deformer.
MStatus removeAllLocators(const MObject& deformer, MDagModifier& modifier) {
    MStatus status;
    MFnDependencyNode node(deformer, &status);
    VORLAN_CHECK(status);
    const MPlug message = node.findPlug("message", true, &status);
    VORLAN_CHECK(status);
    MPlugArray destinations;
    message.destinations(destinations, &status);
    VORLAN_CHECK(status);
    for (unsigned int i = 0; i < destinations.length(); ++i) {
        const MObject linked = destinations[i].node();
        // The message plug can feed nodes of other types too; those are passed over, not treated
        // as an error.
        if (MFnDependencyNode(linked).typeName() != VorlanDebugLocator::kTypeName) continue;
        // The locator is named by its transform, so that the transform goes with it.
        MFnDagNode shape(linked, &status);
        VORLAN_CHECK(status);
        MString path = shape.fullPathName();
        if (shape.parentCount() > 0) {
            const MObject parent = shape.parent(0, &status);
            VORLAN_CHECK(status);
            if (parent.hasFn(MFn::kTransform)) path = MFnDagNode(parent).fullPathName();
        }
        // Goes through the same checks as a named removal. One refusal fails the whole clear, and
        // as no deletion has run yet, the locators all stay.
        VORLAN_CHECK(removeNamedLocator(path, deformer, modifier));
    }
    return MStatus::kSuccess;
}

MString fullPath(const MObject& dagNode) {
    MDagPath path;
    if (!MDagPath::getAPathTo(dagNode, path)) return MString();
    return path.fullPathName();
}

}  // namespace

// A flag that takes a value steps i past it, so the value is not looked at as an item of its own:
// "-name -foo" gives the locator name "-foo" instead of an unknown-flag error. What is left after
// the flags is the one target.
MStatus parseDebugArgs(const MArgList& list, DebugArgs& args) {
    MStatus status;
    const unsigned int count = list.length(&status);
    VORLAN_CHECK(status);
    bool haveTarget = false;
    for (unsigned int i = 0; i < count; ++i) {
        const MString item = list.asString(i, &status);
        VORLAN_CHECK(status);
        if (item == "-m" || item == "-mode") {
            if (i + 1 >= count) return fail(kModeError);
            const MString value = list.asString(++i, &status);
            VORLAN_CHECK(status);
            if (!parseMode(value, args.mode)) return fail(kModeError);
            continue;
        }
        if (item == "-n" || item == "-name") {
            if (i + 1 >= count) return fail("vorlanDebugDraw: -name requires a transform name.");
            args.locatorName = list.asString(++i, &status);
            VORLAN_CHECK(status);
            continue;
        }
        bool matched = false;
        for (const Switch& s : kSwitches) {
            if (item != s.shortName && item != s.longName) continue;
            args.*s.field = s.value;
            matched = true;
        }
        if (matched) continue;
        if (item.length() > 0 && item.asChar()[0] == '-')
            return fail("vorlanDebugDraw: unknown flag " + item + ".");
        if (haveTarget) return fail("vorlanDebugDraw accepts at most one vorlan node argument.");
        args.target = item;
        haveTarget = true;
    }
    return MStatus::kSuccess;
}

VorlanDebugCommand::~VorlanDebugCommand() = default;

void* VorlanDebugCommand::creator() {
    return new VorlanDebugCommand;
}

// doIt reads the raw list through parseDebugArgs, so a new flag that takes a value has to be added
// both here and there.
MSyntax VorlanDebugCommand::newSyntax() {
    MSyntax syntax;
    syntax.addFlag("-m", "-mode", MSyntax::kString);
    syntax.addFlag("-n", "-name", MSyntax::kString);
    for (const Switch& s : kSwitches) syntax.addFlag(s.shortName, s.longName);
    syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
    return syntax;
}

// The host asks after doIt. A report, or a run that failed before the flag was set, leaves it
// false and stays off the undo queue.
bool VorlanDebugCommand::isUndoable() const {
    return undoable_;
}

MStatus VorlanDebugCommand::doIt(const MArgList& list) {
    DebugArgs args;
    VORLAN_CHECK(parseDebugArgs(list, args));
    MObject deformer;
    VORLAN_CHECK(resolveDeformerTarget("vorlanDebugDraw", args.target, args.target.length() > 0, deformer));

    // Handled before the selection is saved or a modifier is filled, so a report leaves nothing to
    // undo.
    if (args.report) {
        if (args.clear) return fail("vorlanDebugDraw: -report cannot be combined with -clear.");
        MString report;
        VORLAN_CHECK(buildContactReport(deformer, report));
        setResult(report);
        return MStatus::kSuccess;
    }

    // Taken before any edit, because creating a locator replaces the selection and undoIt has to
    // bring this one back.
    VORLAN_CHECK(MGlobal::getActiveSelectionList(previousSelection_));
    const MString deformerName = MFnDependencyNode(deformer).name();
    // A deformer called vorlan1, if sanitizing leaves that as it is, gets vorlanDebug_vorlan1. The
    // default is the same on each call for that deformer, which is how a second call replaces the
    // first locator.
    const MString name = args.locatorName.length() > 0
                             ? args.locatorName
                             : MString(("vorlanDebug_" + sanitizeNodeName(deformerName.asChar())).c_str());

    if (args.clear) {
        VORLAN_CHECK(args.locatorName.length() > 0 ? removeNamedLocator(name, deformer, removeModifier_)
                                                   : removeAllLocators(deformer, removeModifier_));
        // VORLAN_CHECK would return at once; here the deletions that did run are undone before the
        // failure is reported.
        const MStatus ran = removeModifier_.doIt();
        if (!ran) {
            removeModifier_.undoIt();
            ran.pAPIerror(__FILE__, __LINE__);
            return ran;
        }
        undoable_ = true;
        setResult(name);
        return MStatus::kSuccess;
    }

    // The old locator must be gone before create() renames the new one, or the host would alter
    // the new name to keep names unique.
    VORLAN_CHECK(removeNamedLocator(name, deformer, removeModifier_));
    const MStatus removed = removeModifier_.doIt();
    if (!removed) {
        removeModifier_.undoIt();
        removed.pAPIerror(__FILE__, __LINE__);
        return removed;
    }
    const MStatus createdStatus = create(deformer, name, args);
    if (!createdStatus) {
        // Leave the scene as it was, the replaced locator included.
        createModifier_.undoIt();
        removeModifier_.undoIt();
        return createdStatus;
    }
    undoable_ = true;
    created_ = true;
    VORLAN_CHECK(selectLocator());
    const MString path = fullPath(locatorTransform_);
    MGlobal::displayInfo(MString(kCommandName) + ": created live debug locator " + path + " for " +
                         deformerName + ".");
    setResult(path);
    return MStatus::kSuccess;
}

// Queues its edits until the closing doIt, and leaves cleaning up after a failure to the caller,
// which undoes both modifiers.
MStatus VorlanDebugCommand::create(const MObject& deformer, const MString& name, const DebugArgs& args) {
    MStatus status;
    locatorTransform_ = createModifier_.createNode("transform", MObject::kNullObj, &status);
    VORLAN_CHECK(status);
    const MObject shape = createModifier_.createNode(VorlanDebugLocator::kTypeId, locatorTransform_, &status);
    VORLAN_CHECK(status);
    VORLAN_CHECK(createModifier_.renameNode(locatorTransform_, name));
    VORLAN_CHECK(createModifier_.renameNode(shape, name + "Shape"));
    const MFnDependencyNode deformerNode(deformer, &status);
    VORLAN_CHECK(status);
    const MFnDependencyNode shapeNode(shape, &status);
    VORLAN_CHECK(status);
    auto plug = [&](const char* attribute, MPlug& out) -> MStatus {
        MStatus found;
        out = shapeNode.findPlug(attribute, true, &found);
        return found;
    };
    const MPlug message = deformerNode.findPlug("message", true, &status);
    VORLAN_CHECK(status);
    MPlug link, mode, edges, collision, lift, xray;
    VORLAN_CHECK(plug("vorlanNode", link));
    VORLAN_CHECK(plug("debugMode", mode));
    VORLAN_CHECK(plug("showEdges", edges));
    VORLAN_CHECK(plug("showCollision", collision));
    VORLAN_CHECK(plug("showLift", lift));
    VORLAN_CHECK(plug("xray", xray));
    // The connection runs from the deformer to the locator: removeAllLocators follows it forwards
    // from message, removeNamedLocator backwards from vorlanNode.
    VORLAN_CHECK(createModifier_.connect(message, link));
    VORLAN_CHECK(createModifier_.newPlugValueShort(mode, args.mode));
    VORLAN_CHECK(createModifier_.newPlugValueBool(edges, args.edges));
    VORLAN_CHECK(createModifier_.newPlugValueBool(collision, args.collision));
    VORLAN_CHECK(createModifier_.newPlugValueBool(lift, args.lift));
    VORLAN_CHECK(createModifier_.newPlugValueBool(xray, args.xray));
    VORLAN_CHECK(createModifier_.doIt());
    return MStatus::kSuccess;
}

MStatus VorlanDebugCommand::selectLocator() {
    MDagPath path;
    // Finds a path only when the transform is in the DAG, so this has to come after
    // createModifier_.doIt().
    VORLAN_CHECK(MDagPath::getAPathTo(locatorTransform_, path));
    MSelectionList selection;
    VORLAN_CHECK(selection.add(path));
    VORLAN_CHECK(MGlobal::setActiveSelectionList(selection, MGlobal::kReplaceList));
    return MStatus::kSuccess;
}

MStatus VorlanDebugCommand::redoIt() {
    // Same order as doIt: the old name is freed first. If the new locator then fails, the
    // deletions are undone too, so the old one is put back.
    VORLAN_CHECK(removeModifier_.doIt());
    if (!created_) return MStatus::kSuccess;
    const MStatus status = createModifier_.doIt();
    if (!status) {
        removeModifier_.undoIt();
        status.pAPIerror(__FILE__, __LINE__);
        return status;
    }
    VORLAN_CHECK(selectLocator());
    setResult(fullPath(locatorTransform_));
    return MStatus::kSuccess;
}

MStatus VorlanDebugCommand::undoIt() {
    // The new locator goes first, which frees the name for the one it replaced. VORLAN_CHECK is a
    // single do-while statement, so it can stand under an if without braces.
    if (created_) VORLAN_CHECK(createModifier_.undoIt());
    VORLAN_CHECK(removeModifier_.undoIt());
    // Last, because the saved selection may hold a locator that exists again only after the
    // deletions are undone.
    VORLAN_CHECK(MGlobal::setActiveSelectionList(previousSelection_, MGlobal::kReplaceList));
    return MStatus::kSuccess;
}

}  // namespace vorlan
