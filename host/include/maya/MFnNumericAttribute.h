// Numeric attributes: one to four numbers of one numeric kind, with a default and optional hard
// and soft limits (stored and reported; the host does not clamp values written to a plug).
#pragma once

#include <maya/MFnAttribute.h>
#include <maya/MFnNumericData.h>

class MFnNumericAttribute : public MFnAttribute {
public:
    MFnNumericAttribute() = default;

    MObject create(const MString& fullName, const MString& briefName, MFnNumericData::Type unitType,
                   double defaultValue = 0, MStatus* ReturnStatus = NULL);
    // Three float children fullName + R, G, B / three double children fullName + X, Y, Z, read and
    // written as one value.
    MObject createColor(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = NULL);
    MObject createPoint(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = NULL);

    MStatus setMin(double);
    MStatus setMin(double, double);
    MStatus setMin(double, double, double);
    MStatus setMax(double);
    MStatus setMax(double, double);
    MStatus setMax(double, double, double);
    MStatus setSoftMin(double);
    MStatus setSoftMax(double);

    MStatus setDefault(bool);
    MStatus setDefault(int);
    MStatus setDefault(float);
    MStatus setDefault(double);
    MStatus setDefault(MInt64);
    MStatus setDefault(char);
    MStatus setDefault(int, int);
    MStatus setDefault(int, int, int);
    MStatus setDefault(float, float);
    MStatus setDefault(float, float, float);
    MStatus setDefault(double, double);
    MStatus setDefault(double, double, double);
    MStatus setDefault(double, double, double, double);

#ifdef VORLAN_HOST_INTERNALS
    MFnNumericAttribute(MObject& object, MStatus* ReturnStatus = NULL);
    MFnNumericAttribute(const MObject& object, MStatus* ReturnStatus = NULL);
    // A compound of two or three numeric children, read and written as one value.
    MObject create(const MString& fullName, const MString& briefName, const MObject& child1,
                   const MObject& child2, const MObject& child3 = MObject::kNullObj,
                   MStatus* ReturnStatus = NULL);
    MFnNumericData::Type unitType(MStatus* ReturnStatus = NULL) const;
    bool hasMin(MStatus* ReturnStatus = NULL) const;
    bool hasMax(MStatus* ReturnStatus = NULL) const;
    bool hasSoftMin(MStatus* ReturnStatus = NULL) const;
    bool hasSoftMax(MStatus* ReturnStatus = NULL) const;
    MStatus getMin(double& min1) const;
    MStatus getMax(double& max1) const;
    MStatus getSoftMin(double& min1) const;
    MStatus getSoftMax(double& max1) const;
    MStatus getDefault(double& d) const;
#endif

protected:
    MFn::Type type() const override;

private:
    MStatus setDefaults(const double* v, int n);
    MStatus setLimit(int which, const double* v, int n);
};
