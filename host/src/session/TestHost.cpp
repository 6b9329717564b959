// The test-facing API.
#include <vorlanhost/TestHost.h>

#include <maya/MArgList.h>
#include <maya/MFnMesh.h>
#include <maya/MPxCommand.h>

#include <memory>
#include <stdexcept>

#include "commands/CommandEngine.h"
#include "gpu/GpuDeformers.h"
#include "scene/Graph.h"
#include "session/Host.h"

namespace vorlanhost {

// A node that could not be made is skipped without an error.
void createDefaultNodes() {
    for (const char* name : {"initialShadingGroup", "initialParticleSE"}) {
        MStatus st;
        auto node = makeNode(Host::get().findType("shadingEngine"), name, &st);
        if (node) insertNode(node);
    }
}

// Empties the scene but keeps the message log and the test settings, which newScene resets as
// well. Undo, redo and selection are cleared first so that they hold no nodes while the nodes are
// deleted.
void resetScene() {
    Host& host = Host::get();
    host.undoQueue.clear();
    host.redoQueue.clear();
    host.activeSelection.clear();
    // The pointers are copied out because deleting nodes changes host.nodes, which must not happen
    // while it is being walked.
    std::vector<Node*> all;
    for (const auto& n : host.nodes) all.push_back(n.get());
    deleteNodes(all);
    host.currentContext = MDGContext();
    host.componentGroups.clear();
    host.camera = ViewCamera();
    createDefaultNodes();
}

// The log is cleared after resetScene, so messages caused by deleting the old scene do not reach
// the next test.
void newScene() {
    Host& host = Host::get();
    resetScene();
    host.log.clear();
    setEvaluationMode(EvaluationMode::DependencyGraph);
    host.deformerEvaluator = false;
    host.silentEdits = false;
    setGpuEvaluation(false);
    setGpuRegistrationFails(false);
    host.computations.clear();
    host.interruptAfterChecks = -1;
    host.closestPointDelay = 0.0;
    host.reduceFault = ReduceFault::None;
    setOpenCLCompilerHidden(false);
}

// The log size is taken first, so `messages` holds only what this run added: with 5 entries before
// and 2 new ones, entries 5 and 6 are copied. An index is used because growth of the log may
// invalidate iterators.
CommandRun run(const std::string& text) {
    Host& host = Host::get();
    const size_t first = host.log.size();
    CommandRun out;
    CommandResult result;
    ExecuteOptions options;
    options.undo = true;
    out.status = executeText(text, options, &result);
    out.result = result.asStrings();
    out.messages.assign(host.log.begin() + static_cast<long>(first), host.log.end());
    return out;
}

// Calls the command's doIt directly, without executeText, so the text is not parsed and no undo
// entry is made here. The instance is destroyed on return. An unknown command throws
// std::invalid_argument.
CommandRun runDoIt(const std::string& command, const std::vector<std::string>& args) {
    Host& host = Host::get();
    const size_t first = host.log.size();
    CommandRun out;
    const auto def = host.commands.find(command);
    if (def == host.commands.end()) throw std::invalid_argument("runDoIt: no command " + command);
    MArgList list;
    std::string text = command;
    for (const std::string& a : args) {
        list.append(MString(a.c_str()), false);
        text += " " + a;
    }
    std::unique_ptr<MPxCommand> instance(static_cast<MPxCommand*>(def->second.creator()));
    instance->hostSetup(MString(command.c_str()), MString(text.c_str()), def->second.syntax);
    // Gives the command a result slot of its own, read and removed after doIt, so the results of
    // an enclosing command stay untouched.
    host.results.emplace_back();
    out.status = instance->doIt(list);
    out.result = host.results.back().asStrings();
    host.results.pop_back();
    out.messages.assign(host.log.begin() + static_cast<long>(first), host.log.end());
    return out;
}

// With no parent given, create makes a transform and a mesh shape under it. "box" names them "box"
// and "boxShape", and the returned path leads to the shape. Arrays that create rejects throw
// std::invalid_argument.
MDagPath createMesh(const std::string& name, const std::vector<std::array<double, 3>>& points,
                    const std::vector<int>& polygonCounts, const std::vector<int>& polygonConnects) {
    MPointArray pts;
    for (const auto& p : points) pts.append(p[0], p[1], p[2]);
    MIntArray counts, connects;
    counts.items() = polygonCounts;
    connects.items() = polygonConnects;
    MStatus st;
    MFnMesh fn;
    const MObject transform = fn.create(static_cast<int>(pts.length()), static_cast<int>(counts.length()),
                                        pts, counts, connects, MObject::kNullObj, &st);
    if (!st) throw std::invalid_argument("createMesh: bad mesh arrays for " + name);
    setNodeName(*as<Node>(transform), name);
    setNodeName(*as<Node>(fn.object()), name + "Shape");
    return MDagPath::getAPathTo(fn.object());
}

// A name that resolves to nothing gives a null object instead of an error.
MObject findNode(const std::string& name) {
    Node* n = resolveNode(name);
    return n ? n->object() : MObject();
}

// Returns the live log, not a copy: later messages show up in it, and clearMessages or newScene
// empties it.
const std::vector<Message>& messages() {
    return Host::get().log;
}
void clearMessages() {
    Host::get().log.clear();
}
// Unlike silent edits, this setting is not among those newScene resets.
void setEcho(bool on) {
    Host::get().echo = on;
}
void setSilentEdits(bool on) {
    Host::get().silentEdits = on;
}

// Any mode other than Parallel is stored as "off".
void setEvaluationMode(EvaluationMode mode) {
    Host& host = Host::get();
    host.parallelEvaluation = mode == EvaluationMode::Parallel;
    host.evaluationManagerMode = host.parallelEvaluation ? "parallel" : "off";
    // What was dirtied before the switch is not news to the new mode.
    for (const auto& n : host.nodes) {
        n->modified.clear();
        n->preEvaluated = false;
    }
}

// A plug-in that is not loaded gives four empty strings.
PluginUi pluginUi(const std::string& plugin) {
    const auto record = Host::get().findPlugin(plugin);
    if (!record) return {};
    return {record->uiCreation, record->uiDeletion, record->uiCreationBatch, record->uiDeletionBatch};
}

const std::vector<Paintable>& paintables() {
    return Host::get().paintables;
}
size_t undoDepth() {
    return Host::get().undoQueue.size();
}
size_t redoDepth() {
    return Host::get().redoQueue.size();
}

const std::vector<ComputationRecord>& computations() {
    return Host::get().computations;
}
// newScene puts this back to -1.
void interruptComputationAfter(int checks) {
    Host::get().interruptAfterChecks = checks;
}
void setClosestPointDelay(double seconds) {
    Host::get().closestPointDelay = seconds;
}

// Stays in force across resetScene; newScene sets it back to None.
void setReduceFault(ReduceFault fault) {
    Host::get().reduceFault = fault;
}

}  // namespace vorlanhost
