// Array of double (see vorlanhost/ValueArray.h for the shared behaviour).
#pragma once

#include <vorlanhost/ValueArray.h>

class MDoubleArray : public vorlanhost::ValueArray<double, MDoubleArray, double> {
public:
    MDoubleArray() = default;
    MDoubleArray(unsigned int initialSize, double initialValue = 0.0)
        : ValueArray(initialSize, initialValue) {}
    MDoubleArray(const double src[], unsigned int count) : ValueArray(src, count) {}
};
