// Base of every node implementation, built-in and plug-in alike. The host creates the node
// through its type's creator, then calls postConstructor. compute is called when a dirty plug
// of the node is read (pull evaluation); setDependentsDirty when one of its plugs is dirtied.
//
// addAttribute and attributeAffects are static because they are called from a type's initialize
// function: they apply to the node type being registered at that moment.
#pragma once

#include <maya/MDGContext.h>
#include <maya/MDataBlock.h>
#include <maya/MEvaluationNode.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MPxNode {
public:
    enum Type {
        kDependNode = 0,
        kLocatorNode = 1,
        kDeformerNode = 2,
        kManipContainer = 3,
        kSurfaceShape = 4,
        kFieldNode = 5,
        kEmitterNode = 6,
        kSpringNode = 7,
        kIkSolverNode = 8,
        kHardwareShader = 9,
        kHwShaderNode = 10,
        kTransformNode = 11,
        kObjectSet = 12,
        kFluidEmitterNode = 13,
        kImagePlaneNode = 14,
        kParticleAttributeMapperNode = 15,
        kCameraSetNode = 16,
        kConstraintNode = 17,
        kManipulatorNode = 18,
        kMotionPathNode = 19,
        kClientDeviceNode = 20,
        kThreadedDeviceNode = 21,
        kAssembly = 22,
        kSkinCluster = 23,
        kGeometryFilter = 24,
        kBlendShape = 25,
        kLast = 26
    };
    enum SchedulingType {
        kParallel,
        kSerial,
        kGloballySerial,
        kUntrusted,
        kSchedulingTypeLast,
        kDefaultScheduling = kSerial
    };
    enum PostEvaluationType { kEvaluatedIndirectly = 0, kEvaluatedDirectly, kLeaveDirty };

    MPxNode() = default;
    virtual ~MPxNode();
    virtual void postConstructor() {}

    // Default: kUnknownParameter (the node computes nothing itself).
    virtual MStatus compute(const MPlug& plug, MDataBlock& block);
    virtual MStatus setDependentsDirty(const MPlug& plug, MPlugArray& plugArray);
    virtual MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode);
    virtual MStatus postEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode,
                                   PostEvaluationType evalType);
    virtual SchedulingType schedulingType() const { return kDefaultScheduling; }
    virtual Type type() const { return kDependNode; }

    virtual MTypeId typeId() const;
    virtual MString typeName() const;
    virtual MString name() const;
    virtual MObject thisMObject() const;

    static MStatus addAttribute(const MObject& attr);
    static MStatus attributeAffects(const MObject& whenChanges, const MObject& isAffected);
    static MStatus attributeAffects(const MObject& whenChanges, const MObject& isAffected,
                                    bool affectsTopology);
    static MStatus inheritAttributesFrom(const MString& parentClassName);

    static MObject message;
    static MObject isHistoricallyInteresting;
    static MObject caching;
    static MObject state;
    static MObject frozen;

private:
    friend struct vorlanhost::Node;
    vorlanhost::Node* node_ = nullptr;  // set by the host right after the creator returns
};

// Creator and initializer signatures used by registration.
typedef void* (*MCreatorFunction)();
typedef MStatus (*MInitializeFunction)();
