// The host's OpenCL state behind MOpenCLInfo: device, context, default queue and kernel cache.
#pragma once

#include <clew/clew.h>

#include <string>
#include <vector>

namespace vorlanhost {

struct CachedKernel {
    std::string programName, kernelName, source, options;
    cl_program program = nullptr;
    cl_kernel kernel = nullptr;
    int handedOut = 0;
};

struct OpenCLEnvironment {
    static OpenCLEnvironment& get();
    // Chooses the device and makes the context and queue on first call; false without a device.
    bool ready();

    bool tried = false;
    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
    std::vector<CachedKernel> kernels;
    // Test switch: kernel builds fail as on a device without a compiler.
    bool compilerHidden = false;
    // MOpenCLBuffers that hold device memory now.
    size_t liveBuffers = 0;
};

// The name of an OpenCL status ("CL_INVALID_VALUE"), or "unknown OpenCL status".
const char* clStatusName(cl_int err);

}  // namespace vorlanhost
