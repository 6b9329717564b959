// The vorlanBind command: binds a scales mesh to a body mesh. It reads the two meshes in world
// space, runs the core's bind builder with the host's closest-point query on the body, creates a
// vorlan deformer on the scales mesh with the host's deformer command, stores the bind text in
// bindData, connects the body's world mesh to driverMesh, shows a one-line summary and returns
// the node's name. Undo deletes the node; redo brings it back.
//
// Undo and redo: the first redoIt creates the node, then deletes it through a recorded deletion
// and at once undoes that deletion, so from then on undo replays the deletion and redo undoes it,
// and the bind text need not be kept.
#pragma once

#include <cstdint>

#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MObjectHandle.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include "core/bind/BindBuilder.h"
#include "plugin/RecordedDeletion.h"

namespace vorlan {

class VorlanBindCommand : public MPxCommand {
public:
    static constexpr const char* kCommandName = "vorlanBind";

    VorlanBindCommand() = default;
    ~VorlanBindCommand() override;

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return true; }

    static void* creator();
    // The nine option flags, each with one value, and at most two string objects.
    static MSyntax newSyntax();

private:
    MStatus build();
    MStatus createNode();
    void deleteHalfMadeNode();

    MDagPath scalesPath_;
    MDagPath bodyPath_;
    MString bindText_;  // emptied once the node holds it
    MString nodeName_;
    std::uint32_t islandCount_ = 0;
    BindOptions options_;
    bool created_ = false;  // the node exists because of this command
    MObjectHandle node_;
    RecordedDeletion deletion_;  // the node's deletion, once undo has a state
};

}  // namespace vorlan
