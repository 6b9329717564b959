// Array of MFloatPoint (see vorlanhost/ValueArray.h for the shared behaviour).
#pragma once

#include <maya/MFloatPoint.h>
#include <vorlanhost/ValueArray.h>

// Builds an array of points on the shared array template, adding only constructors and an append
// that takes loose coordinates.
class MFloatPointArray : public vorlanhost::ValueArray<MFloatPoint, MFloatPointArray> {
public:
    MFloatPointArray() = default;
    MFloatPointArray(unsigned int initialSize, const MFloatPoint& initialValue = MFloatPoint::origin)
        : ValueArray(initialSize, initialValue) {}
    MFloatPointArray(const MFloatPoint src[], unsigned int count) : ValueArray(src, count) {}
    using ValueArray::append;
    // Without the using-declaration above, this overload would hide the base's append, which the
    // call here needs.
    MStatus append(float x, float y, float z = 0.0f, float w = 1.0f) {
        return append(MFloatPoint(x, y, z, w));
    }
};
