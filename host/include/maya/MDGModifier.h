// Records graph edits and performs them on doIt; undoIt reverses what doIt did, exactly: a
// deleted node comes back as the same node, with its name, values, connections and DAG place.
// doIt after undoIt performs the edits again. Edits added after a doIt run on the next doIt.
#pragma once

#include <memory>
#include <vector>

#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

namespace vorlanhost {
struct ModifierOp;
}

class MDGModifier {
public:
    MDGModifier();
    virtual ~MDGModifier();
    MDGModifier(const MDGModifier&) = delete;
    MDGModifier& operator=(const MDGModifier&) = delete;

    // The node exists (and can be edited through function sets) at once, but joins the scene
    // on doIt. An unknown type fails with kInvalidParameter.
    MObject createNode(const MString& type, MStatus* ReturnStatus = NULL);
    MObject createNode(const MTypeId& typeId, MStatus* ReturnStatus = NULL);
    MStatus deleteNode(const MObject& node);
    MStatus deleteNode(const MObject& node, bool includeParents);
    MStatus renameNode(const MObject& node, const MString& newName);
    MStatus connect(const MPlug& source, const MPlug& dest);
    MStatus connect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                    const MObject& destAttr);
    MStatus disconnect(const MPlug& source, const MPlug& dest);
    MStatus disconnect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                       const MObject& destAttr);
    MStatus newPlugValueString(const MPlug& plug, const MString& value);
    MStatus newPlugValueDouble(const MPlug& plug, double value);
    MStatus newPlugValueInt(const MPlug& plug, int value);
    MStatus newPlugValueBool(const MPlug& plug, bool value);
    MStatus newPlugValueShort(const MPlug& plug, short value);
    MStatus newPlugValueFloat(const MPlug& plug, float value);
    MStatus newPlugValue(const MPlug& plug, MObject& value);
    // The command runs on doIt with undo recorded into this modifier; undoIt undoes it.
    MStatus commandToExecute(const MString& command);
    // No Python here: kNotImplemented.
    MStatus pythonCommandToExecute(const MString& command);
    MStatus addAttribute(const MObject& node, const MObject& attribute);

    // Stops at the first failing edit and returns its status; the edits done before stay done
    // (undoIt reverses them).
    MStatus doIt();
    MStatus undoIt();

#ifdef VORLAN_HOST_INTERNALS
    MStatus removeAttribute(const MObject& node, const MObject& attribute);

protected:
    void add(vorlanhost::ModifierOp* op);
#endif

private:
    std::vector<std::unique_ptr<vorlanhost::ModifierOp>> ops_;
    size_t done_ = 0;
};
