// Attributes holding typed data (a string, a mesh, a matrix ...).
#pragma once

#include <maya/MFnAttribute.h>
#include <maya/MFnData.h>
#include <maya/MTypeId.h>

class MFnTypedAttribute : public MFnAttribute {
public:
    MFnTypedAttribute() = default;

    MObject create(const MString& fullName, const MString& briefName, MFnData::Type type,
                   MObject defaultData = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    // Plug-in data types are not modelled: this form fails with kNotImplemented.
    MObject create(const MString& fullName, const MString& briefName, const MTypeId& id,
                   MObject defaultData = MObject::kNullObj, MStatus* ReturnStatus = NULL);
    MStatus setDefault(const MObject& data);
    MFnData::Type attrType(MStatus* ReturnStatus = NULL) const;

#ifdef VORLAN_HOST_INTERNALS
    MFnTypedAttribute(MObject& object, MStatus* ReturnStatus = NULL);
    MFnTypedAttribute(const MObject& object, MStatus* ReturnStatus = NULL);
    MStatus getDefault(MObject& data);
#endif

protected:
    MFn::Type type() const override;
};
