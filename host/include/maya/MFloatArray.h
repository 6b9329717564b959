// Array of float (see vorlanhost/ValueArray.h for the shared behaviour).
#pragma once

#include <vorlanhost/ValueArray.h>

class MFloatArray : public vorlanhost::ValueArray<float, MFloatArray, float> {
public:
    MFloatArray() = default;
    MFloatArray(unsigned int initialSize, float initialValue = 0.0f)
        : ValueArray(initialSize, initialValue) {}
    MFloatArray(const float src[], unsigned int count) : ValueArray(src, count) {}
};
