// The test-facing side of the host's GPU deformer evaluation.
//
// With GPU evaluation on, a deformer whose node type has a registered GPU override and whose
// node passes the override's validation is evaluated through the override on the host's OpenCL
// device; otherwise (or when the override fails) the node's CPU deform runs and the host records
// why, per node.
#pragma once

#include <string>
#include <vector>

#include <maya/MMatrix.h>

namespace vorlanhost {

// Per scene; newScene turns it off. Switching dirties every deformer's output, so the next read
// evaluates in the new mode; switching off destroys the GPU overrides.
void setGpuEvaluation(bool on);
bool gpuEvaluation();

struct GpuNodeStatus {
    bool evaluated = false;      // the node's last evaluation went through the GPU override
    bool passThrough = false;    // ... and the override passed the input through
    std::string fallbackReason;  // why the last evaluation fell back to the CPU, empty when it did not
};
// The status of a node by name (all false and empty for a node never evaluated in GPU mode).
GpuNodeStatus gpuStatus(const std::string& node);

// GPU overrides alive now (one per node evaluated on the GPU).
size_t liveGpuDeformers();

// What the host hands a standard GPU deformer: the input positions of the whole mesh (three
// floats per vertex), the affect map (vertex ids in membership order; empty with identity set
// means every vertex in order), the weights (one per affected vertex; empty for none), the
// envelope and the geometry's local-to-world matrix.
struct GpuDeformInputs {
    std::vector<float> positions;
    std::vector<unsigned int> affectMap;
    bool identity = true;
    std::vector<float> weights;
    float envelope = 1.0f;
    MMatrix geometryMatrix;
};

}  // namespace vorlanhost
