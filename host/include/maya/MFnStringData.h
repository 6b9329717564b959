// String data values. Host side only: it is not part of the surface a plug-in builds against.
#pragma once

#include <maya/MFnData.h>
#include <maya/MString.h>

#ifdef VORLAN_HOST_INTERNALS
class MFnStringData : public MFnData {
public:
    MFnStringData() = default;
    MFnStringData(MObject& object, MStatus* ReturnStatus = NULL);
    MFnStringData(const MObject& object, MStatus* ReturnStatus = NULL);
    MObject create(const MString& s, MStatus* ReturnStatus = NULL);
    MObject create(MStatus* ReturnStatus = NULL);
    MString string(MStatus* ReturnStatus = NULL) const;
    MStatus set(const MString& s);

protected:
    bool compatible(const MObject& o) const override;
};
#endif
