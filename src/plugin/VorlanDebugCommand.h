// The "vorlanDebugDraw" command: manages the debug locators of one vorlan deformer. It creates a
// locator linked to the deformer (replacing an earlier locator of the same name that belongs to
// the same deformer), removes such locators with -clear, or returns the deformer's JSON contact
// report with -report. Creating and clearing are undoable through two DAG modifiers: one holds
// the deletions, the other the new locator.
#pragma once

#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

namespace vorlan {

// The command's arguments after parsing.
struct DebugArgs {
    MString target;       // the positional argument: the deformer; empty: the selection's first
    MString locatorName;  // -name; empty: "vorlanDebug_" + the sanitised deformer name
    short mode = 0;       // -mode, as the locator's debugMode
    bool clear = false;
    bool report = false;
    bool edges = true;
    bool collision = true;
    bool lift = false;
    bool xray = false;
};

class VorlanDebugCommand : public MPxCommand {
public:
    static constexpr const char* kCommandName = "vorlanDebugDraw";

    VorlanDebugCommand() = default;
    ~VorlanDebugCommand() override;

    static void* creator();
    static MSyntax newSyntax();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;

private:
    MStatus create(const MObject& deformer, const MString& name, const DebugArgs& args);
    MStatus selectLocator();

    MDagModifier removeModifier_;
    MDagModifier createModifier_;
    MObject locatorTransform_;
    MSelectionList previousSelection_;
    bool undoable_ = false;
    bool created_ = false;
};

// Reads the raw argument list item by item (flags matched exactly, short or long form). A bad
// argument shows its error and fails.
MStatus parseDebugArgs(const MArgList& list, DebugArgs& args);

}  // namespace vorlan
