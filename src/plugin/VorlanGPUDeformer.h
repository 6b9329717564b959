// The GPU override of the vorlan deformer, registered as "vorlanGPUOverride".
//
// The island stage runs on the CPU exactly as in the node's deform, through the same core
// functions and with the override's own parsed bind: fits, solver, rotation weakening, and the
// object-space island matrices of the vertex pass. Those matrices go to the device as floats
// (the validity flag in each matrix's element 15), the island id of every bound vertex is
// uploaded once per bind, and the kernel vorlanDeform (VorlanGPUDeformer.cl, compiled into the
// library) moves the points there. Affect map, weights and envelope come from the host's
// standard GPU deformer framework.
//
// Every problem returns kDeformerFailure, so the host runs the node's CPU deform instead; only a
// missing driver and an empty bind pass the input through. The parse warning and the kernel
// compile warning are the only messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <maya/MDataBlock.h>
#include <maya/MEvaluationNode.h>
#include <maya/MGPUDeformerRegistry.h>
#include <maya/MObject.h>
#include <maya/MOpenCLAutoPtr.h>
#include <maya/MOpenCLBuffer.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxGPUStandardDeformer.h>
#include <maya/MStatus.h>
#include <maya/MStringArray.h>

#include "core/record/BindData.h"
#include "plugin/HostTopology.h"
#include "plugin/IslandWeights.h"

namespace vorlan {

class VorlanGPUDeformer : public MPxGPUStandardDeformer {
public:
    static constexpr const char* kRegistrantId = "vorlanGPUOverride";

    VorlanGPUDeformer() = default;
    // Terminates first: waits for the last launch and releases what the override holds.
    ~VorlanGPUDeformer() override;

    DeformerStatus evaluate(MDataBlock& block, const MEvaluationNode& evaluationNode, const MPlug& outputPlug,
                            const MPlugArray& inputPlugs, const MGPUDeformerData& inputData,
                            MGPUDeformerData& outputData) override;
    // Back to the state of a new override: waits for the last launch, then releases the buffers,
    // the kernel and the parsed bind.
    void terminate() override;

private:
    MStatus prepareBind(MDataBlock& block, const MEvaluationNode& evaluationNode);
    MStatus parseBind(std::string_view text);
    MStatus uploadIslandIds();
    bool prepareKernel();
    void refreshWeightCaches(MDataBlock& block, const MEvaluationNode& evaluationNode);
    DeformerStatus launch(MAutoCLEvent& syncEvent, MGPUDeformerData& outputData);

    BindData bind_;
    std::string bindText_;   // the bindData text bind_ was parsed from, compared byte for byte
    bool textRead_ = false;  // bindData was read since the override was made or terminated
    bool parseOK_ = false;
    bool lastContextNormal_ = true;
    IslandWeightCaches weightCaches_;
    std::vector<std::int32_t> islandIds_;  // the bind's scaleIds as uploaded
    MOpenCLBuffer islandIdBuffer_;
    MOpenCLBuffer matrixBuffer_;
    std::vector<float> matrixFloats_;  // the host side of matrixBuffer_, reused between evaluations
    MAutoCLEvent lastKernelEvent_;
    MAutoCLKernel kernel_;
    std::size_t workGroupSize_ = 0;
    // The meshes' last polygon lists, so unchanged topology is not hashed on every evaluation.
    TopologyMemo targetTopology_;
    TopologyMemo driverTopology_;
};

// How the host decides whether a vorlan node evaluates on the GPU: not when the user blocks it
// with a dynamic "blockGPU" attribute, not when it drives more than one mesh, and not without a
// bind text and a driver mesh.
class VorlanGPUDeformerInfo : public MGPUDeformerRegistrationInfo {
public:
    MPxGPUDeformer* createGPUDeformer() override;
    bool validateNodeInGraph(MDataBlock& block, const MEvaluationNode& evaluationNode, const MPlug& plug,
                             MStringArray* messages) override;
    bool validateNodeValues(MDataBlock& block, const MEvaluationNode& evaluationNode, const MPlug& plug,
                            MStringArray* messages) override;
    const MObject outputMeshAttribute() override;
    const MObject inputMeshAttribute() override;
};

// The one registration info of the process, made on first use; the host's registry refers to
// it without owning it, so it lives until the library is unloaded.
VorlanGPUDeformerInfo& vorlanGPUDeformerInfo();

}  // namespace vorlan
