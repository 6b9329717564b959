// Array of MObject.
#pragma once

#include <maya/MObject.h>
#include <vorlanhost/ValueArray.h>

// Stores MObject handles in the shared ValueArray, so copied entries still refer to the same host
// objects.
class MObjectArray : public vorlanhost::ValueArray<MObject, MObjectArray> {
public:
    MObjectArray() = default;
    // Without initialValue the entries start as null handles.
    MObjectArray(unsigned int initialSize, const MObject& initialValue = MObject::kNullObj)
        : ValueArray(initialSize, initialValue) {}
    MObjectArray(const MObject src[], unsigned int count) : ValueArray(src, count) {}
};
