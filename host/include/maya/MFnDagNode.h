// Function set for DAG nodes (transforms and shapes). Attached through a path it also knows
// which instance it speaks about.
#pragma once

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>

class MFnDagNode : public MFnDependencyNode {
public:
    enum { kNextPos = 0xff };

    MFnDagNode() = default;
    MFnDagNode(MObject& object, MStatus* ReturnStatus = NULL);
    MFnDagNode(const MObject& object, MStatus* ReturnStatus = NULL);
    MFnDagNode(const MDagPath& path, MStatus* ReturnStatus = NULL);

    // A shape type without a parent gets a new transform, which is returned.
    MObject create(const MString& type, MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    MObject create(const MString& type, const MString& name, MObject& parent = MObject::kNullObj,
                   MStatus* ReturnStatus = NULL);
    MObject create(const MTypeId& typeId, MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    MObject create(const MTypeId& typeId, const MString& name, MObject& parent = MObject::kNullObj,
                   MStatus* ReturnStatus = NULL);

    unsigned int childCount(MStatus* ReturnStatus = NULL) const;
    MObject child(unsigned int i, MStatus* ReturnStatus = NULL) const;
    unsigned int parentCount(MStatus* ReturnStatus = NULL) const;
    MObject parent(unsigned int i, MStatus* ReturnStatus = NULL) const;
    // Makes child a child of this node; keepExistingParents adds an instance.
    MStatus addChild(MObject& child, unsigned int index = kNextPos, bool keepExistingParents = false);

    bool isIntermediateObject(MStatus* ReturnStatus = NULL) const;
    MStatus setIntermediateObject(bool);

    MString fullPathName(MStatus* ReturnStatus = NULL) const;
    MString partialPathName(MStatus* ReturnStatus = NULL) const;
    MStatus getPath(MDagPath& path) const;
    MDagPath dagPath(MStatus* ReturnStatus = NULL) const;
    MStatus getAllPaths(MDagPathArray& paths) const;

    bool isInstanced(bool indirect = true, MStatus* ReturnStatus = NULL) const;
    unsigned int instanceCount(bool total, MStatus* ReturnStatus = NULL) const;

    // This node's own (local) matrix.
    MMatrix transformationMatrix(MStatus* ReturnStatus = NULL) const;
    // Object-space bounds (of the mesh for a mesh shape; the union of children for a transform).
    MBoundingBox boundingBox(MStatus* ReturnStatus = NULL) const;

#ifdef VORLAN_HOST_INTERNALS
    MStatus setObject(const MDagPath& path);
    using MFnBase::setObject;
    MStatus removeChild(MObject& child);
#endif

protected:
    bool compatible(const MObject& o) const override;
    MDagPath path_;  // set when attached through a path
};
