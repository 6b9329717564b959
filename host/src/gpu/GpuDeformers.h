// The registry of GPU deformer overrides, the override made for each node, and the evaluation of
// a node through its override.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <maya/MGPUDeformerRegistry.h>
#include <maya/MPxGPUDeformer.h>
#include <maya/MPxGeometryFilter.h>
#include <vorlanhost/GpuEvaluation.h>

#include "scene/Node.h"

namespace vorlanhost {

struct GpuRegistration {
    std::string nodeClass, registrant;
    MGPUDeformerRegistrationInfo* info = nullptr;
    const void* library = nullptr;
    std::vector<MObject> conditional;
    unsigned long serial = 0;
};

struct GpuNodeState {
    std::weak_ptr<Node> node;
    unsigned long registration = 0;
    const void* library = nullptr;
    std::unique_ptr<MPxGPUDeformer> deformer;
    bool graphChecked = false, graphOk = false, valuesChecked = false, valuesOk = false;
    std::string graphMessages, valueMessages;
    std::string conditionalValues;  // snapshot of the conditional attributes at the last value check
    MOpenCLBuffer positions, geometryMatrix, inverseGeometryMatrix;
    GpuNodeStatus status;
    ~GpuNodeState();
};

struct GpuDeformers {
    static GpuDeformers& get();
    bool enabled = false;
    bool registrationFails = false;  // test switch: registerGPUDeformerCreator fails
    std::vector<GpuRegistration> registrations;
    std::vector<std::unique_ptr<GpuNodeState>> states;
    unsigned long nextSerial = 1;

    const GpuRegistration* forType(const std::string& typeName) const;
    GpuNodeState& stateFor(Node& node);
    template <class Pred>
    void destroyIf(Pred drop) {
        std::vector<std::unique_ptr<GpuNodeState>> keep;
        for (auto& s : states)
            if (!drop(*s)) keep.push_back(std::move(s));
        states.swap(keep);
    }
};

enum class GpuOutcome {
    NotOverridden,  // no GPU evaluation for this node: the CPU deform runs, nothing recorded
    Evaluated,      // output holds the deformed positions
    PassThrough,    // output holds the input positions
    Fallback        // the CPU deform must run; the reason is in the node's status
};

// Evaluates one output of a deformer node through its GPU override. output gets three floats
// per vertex.
GpuOutcome evaluateOnGpu(Node& node, MDataBlock& block, const MEvaluationNode& evaluationNode,
                         const MPlug& outputPlug, const MPlugArray& inputPlugs, const GpuDeformInputs& inputs,
                         std::vector<float>& output);

// Evaluates one output element of a geometry filter (output: the element's mesh, a copy of the
// input) through the node type's GPU override, when GPU evaluation is on. On Evaluated the mesh
// holds the deformed points; on PassThrough it is left as the input; otherwise the caller runs
// the CPU deform.
GpuOutcome evaluateGeometryFilterOnGpu(MPxGeometryFilter& filter, MDataBlock& block, MDataHandle& output,
                                       int groupId, const MMatrix& world, unsigned int multiIndex);

// The inputs of the evaluation running on this thread (for MPxGPUStandardDeformer).
const GpuDeformInputs* currentGpuInputs();

// Destroys the overrides and registrations of the library loaded at `library`; returns how many
// registrations were left behind.
int releaseLibraryGpuDeformers(const void* library);

}  // namespace vorlanhost
