// Kinds of typed data (2020/2021 listing; the 2022+ additions are assumed after kNId).
#pragma once

#include <maya/MFnBase.h>

// Gives each kind of typed data a fixed number and adds no state of its own; attaching to an
// object comes from the base.
class MFnData : public MFnBase {
public:
    // These numbers are separate from MFn::Type even where names match: kMesh is 14 here and 296
    // there, so qualify the name and don't mix the two.
    enum Type {
        kInvalid = 0,
        kNumeric = 1,
        kPlugin = 2,
        kPluginGeometry = 3,
        kString = 4,
        kMatrix = 5,
        kStringArray = 6,
        kDoubleArray = 7,
        kFloatArray = 8,
        kIntArray = 9,
        kPointArray = 10,
        kVectorArray = 11,
        kMatrixArray = 12,
        kComponentList = 13,
        kMesh = 14,
        kLattice = 15,
        kNurbsCurve = 16,
        kNurbsSurface = 17,
        kSphere = 18,
        kDynArrayAttrs = 19,
        kDynSweptGeometry = 20,
        kSubdSurface = 21,
        kNObject = 22,
        kNId = 23,
        kFalloffFunction = 24,  // position unconfirmed
        kAny = 25,              // unconfirmed
        kLast = 26              // unconfirmed
    };
};
