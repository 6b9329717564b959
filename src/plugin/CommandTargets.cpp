/*
 * Turns a name or the active selection into a single node handle. resolveDeformerTarget goes
 * through selectNamed when a name was given, then applies the same type check to either source.
 */
#include "plugin/CommandTargets.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>

#include "plugin/StatusCheck.h"
#include "plugin/VorlanDeformer.h"

namespace vorlan {

namespace {

MStatus refuse(const MString& message) {
    MGlobal::displayError(message);
    return MStatus::kFailure;
}

}  // namespace

MStatus selectNamed(const char* command, const MString& name, MSelectionList& list) {
    // MSelectionList::add appends, so leftovers would spoil the count below.
    list.clear();
    if (!list.add(name)) return refuse(MString(command) + ": no object matches name " + name + ".");
    // One pattern such as `body*` can add several objects in a single call.
    if (list.length() != 1) return refuse(MString(command) + ": " + name + " matches more than one object.");
    return MStatus::kSuccess;
}

MStatus resolveDeformerTarget(const char* command, const MString& name, bool named, MObject& deformer) {
    MSelectionList list;
    if (named) {
        MStatus status = selectNamed(command, name, list);
        if (!status) return status;
    } else {
        VORLAN_CHECK(MGlobal::getActiveSelectionList(list, true));
        if (list.length() == 0)
            return refuse(MString(command) + " requires a vorlan node argument or selected vorlan node.");
    }
    // Safe to index 0: both branches above have ensured at least one item.
    VORLAN_CHECK(list.getDependNode(0, deformer));
    MStatus status;
    const MFnDependencyNode node(deformer, &status);
    VORLAN_CHECK(status);
    if (node.typeName() != VorlanDeformer::kTypeName)
        return refuse(MString(command) + " target must be a vorlan deformer node.");
    return MStatus::kSuccess;
}

}  // namespace vorlan
