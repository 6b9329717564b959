// The "vorlan" deformer node: holds one bind as text in bindData, takes the body through
// driverMesh, and moves the points of exactly one driven mesh with the core's CPU pipeline.
// Problems with the bind never fail an evaluation: the node passes its input through and warns,
// each distinct warning once.
#pragma once

#include <string>

#include <maya/MDGContext.h>
#include <maya/MDataBlock.h>
#include <maya/MEvaluationNode.h>
#include <maya/MItGeometry.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxDeformerNode.h>
#include <maya/MTypeId.h>

#include "core/deform/DeformPipeline.h"
#include "core/record/BindData.h"
#include "plugin/HostTopology.h"
#include "plugin/IslandWeights.h"

namespace vorlan {

class VorlanDeformer : public MPxDeformerNode {
public:
    static constexpr const char* kTypeName = "vorlan";
    static const MTypeId kTypeId;

    VorlanDeformer() = default;
    ~VorlanDeformer() override;

    static void* creator();
    static MStatus initialize();

    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;
    MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode) override;
    MStatus deform(MDataBlock& block, MItGeometry& iter, const MMatrix& world,
                   unsigned int multiIndex) override;

    // Node attributes, in the order they are created; the settings attributes are made from the
    // core's deformer settings table and live in DeformerAttributes.
    static MObject driverMesh;
    static MObject bindData;
    static MObject spacingWeights, spacingWeightList;
    static MObject collisionWeights, collisionWeightList;
    static MObject spacingBias, spacingBiasList;

private:
    void warnOnce(const std::string& text);
    MStatus readBind(MDataBlock& block);

    BindData bind_;
    bool bindDirty_ = true;
    bool bindValid_ = false;
    bool lastContextNormal_ = true;
    std::string lastWarning_;
    IslandWeightCaches weightCaches_;
    // The meshes' last polygon lists, so unchanged topology is not hashed on every evaluation.
    TopologyMemo targetTopology_;
    TopologyMemo driverTopology_;
};

// The solver's per-island weight lists of one driven geometry (multi index) from the node's
// painted lists, each refreshed only when asked for and stale (invalid, another island count or
// another multi index), else handed out as cached. The first refresh failure is kept for the
// caller to report. The block, the bind and the caches must outlive the source.
class NodeIslandWeights : public IslandWeightSource {
public:
    NodeIslandWeights(MDataBlock& block, unsigned int multiIndex, const BindData& bind,
                      IslandWeightCaches& caches)
        : block_(block), multiIndex_(multiIndex), bind_(bind), caches_(caches) {}

    const IslandWeightLists& islandWeights(const IslandWeightRequest& request) override;
    MStatus status() const { return status_; }

private:
    void refresh(bool wanted, const MObject& list, const MObject& child, double defaultValue,
                 IslandWeightCache& cache, std::vector<double>& out);

    MDataBlock& block_;
    unsigned int multiIndex_;
    const BindData& bind_;
    IslandWeightCaches& caches_;
    IslandWeightLists lists_;
    MStatus status_;
};

// True only when a geometry-filter function set attaches to `node` and reports exactly one
// output connection.
bool hasSingleOutput(const MObject& node);

// Element `multiIndex` of the deformer's input, its inputGeom as a mesh; a read failure is
// reported and returned, and a null mesh is a failure.
MStatus inputMesh(MDataBlock& block, unsigned int multiIndex, MObject& mesh);

}  // namespace vorlan
