// The devkit reaches OpenCL through the clew loader; this host links the system's OpenCL ICD
// loader directly, so clew's header is the plain OpenCL 1.2 API.
#pragma once

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>
