// The test-facing side of the built-in host: a fresh scene, meshes from arrays in one call,
// commands run with their result and the messages they produced, and read access to what the
// host remembers (message log, paintable attributes, undo depth).
#pragma once

#include <array>
#include <string>
#include <vector>

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

namespace vorlanhost {

enum class MessageKind { Info, Warning, Error, ApiError };

struct Message {
    MessageKind kind = MessageKind::Info;
    std::string text;
    bool operator==(const Message& o) const { return kind == o.kind && text == o.text; }
};

struct CommandRun {
    MStatus status;
    std::vector<std::string> result;  // the command result as strings
    std::vector<Message> messages;    // everything logged while it ran
    bool ok() const { return status == MStatus::kSuccess; }
};

struct Paintable {
    std::string attrType, shapeMode, nodeType, attribute;
};

// Deletes every node, clears the selection, the undo queue and the message log, and creates
// the default nodes of a new scene (the shading engines initialShadingGroup and
// initialParticleSE). Loaded plug-ins stay loaded.
void newScene();

// Runs command text as a user's script would: echo off, undo on.
CommandRun run(const std::string& text);

// Calls a registered command's doIt on these arguments exactly as given (unquoted items), past
// the host's syntax check, and does not keep it for undo: for tests of a command's own parsing
// of argument lists the host would have refused.
CommandRun runDoIt(const std::string& command, const std::vector<std::string>& args);

// Creates a transform named `name` with a mesh shape `name`Shape from flat arrays (xyz per
// point). Returns the path to the shape; a bad mesh fails the test loudly (throws).
MDagPath createMesh(const std::string& name, const std::vector<std::array<double, 3>>& points,
                    const std::vector<int>& polygonCounts, const std::vector<int>& polygonConnects);

// The node with this name, or a null object.
MObject findNode(const std::string& name);

const std::vector<Message>& messages();
void clearMessages();
// Whether stderr echo of messages is on (default on).
void setEcho(bool on);

// How the scene evaluates: the plain dependency graph (nodes hear setDependentsDirty while
// dirtiness spreads) or the parallel evaluation mode (nodes get preEvaluation with their dirty
// plugs right before they compute). newScene goes back to the dependency graph.
enum class EvaluationMode { DependencyGraph, Parallel };
void setEvaluationMode(EvaluationMode mode);

// While on, plug writes store their values without dirtying anything: an edit behind the nodes'
// backs, for tests that show what a node does not read again. newScene turns it off.
void setSilentEdits(bool on);

// The interface procedures a loaded plug-in registered (MFnPlugin::registerUI), empty when it
// registered none or is not loaded.
struct PluginUi {
    std::string creation, deletion, creationBatch, deletionBatch;
};
PluginUi pluginUi(const std::string& plugin);

const std::vector<Paintable>& paintables();
size_t undoDepth();
size_t redoDepth();

// What one long computation (MComputation) showed the user, from beginComputation on.
struct ComputationRecord {
    bool progressBar = false, interruptable = false, waitCursor = false;
    int progressMin = 0, progressMax = 100;
    std::vector<int> progress;          // every setProgress value, in order
    std::vector<std::string> statuses;  // every setProgressStatus text
    int interruptChecks = 0;            // isInterruptRequested calls
    bool interrupted = false;           // one of them answered true
    bool ended = false;                 // endComputation was called
};
const std::vector<ComputationRecord>& computations();
// The user presses Esc during interruptable computations: each one's `checks`-th
// isInterruptRequested call (counting from 1) and every later one answer true. A negative value
// (the default, and after newScene) means nobody does.
void interruptComputationAfter(int checks);

// A slow host: every closest-point query on a mesh takes at least this long (0, the default and
// after newScene, adds nothing). For tests of what a long operation shows the user.
void setClosestPointDelay(double seconds);

// What a host's polygon reduction may do to a mesh and this one never does (it joins no pieces,
// removes none and copies face-vertex UVs exactly), for tests of the checks that catch it. While
// set, every mesh polyReduce reduces is then spoiled once more. newScene sets None.
enum class ReduceFault {
    None,
    MergePieces,  // the first vertex of the last face is welded onto the first vertex of the first face
    DropPiece,    // the connected piece holding the last face is removed, vertices and all
    NudgeUV,      // the last UV of the current UV set moves by 2e-4 in u
};
void setReduceFault(ReduceFault fault);

}  // namespace vorlanhost
