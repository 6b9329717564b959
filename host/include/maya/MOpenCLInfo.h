// The host's OpenCL device, context, default command queue and kernel cache (all static).
//
// The device is the first GPU of the first platform that has one, else the first device of any
// kind (on our machines: PoCL's CPU device); it is chosen on first use. Kernels are built from
// source and cached by program name, kernel name and source: asking again hands out the same
// kernel; each hand-out is returned with releaseOpenCLKernel, and the cache lets go of a kernel
// when all hand-outs are returned. Failures (no device, a build error with its log, a missing
// kernel) are reported as errors in the host's log and give a null kernel.
#pragma once

#include <maya/MOpenCLAutoPtr.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

class MOpenCLInfo {
public:
    static cl_context getOpenCLContext();
    static cl_command_queue getMayaDefaultOpenCLCommandQueue();
    // A new in-order queue on the host's context and device; the caller releases it.
    static cl_command_queue createOpenCLCommandQueue();
    static cl_device_id getOpenCLDeviceId();

    static MAutoCLKernel getOpenCLKernelFromString(const MString& programSource, const MString& programName,
                                                   const MString& kernelName,
                                                   const MStringArray* includePaths = 0);
    // The program source is read from the file; its path serves as the program name.
    static MAutoCLKernel getOpenCLKernel(const MString& sourceFilePath, const MString& kernelName,
                                         const MStringArray* includePaths = 0);
    // Returns one hand-out of a cached kernel; false for a kernel the cache did not hand out.
    static bool releaseOpenCLKernel(const MAutoCLKernel& kernel);
    // Reports a failed OpenCL status (with its name) as an error in the host's log.
    static void checkCLErrorStatus(cl_int err);
    // Appends a printf-formatted message when the list is given.
    static void appendMessage(MStringArray* messages, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static bool supportsDoublePrecision();
};
