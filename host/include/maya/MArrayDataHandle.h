// Iterates the existing elements of an array attribute's data, in logical index order.
#pragma once

#include <maya/MArrayDataBuilder.h>
#include <maya/MDataHandle.h>

class MArrayDataHandle {
public:
    MArrayDataHandle(const MDataHandle& handle, MStatus* ReturnStatus = NULL);
    MArrayDataHandle(const MArrayDataHandle&) = default;
    MArrayDataHandle& operator=(const MArrayDataHandle&) = default;

    // Moves to the element with this logical index; kInvalidParameter when it does not exist.
    MStatus jumpToElement(unsigned int index);
    // Moves to the element at this position; kInvalidParameter past the end.
    MStatus jumpToArrayElement(unsigned int position);
    // kFailure once past the last element.
    MStatus next();
    MDataHandle inputValue(MStatus* ReturnStatus = NULL);
    MDataHandle outputValue(MStatus* ReturnStatus = NULL);
    MArrayDataHandle inputArrayValue(MStatus* ReturnStatus = NULL);
    MArrayDataHandle outputArrayValue(MStatus* ReturnStatus = NULL);
    unsigned int elementCount(MStatus* ReturnStatus = NULL);
    unsigned int elementIndex(MStatus* ReturnStatus = NULL);
    MArrayDataBuilder builder(MStatus* ReturnStatus = NULL);
    MStatus set(MArrayDataBuilder& builder);
    MStatus setAllClean();
    MStatus setClean();

private:
    MDataHandle current(MStatus* ReturnStatus) const;
    MDataHandle array_;
    unsigned int position_ = 0;
    // The element last reached (logical index, position, element count then), so a walk in
    // order steps from it instead of from the first element each time.
    mutable unsigned int cachedIndex_ = 0, cachedPosition_ = 0, cachedCount_ = 0;
    mutable bool cached_ = false;
};
