// Array of MPlug.
#pragma once

#include <maya/MPlug.h>
#include <vorlanhost/ValueArray.h>

// Instantiates the shared array for MPlug elements and adds only constructors, which hand their
// arguments on to the base.
class MPlugArray : public vorlanhost::ValueArray<MPlug, MPlugArray> {
public:
    MPlugArray() = default;
    MPlugArray(unsigned int initialSize, const MPlug& initialValue) : ValueArray(initialSize, initialValue) {}
    MPlugArray(const MPlug src[], unsigned int count) : ValueArray(src, count) {}
};
