// Message attributes: carry no value, only connections.
#pragma once

#include <maya/MFnAttribute.h>

// Creates attributes that exist only to be connected, so create takes two names and, unlike the
// enum version, no default value.
class MFnMessageAttribute : public MFnAttribute {
public:
    MFnMessageAttribute() = default;
    MObject create(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = NULL);

#ifdef VORLAN_HOST_INTERNALS
    MFnMessageAttribute(MObject& object, MStatus* ReturnStatus = NULL);
    MFnMessageAttribute(const MObject& object, MStatus* ReturnStatus = NULL);
#endif

protected:
    MFn::Type type() const override;
};
