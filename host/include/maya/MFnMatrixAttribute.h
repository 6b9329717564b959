// Matrix attributes (4x4 doubles). Host side only: the host's own nodes use it; it is not part
// of the surface a plug-in builds against.
#pragma once

#include <maya/MFnAttribute.h>

#ifdef VORLAN_HOST_INTERNALS
class MFnMatrixAttribute : public MFnAttribute {
public:
    enum Type { kFloat, kDouble };
    MFnMatrixAttribute() = default;
    MFnMatrixAttribute(MObject& object, MStatus* ReturnStatus = NULL);
    MFnMatrixAttribute(const MObject& object, MStatus* ReturnStatus = NULL);
    MObject create(const MString& fullName, const MString& briefName, Type type = kDouble,
                   MStatus* ReturnStatus = NULL);

protected:
    MFn::Type type() const override;
};
#endif
