// Array of MDagPath.
#pragma once

#include <maya/MDagPath.h>
#include <vorlanhost/ValueArray.h>

// Stores DAG paths by value through the shared ValueArray base; the sized constructor has no
// default fill, so callers pass one.
class MDagPathArray : public vorlanhost::ValueArray<MDagPath, MDagPathArray> {
public:
    MDagPathArray() = default;
    MDagPathArray(unsigned int initialSize, const MDagPath& initialValue)
        : ValueArray(initialSize, initialValue) {}
    MDagPathArray(const MDagPath src[], unsigned int count) : ValueArray(src, count) {}
};
