// Enumerated attributes: a short value with named fields.
#pragma once

#include <maya/MFnAttribute.h>

// Defines an attribute whose value is a short, with names attached to chosen values. After create,
// addField pairs each name with its number, and fieldName and fieldIndex translate between the
// two.
class MFnEnumAttribute : public MFnAttribute {
public:
    MFnEnumAttribute() = default;

    MObject create(const MString& fullName, const MString& briefName, short defaultValue = 0,
                   MStatus* ReturnStatus = NULL);
    // A field name or value given twice fails with kInvalidParameter.
    MStatus addField(const MString& fieldString, short index);
    MStatus setDefault(short index);
    MStatus setDefault(const MString& fieldString);
    MString fieldName(short index, MStatus* ReturnStatus = NULL) const;
    // Any short could be a field's value, so the returned number alone can't tell a caller that
    // the name was not found.
    short fieldIndex(const MString& fieldString, MStatus* ReturnStatus = NULL) const;

#ifdef VORLAN_HOST_INTERNALS
    MFnEnumAttribute(MObject& object, MStatus* ReturnStatus = NULL);
    MFnEnumAttribute(const MObject& object, MStatus* ReturnStatus = NULL);
    // The value comes back through the reference because the return value is the status.
    MStatus getDefault(short& index) const;
    MStatus getMin(short& minValue) const;
    MStatus getMax(short& maxValue) const;
#endif

protected:
    MFn::Type type() const override;
};
