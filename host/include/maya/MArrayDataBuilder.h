// Builds the elements of an array attribute's data. This host edits the array in place: added
// and removed elements take effect at once, and MArrayDataHandle::set commits nothing further.
// A plug-in only passes a builder from MArrayDataHandle::builder to MArrayDataHandle::set: the
// builder's own calls are host side.
#pragma once

#include <memory>
#include <vector>

#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

class MArrayDataBuilder {
public:
    MArrayDataBuilder(const MArrayDataBuilder&) = default;
    MArrayDataBuilder& operator=(const MArrayDataBuilder&) = default;

#ifdef VORLAN_HOST_INTERNALS
    MArrayDataBuilder() = default;
    MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int numElements,
                      MStatus* ReturnStatus = NULL);

    MDataHandle addElement(unsigned int index, MStatus* ReturnStatus = NULL);
    MDataHandle addLast(MStatus* ReturnStatus = NULL);
    MStatus removeElement(unsigned int index);
    unsigned int elementCount(MStatus* ReturnStatus = NULL) const;
    MStatus growArray(unsigned int amount);

    MArrayDataBuilder(const MDataHandle& arrayHandle) : array_(arrayHandle) {}
#endif

private:
    MDataHandle array_;
};
