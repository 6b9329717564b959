// MGlobal.
#include <maya/MGlobal.h>

#include "commands/CommandEngine.h"
#include "session/Host.h"

using vorlanhost::CommandResult;
using vorlanhost::Host;

namespace {
// Common path of the executeCommand overloads that take a command. A null result means the caller
// wants the status alone.
MStatus run(const MString& command, bool display, bool undo, CommandResult* result) {
    vorlanhost::ExecuteOptions options;
    options.display = display;
    options.undo = undo;
    return vorlanhost::executeText(command.str(), options, result);
}
}  // namespace

MStatus MGlobal::executeCommand(const MString& command, bool display, bool undo) {
    return run(command, display, undo, nullptr);
}
MStatus MGlobal::executeCommand(const MString& command, MStringArray& result, bool display, bool undo) {
    CommandResult r;
    const MStatus st = run(command, display, undo, &r);
    // The caller's array is replaced whatever the status, so its earlier contents are lost even
    // when the command fails.
    result.clear();
    for (const std::string& s : r.asStrings()) result.append(MString(s.c_str()));
    return st;
}
MStatus MGlobal::executeCommand(const MString& command, MString& result, bool display, bool undo) {
    CommandResult r;
    const MStatus st = run(command, display, undo, &r);
    const auto strings = r.asStrings();
    // Keeps the first string alone; a command without a result gives an empty string.
    result = strings.empty() ? MString() : MString(strings[0].c_str());
    return st;
}
MStatus MGlobal::executeCommand(const MString& command, int& result, bool display, bool undo) {
    CommandResult r;
    const MStatus st = run(command, display, undo, &r);
    // Integers win over doubles, and a double is cut toward zero, so 2.7 becomes 2. The fallback 0
    // looks like a real result, so callers need the status to tell failure from zero.
    result = !r.ints.empty() ? r.ints[0] : (!r.doubles.empty() ? static_cast<int>(r.doubles[0]) : 0);
    return st;
}
MStatus MGlobal::executeCommand(const MString& command, double& result, bool display, bool undo) {
    CommandResult r;
    const MStatus st = run(command, display, undo, &r);
    // The reverse preference of the int overload: doubles first, then the first integer widened.
    result = !r.doubles.empty() ? r.doubles[0] : (!r.ints.empty() ? r.ints[0] : 0.0);
    return st;
}
MStatus MGlobal::executeCommand(const MString& command, MIntArray& result, bool display, bool undo) {
    CommandResult r;
    const MStatus st = run(command, display, undo, &r);
    // Copies the integer results alone; doubles are not converted here as they are in the scalar
    // overload.
    result.items() = r.ints;
    return st;
}
MStatus MGlobal::executeCommand(const MString& command, MDoubleArray& result, bool display, bool undo) {
    CommandResult r;
    const MStatus st = run(command, display, undo, &r);
    result.items() = r.doubles;
    // Integers are widened one by one when there are no doubles, so a command returning 1 2 3
    // still fills the array.
    if (r.doubles.empty())
        for (int i : r.ints) result.append(i);
    return st;
}
MStatus MGlobal::executePythonCommand(const MString&, bool, bool) {
    // The text is not run, and callers learn that from the status.
    return MStatus::kNotImplemented;
}
MStatus MGlobal::executeCommandOnIdle(const MString& command, bool display) {
    // Runs at once instead of queueing, so the returned status is that of the command itself.
    return executeCommand(command, display);
}

MStatus MGlobal::getActiveSelectionList(MSelectionList& dest, bool) {
    // Pruning works on the host's own list, not on the copy, so this getter also shrinks the
    // shared selection when objects have been deleted.
    Host::get().activeSelection.pruneDeleted();
    dest = Host::get().activeSelection;
    return MStatus::kSuccess;
}
// Edits the host's active selection in place through the reference, so each mode takes effect
// immediately.
MStatus MGlobal::setActiveSelectionList(const MSelectionList& src, ListAdjustment mode) {
    MSelectionList& active = Host::get().activeSelection;
    switch (mode) {
        case kReplaceList:
            active = src;
            break;
        case kXORWithList:
            active.merge(src, MSelectionList::kXORWithList);
            break;
        case kAddToList:
            active.merge(src, MSelectionList::kMergeNormal);
            break;
        case kRemoveFromList:
            active.merge(src, MSelectionList::kRemoveFromList);
            break;
        case kAddToHeadOfList: {
            // The remaining entries must be saved before active is overwritten. With active a b c
            // and src c d, rest is a b and the outcome is c d a b, so an object in both lists
            // moves to the front.
            MSelectionList rest = active;
            rest.merge(src, MSelectionList::kRemoveFromList);
            active = src;
            active.merge(rest, MSelectionList::kMergeNormal);
            break;
        }
    }
    return MStatus::kSuccess;
}
MStatus MGlobal::selectCommand(const MSelectionList& src, ListAdjustment mode) {
    return setActiveSelectionList(src, mode);
}
MStatus MGlobal::selectByName(const MString& name, ListAdjustment mode) {
    MSelectionList list;
    const MStatus st = list.add(name);
    // A name that cannot be added leaves the active selection as it was.
    if (!st) return st;
    return setActiveSelectionList(list, mode);
}
MStatus MGlobal::clearSelectionList() {
    return Host::get().activeSelection.clear();
}
MStatus MGlobal::getSelectionListByName(const MString& name, MSelectionList& list) {
    // Cleared first, so the list's old entries are gone even if the name is not found.
    list.clear();
    return list.add(name);
}

void MGlobal::displayInfo(const MString& text) {
    // The three display calls differ in message kind alone; the host decides what becomes of the
    // text.
    Host::get().message(vorlanhost::MessageKind::Info, text.str());
}
void MGlobal::displayWarning(const MString& text) {
    Host::get().message(vorlanhost::MessageKind::Warning, text.str());
}
void MGlobal::displayError(const MString& text) {
    Host::get().message(vorlanhost::MessageKind::Error, text.str());
}

int MGlobal::apiVersion() {
    // A constant fixed when the host is built. The version string below is a separate literal, so
    // changing one does not change the other.
    return MAYA_API_VERSION;
}
MString MGlobal::mayaVersion() {
    return "2024";
}
