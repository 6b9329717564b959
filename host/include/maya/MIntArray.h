// Array of int (see vorlanhost/ValueArray.h for the shared behaviour).
#pragma once

#include <vorlanhost/ValueArray.h>

class MIntArray : public vorlanhost::ValueArray<int, MIntArray, int> {
public:
    MIntArray() = default;
    MIntArray(unsigned int initialSize, int initialValue = 0) : ValueArray(initialSize, initialValue) {}
    MIntArray(const int src[], unsigned int count) : ValueArray(src, count) {}
};
