// Matrix attributes (4x4 doubles).
#pragma once

#include <maya/MFnAttribute.h>

class MFnMatrixAttribute : public MFnAttribute {
public:
    enum Type { kFloat, kDouble };
    MFnMatrixAttribute() = default;
    MFnMatrixAttribute(MObject& object, MStatus* ReturnStatus = NULL);
    MFnMatrixAttribute(const MObject& object, MStatus* ReturnStatus = NULL);
    MFn::Type type() const override { return MFn::kMatrixAttribute; }
    MObject create(const MString& fullName, const MString& briefName, Type type = kDouble,
                   MStatus* ReturnStatus = NULL);
};
