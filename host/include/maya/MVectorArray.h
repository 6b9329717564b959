// Array of MVector (see vorlanhost/ValueArray.h for the shared behaviour).
#pragma once

#include <maya/MVector.h>
#include <vorlanhost/ValueArray.h>

class MVectorArray : public vorlanhost::ValueArray<MVector, MVectorArray> {
public:
    MVectorArray() = default;
    MVectorArray(unsigned int initialSize, const MVector& initialValue = MVector::zero)
        : ValueArray(initialSize, initialValue) {}
    MVectorArray(const MVector src[], unsigned int count) : ValueArray(src, count) {}
};
