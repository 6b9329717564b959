// The test-facing side of the host's GPU deformer evaluation.
//
// With GPU evaluation on, a deformer whose node type has a registered GPU override and whose
// node passes the override's validation is evaluated through the override on the host's OpenCL
// device, under the parallel evaluation mode only (as the host's evaluation manager does);
// otherwise (or when the override fails) the node's CPU deform runs and the host records why,
// per node. The override's evaluation node reports the plugs modified since its last evaluation,
// set values included.
#pragma once

#include <cstddef>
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

// Hand-outs of the kernels of an OpenCL program not yet returned (releaseOpenCLKernel), and the
// MOpenCLBuffers holding device memory now: what an override that terminated cleanly leaves at 0.
size_t openCLKernelsHandedOut(const std::string& programName);
size_t liveOpenCLBuffers();

// Test switches, both off in a new scene.
// Registering a GPU override fails (kFailure), as on a host without GPU override support.
void setGpuRegistrationFails(bool on);
// Building an OpenCL kernel fails, as on a device without a compiler (CL_COMPILER_NOT_AVAILABLE,
// logged like any build failure); the host's own uploads and copies still work, so evaluation
// still reaches the overrides.
void setOpenCLCompilerHidden(bool on);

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
