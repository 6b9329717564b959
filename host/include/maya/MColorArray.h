// Array of MColor (see vorlanhost/ValueArray.h for the shared behaviour).
#pragma once

#include <maya/MColor.h>
#include <vorlanhost/ValueArray.h>

class MColorArray : public vorlanhost::ValueArray<MColor, MColorArray> {
public:
    MColorArray() = default;
    MColorArray(unsigned int initialSize, const MColor& initialValue = MColor())
        : ValueArray(initialSize, initialValue) {}
    MColorArray(const MColor src[], unsigned int count) : ValueArray(src, count) {}
};
