// Components addressed by one index (mesh vertices).
#pragma once

#include <maya/MFnBase.h>
#include <maya/MIntArray.h>

// Builds and reads a component as a set of integer indices: create makes the object, the add
// methods or setCompleteData fill it, and getElements or element read it back.
class MFnSingleIndexedComponent : public MFnBase {
public:
    MFnSingleIndexedComponent() = default;
    MFnSingleIndexedComponent(MObject& object, MStatus* ReturnStatus = NULL);
    MFnSingleIndexedComponent(const MObject& object, MStatus* ReturnStatus = NULL);
    MObject create(MFn::Type compType, MStatus* ReturnStatus = NULL);
    MStatus addElement(int element);
    // Takes a non-const reference, so a const or temporary array cannot be passed.
    MStatus addElements(MIntArray& elements);
    MStatus getElements(MIntArray& elements) const;
    int element(int index, MStatus* ReturnStatus = NULL) const;
    // Marks the component as complete over numElements (every index 0 .. n-1).
    MStatus setCompleteData(int numElements);

#ifdef VORLAN_HOST_INTERNALS
    int elementCount(MStatus* ReturnStatus = NULL) const;
    bool isComplete(MStatus* ReturnStatus = NULL) const;
#endif

protected:
    bool compatible(const MObject& o) const override;
};
