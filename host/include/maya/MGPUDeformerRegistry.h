// Registration of GPU overrides for deformer node types.
#pragma once

#include <maya/MDataBlock.h>
#include <maya/MEvaluationNode.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

class MPxGPUDeformer;

// Describes one GPU override. The registry does not own it: it must outlive its registration.
class MGPUDeformerRegistrationInfo {
public:
    virtual ~MGPUDeformerRegistrationInfo() = default;
    virtual MPxGPUDeformer* createGPUDeformer() = 0;
    // Checks that depend on the graph (connections, outputs); run when the node first
    // evaluates on the GPU. Reasons go to messages (when given).
    virtual bool validateNodeInGraph(MDataBlock& block, const MEvaluationNode& evaluationNode,
                                     const MPlug& plug, MStringArray* messages) = 0;
    // Checks that depend on values; run when the node first evaluates on the GPU and again when
    // one of the type's conditional attributes was modified.
    virtual bool validateNodeValues(MDataBlock& block, const MEvaluationNode& evaluationNode,
                                    const MPlug& plug, MStringArray* messages) = 0;
    // Defaults: outputGeom and inputGeom of the geometry filter.
    virtual const MObject outputMeshAttribute();
    virtual const MObject inputMeshAttribute();
};

class MGPUDeformerRegistry {
public:
    // kInvalidParameter for an empty name or registrant or a null info; kFailure when the
    // registrant already registered the node type.
    static MStatus registerGPUDeformerCreator(const MString& nodeClassName, const MString& registrantId,
                                              MGPUDeformerRegistrationInfo* registrationInfo);
    // kNotFound when not registered. Overrides it created are terminated and destroyed.
    static MStatus deregisterGPUDeformerCreator(const MString& nodeClassName, const MString& registrantId);
    // kNotFound when the pair is not registered; kInvalidParameter for a null attribute.
    static MStatus addConditionalAttribute(const MString& nodeClassName, const MString& registrantId,
                                           const MObject& conditionalAttribute);
};
