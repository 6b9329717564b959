// MPxCommand: defaults, results and displays.
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>

#include "session/Host.h"

using vorlanhost::CommandResult;
using vorlanhost::Host;

// Gives commands their default undo, redo and syntax behaviour and collects what they return.
// Results go into the one CommandResult reached through Host: setResult() replaces it by way of
// reset(), while appendToResult() keeps its content by way of appendTo() and adds to a list. Both
// helpers return a reference to that shared object, and the caller then fills the list that fits
// its type. Messages pass straight on to MGlobal.
MPxCommand::~MPxCommand() = default;
MStatus MPxCommand::undoIt() {
    // Success without any work, so a command with nothing to undo need not override this.
    return MStatus::kSuccess;
}
MStatus MPxCommand::redoIt() {
    return MStatus::kSuccess;
}
bool MPxCommand::isUndoable() const {
    return undoable_;
}
bool MPxCommand::hasSyntax() const {
    return true;
}
MSyntax MPxCommand::syntax() const {
    // Without a syntax function the command gets an empty MSyntax.
    return syntaxFn_ ? syntaxFn_() : MSyntax();
}
MString MPxCommand::commandString() const {
    return text_;
}
MStatus MPxCommand::setUndoable(bool on) {
    undoable_ = on;
    return MStatus::kSuccess;
}

namespace {
CommandResult& reset(CommandResult::Kind kind) {
    CommandResult& r = Host::get().result();
    // Assigning a fresh object empties every list, so a string set after a number leaves no old
    // number behind.
    r = CommandResult();
    r.kind = kind;
    return r;
}
// Appending turns a single result into an array of its kind.
CommandResult& appendTo(CommandResult::Kind arrayKind) {
    CommandResult& r = Host::get().result();
    // With no result yet, the caller's array kind is used and the tests below no longer match.
    // After setResult(3), appendToResult(4) turns Int into IntArray with ints 3 and 4.
    if (r.kind == CommandResult::None) r.kind = arrayKind;
    if (r.kind == CommandResult::Int) r.kind = CommandResult::IntArray;
    if (r.kind == CommandResult::Double) r.kind = CommandResult::DoubleArray;
    if (r.kind == CommandResult::String) r.kind = CommandResult::StringArray;
    return r;
}
}  // namespace

void MPxCommand::setResult(unsigned int v) {
    reset(CommandResult::Int).ints = {static_cast<int>(v)};
}
void MPxCommand::setResult(int v) {
    reset(CommandResult::Int).ints = {v};
}
void MPxCommand::setResult(double v) {
    reset(CommandResult::Double).doubles = {v};
}
void MPxCommand::setResult(bool v) {
    reset(CommandResult::Int).ints = {v ? 1 : 0};
}
void MPxCommand::setResult(const char* v) {
    // Null becomes an empty string, because a std::string must not be built from a null pointer.
    reset(CommandResult::String).strings = {v ? v : ""};
}
void MPxCommand::setResult(const MString& v) {
    reset(CommandResult::String).strings = {v.str()};
}
void MPxCommand::setResult(const MIntArray& v) {
    reset(CommandResult::IntArray).ints = v.items();
}
void MPxCommand::setResult(const MDoubleArray& v) {
    reset(CommandResult::DoubleArray).doubles = v.items();
}
void MPxCommand::setResult(const MStringArray& v) {
    CommandResult& r = reset(CommandResult::StringArray);
    for (const MString& s : v) r.strings.push_back(s.str());
}
void MPxCommand::appendToResult(int v) {
    appendTo(CommandResult::IntArray).ints.push_back(v);
}
void MPxCommand::appendToResult(double v) {
    appendTo(CommandResult::DoubleArray).doubles.push_back(v);
}
void MPxCommand::appendToResult(bool v) {
    appendTo(CommandResult::IntArray).ints.push_back(v ? 1 : 0);
}
void MPxCommand::appendToResult(const char* v) {
    appendTo(CommandResult::StringArray).strings.push_back(v ? v : "");
}
void MPxCommand::appendToResult(const MString& v) {
    appendTo(CommandResult::StringArray).strings.push_back(v.str());
}
void MPxCommand::appendToResult(const MStringArray& v) {
    CommandResult& r = appendTo(CommandResult::StringArray);
    for (const MString& s : v) r.strings.push_back(s.str());
}
void MPxCommand::clearResult() {
    // Back to None, so the next append chooses the kind afresh.
    reset(CommandResult::None);
}

void MPxCommand::displayInfo(const MString& s) {
    MGlobal::displayInfo(s);
}
void MPxCommand::displayWarning(const MString& s, bool) {
    MGlobal::displayWarning(s);
}
void MPxCommand::displayError(const MString& s, bool) {
    MGlobal::displayError(s);
}
