// Mesh data values (what mesh attributes hold).
#pragma once

#include <maya/MFnGeometryData.h>

class MFnMeshData : public MFnGeometryData {
public:
    MFnMeshData() = default;
    MFnMeshData(MObject& object, MStatus* ReturnStatus = NULL);
    MFnMeshData(const MObject& object, MStatus* ReturnStatus = NULL);
    // A new empty mesh data object; this set attaches to it.
    MObject create(MStatus* ReturnStatus = NULL);

protected:
    bool compatible(const MObject& o) const override;
};
