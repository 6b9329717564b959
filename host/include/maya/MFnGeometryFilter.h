// Function set for geometry filters (deformers): which geometries a node drives and how its
// input and output elements map to shapes. An index here is the logical index of input[] and
// outputGeom[] (the multi index handed to deform).
#pragma once

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MObjectArray.h>

class MFnGeometryFilter : public MFnDependencyNode {
public:
    MFnGeometryFilter() = default;
    MFnGeometryFilter(MObject& object, MStatus* ReturnStatus = NULL);
    MFnGeometryFilter(const MObject& object, MStatus* ReturnStatus = NULL);

    // Elements of outputGeom that are connected to something downstream.
    unsigned int numOutputConnections(MStatus* ReturnStatus = NULL) const;
    unsigned int indexForOutputConnection(unsigned int connectionIndex, MStatus* ReturnStatus = NULL) const;
    // The index whose output (through any deformers stacked after this one) reaches the shape.
    unsigned int indexForOutputShape(const MObject& shape, MStatus* ReturnStatus = NULL) const;
    // The shape upstream of input[index] (through deformers stacked before this one): the
    // intermediate "Orig" shape of a deformed mesh.
    MObject inputShapeAtIndex(unsigned int index, MStatus* ReturnStatus = NULL) const;
    // The shape that outputGeom[index] finally reaches.
    MObject outputShapeAtIndex(unsigned int index, MStatus* ReturnStatus = NULL) const;
    MStatus getPathAtIndex(unsigned int index, MDagPath& path) const;
    MStatus getInputGeometry(MObjectArray& objects) const;
    MStatus getOutputGeometry(MObjectArray& objects) const;
    unsigned int indexForGroupId(unsigned int groupId, MStatus* ReturnStatus = NULL) const;
    unsigned int groupIdAtIndex(unsigned int index, MStatus* ReturnStatus = NULL) const;
    // Deformer sets are not modelled (membership lives with the group id): a null object and
    // kNotImplemented.
    MObject deformerSet(MStatus* ReturnStatus = NULL) const;
    float envelope(MStatus* ReturnStatus = NULL) const;
    MStatus setEnvelope(float envelope);

protected:
    bool compatible(const MObject& o) const override;
};
