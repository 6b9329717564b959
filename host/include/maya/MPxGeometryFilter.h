// Base of node types that deform geometry. The host owns the attributes: input[] (each element
// holds one inputGeom and the groupId of the membership on it), outputGeom[] and envelope.
// Evaluating outputGeom[i] copies input[i].inputGeom to it and calls deform with an iterator
// over the members of that geometry and the geometry's local-to-world matrix; a node whose
// nodeState is "has no effect" (1) passes its input through without deform. deform is called
// whatever the envelope is: honouring it is the node's business.
#pragma once

#include <maya/MMatrix.h>
#include <maya/MPxNode.h>

class MItGeometry;
class MDagModifier;

class MPxGeometryFilter : public MPxNode {
public:
    enum DeformationDetails { kDeformsUVs = 1 << 1, kDeformsColors = 1 << 2 };

    MPxGeometryFilter();
    ~MPxGeometryFilter() override;
    MPxNode::Type type() const override { return kGeometryFilter; }

    // The host's evaluation of outputGeom (see above); other plugs: kUnknownParameter.
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    // Default: leaves the points alone.
    virtual MStatus deform(MDataBlock& block, MItGeometry& iter, const MMatrix& mat, unsigned int multiIndex);
    virtual MObject& accessoryAttribute() const;
    virtual MStatus accessoryNodeSetup(MDagModifier& cmd);
    void setUseExistingConnectionWhenSetEditing(bool state);
    MStatus setDeformationDetails(unsigned int flags);

    static MObject input;
    static MObject inputGeom;
    static MObject groupId;
    static MObject outputGeom;
    static MObject envelope;
};
