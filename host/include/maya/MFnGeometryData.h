// Base of geometry data function sets: the data's geometry transform matrix.
#pragma once

#include <maya/MFnData.h>
#include <maya/MMatrix.h>

class MFnGeometryData : public MFnData {
public:
    MFnGeometryData() = default;
    MFnGeometryData(MObject& object, MStatus* ReturnStatus = NULL);
    MFnGeometryData(const MObject& object, MStatus* ReturnStatus = NULL);
    MStatus getMatrix(MMatrix& m) const;
    MStatus setMatrix(const MMatrix& m);
    bool matrixIsIdentity(MStatus* ReturnStatus = NULL) const;

protected:
    bool compatible(const MObject& o) const override;
};
