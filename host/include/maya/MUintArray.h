// Array of unsigned int (see vorlanhost/ValueArray.h for the shared behaviour).
#pragma once

#include <vorlanhost/ValueArray.h>

class MUintArray : public vorlanhost::ValueArray<unsigned int, MUintArray, unsigned int> {
public:
    MUintArray() = default;
    MUintArray(unsigned int initialSize, unsigned int initialValue = 0u)
        : ValueArray(initialSize, initialValue) {}
    MUintArray(const unsigned int src[], unsigned int count) : ValueArray(src, count) {}
};
