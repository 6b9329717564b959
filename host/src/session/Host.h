// The host's process-wide state: registered node types and commands, loaded plug-ins, the scene's
// nodes, the active selection, the undo queue, the message log and the result of the running
// command. Everything runs on the one command thread, as the host's scripting does.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <maya/MDGContext.h>
#include <maya/MPoint.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MSyntax.h>
#include <maya/MVector.h>
#include <vorlanhost/TestHost.h>

#include "scene/Node.h"

namespace vorlanhost {

struct CommandDef {
    std::string name;
    MCreatorFunction creator = nullptr;
    MCreateSyntaxFunction syntax = nullptr;
    std::string pluginName;  // empty for built-in commands
};

struct PluginRecord : HostObject {
    MFn::Type apiType() const override { return MFn::kPlugin; }
    std::string name, path, vendor = "Unknown", version = "Unknown", apiVersion = "Any";
    // The interface procedures of registerUI. This host is a batch session without MEL, so it
    // keeps them to be asked about and calls none.
    std::string uiCreation, uiDeletion, uiCreationBatch, uiDeletionBatch;
    void* handle = nullptr;
};

// The result of one command, as it set it.
struct CommandResult {
    enum Kind { None, Int, Double, String, IntArray, DoubleArray, StringArray };
    Kind kind = None;
    std::vector<std::string> strings;
    std::vector<double> doubles;
    std::vector<int> ints;
    std::vector<std::string> asStrings() const;
};

// The scene's perspective camera as the view commands place it: the eye looks at `target`
// with `up` as the screen's up, through a horizontal field of view (the host's cameras keep the
// horizontal angle when the picture's aspect changes); orthographic, `orthoWidth` world units
// fit across the picture. A new scene's camera is the host's default "persp" placement.
struct ViewCamera {
    MPoint eye = MPoint(28.0, 21.0, 28.0);
    MPoint target = MPoint(0.0, 0.0, 0.0);
    MVector up = MVector(0.0, 1.0, 0.0);
    double horizontalFovDegrees = 54.43;  // a 35 mm lens on the default 36 mm film back
    bool orthographic = false;
    double orthoWidth = 30.0;
};

struct UndoRecord {
    std::string text;
    std::unique_ptr<MPxCommand> command;
};

struct Host {
    static Host& get();

    // Types and commands.
    std::vector<std::shared_ptr<NodeType>> types;
    std::shared_ptr<NodeType> findType(const std::string& name) const;
    std::shared_ptr<NodeType> findType(unsigned int id) const;
    NodeType* initializing = nullptr;  // the type whose initialize function is running
    std::map<std::string, CommandDef> commands;

    // Plug-ins.
    std::vector<std::shared_ptr<PluginRecord>> plugins;
    std::shared_ptr<PluginRecord> findPlugin(const std::string& nameOrPath) const;

    // Scene.
    std::vector<std::shared_ptr<Node>> nodes;
    std::vector<std::weak_ptr<Node>> allNodes;  // every node ever made, for plug-in unloading
    std::map<std::string, Node*> byName;
    Node* findNode(const std::string& name) const;

    MSelectionList activeSelection;
    std::deque<UndoRecord> undoQueue, redoQueue;
    std::vector<Paintable> paintables;

    // Messages. Echoed info goes to stdout, warnings and errors to stderr with the host's
    // prefixes ("// Warning: ", "// Error: "); a batch run sets `messageContext` to the script's
    // place ("file: scene.mel line 4: ") and echoed warnings and errors carry it after the prefix.
    std::vector<Message> log;
    bool echo = true;
    std::string messageContext;
    void message(MessageKind kind, const std::string& text);

    // Results: one frame per running command (nested commands push their own).
    std::vector<CommandResult> results;
    CommandResult& result();

    MDGContext currentContext;
    // Parallel evaluation mode: nodes get preEvaluation before they compute instead of
    // setDependentsDirty while dirtiness spreads (the plain dependency-graph mode).
    bool parallelEvaluation = false;
    // The evaluation manager's mode as the evaluationManager command names it ("off" is the
    // dependency graph; "serial" and "parallel" both evaluate in the parallel mode above), and
    // whether its "deformer" evaluator (GPU deformers) is on: it works only while the mode is
    // not "off", as in the host.
    std::string evaluationManagerMode = "off";
    bool deformerEvaluator = false;
    // The viewport's camera, placed by viewPlace and viewFit.
    ViewCamera camera;
    // Test switch: plug writes change values without telling anyone (no dirty propagation), as
    // an edit the node never heard of.
    bool silentEdits = false;
    // The batch program's own folder, searched last for plug-ins named without a path.
    std::string lastPlugInFolder;

    // Counts edits of the scene (values written, dirtiness spread, DAG and node changes): what a
    // cache of derived data compares to know that nothing it was made from has changed.
    unsigned long long sceneGeneration = 0;
    void sceneChanged() { ++sceneGeneration; }

    // Long computations since the last new scene, the test's Esc press (MComputation) and the
    // test's slow closest-point queries.
    std::vector<ComputationRecord> computations;
    int interruptAfterChecks = -1;
    double closestPointDelay = 0.0;
    // The test's spoiling of polyReduce's results.
    ReduceFault reduceFault = ReduceFault::None;

    // Component groups by group id: the vertex indices (sorted, unique) a deformer's input
    // element works on. A group id absent here means every vertex.
    std::map<int, std::vector<int>> componentGroups;
    int nextGroupId = 1;

private:
    Host();
};

// The host's built-in node types and commands, registered once at start-up.
void registerBuiltinTypes(Host& host);
// The geometry filter, deformer and locator base types.
void registerGeometryFilterTypes(Host& host);
void registerBuiltinCommands(Host& host);
// Creates the nodes every new scene has.
void createDefaultNodes();
// Empties the scene as a new file does: every node, the selection, the undo queue and the
// camera; the default nodes come back. The message log and the session settings (evaluation
// mode, loaded plug-ins) stay.
void resetScene();

}  // namespace vorlanhost
