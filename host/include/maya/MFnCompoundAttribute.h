// Compound attributes: a group of child attributes. Children are added before the compound is
// added to a node type, and are added to the type only through their compound.
#pragma once

#include <maya/MFnAttribute.h>

class MFnCompoundAttribute : public MFnAttribute {
public:
    MFnCompoundAttribute() = default;
    MObject create(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = NULL);
    // A child that already has a parent fails with kInvalidParameter.
    MStatus addChild(const MObject& child);
    MStatus removeChild(const MObject& child);
    unsigned int numChildren(MStatus* ReturnStatus = NULL) const;
    MObject child(unsigned int index, MStatus* ReturnStatus = NULL) const;

#ifdef VORLAN_HOST_INTERNALS
    MFnCompoundAttribute(MObject& object, MStatus* ReturnStatus = NULL);
    MFnCompoundAttribute(const MObject& object, MStatus* ReturnStatus = NULL);
#endif

protected:
    MFn::Type type() const override;
};
