// Basic host types: the API version, coordinate spaces and small fixed-size typedefs.
#pragma once

#include <cstdint>

#include <maya/MApiNamespace.h>

// Maya 2024.2. The plug-in's exported MApiVersion must carry the same major release.
#define MAYA_API_VERSION 20240200

typedef int64_t MInt64;
typedef float float3[3];
#ifdef VORLAN_HOST_INTERNALS
typedef uint64_t MUint64;
typedef float float2[2];
typedef double double2[2];
typedef double double3[3];
typedef double double4[4];
typedef int int2[2];
typedef int int3[3];
typedef short short2[2];
typedef short short3[3];
#endif

#ifndef NULL
#define NULL 0
#endif

class MSpace {
public:
    enum Space {
        kInvalid = 0,
        kTransform = 1,
        kPreTransform = 2,
        kPostTransform = 3,
        kWorld = 4,
        kObject = kPreTransform,
        kLast = 5
    };
};

// Default tolerances of the value classes' isEquivalent.
#define MPoint_kTol 1.0e-10
#define MVector_kTol 1.0e-10
#define MMatrix_kTol 1.0e-10
#define kQuaternionEpsilon 1.0e-10
