// Builds the elements of an array attribute's data. This host edits the array in place: added
// and removed elements take effect at once, and MArrayDataHandle::set commits nothing further.
#pragma once

#include <memory>
#include <vector>

#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

class MArrayDataBuilder {
public:
    MArrayDataBuilder() = default;
    MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int numElements,
                      MStatus* ReturnStatus = NULL);
    MArrayDataBuilder(const MArrayDataBuilder&) = default;
    MArrayDataBuilder& operator=(const MArrayDataBuilder&) = default;

    MDataHandle addElement(unsigned int index, MStatus* ReturnStatus = NULL);
    MDataHandle addLast(MStatus* ReturnStatus = NULL);
    MStatus removeElement(unsigned int index);
    unsigned int elementCount(MStatus* ReturnStatus = NULL) const;
    MStatus growArray(unsigned int amount);

    // Host side.
    MArrayDataBuilder(const MDataHandle& arrayHandle) : array_(arrayHandle) {}

private:
    MDataHandle array_;
};
