// A matrix kept as scale, shear, rotation and translation (applied in that order, row vectors).
// Built from an MMatrix, the rows 0, 1, 2 are orthonormalised in that order: row 0 gives the
// x scale, the remainder of row 1 the y scale and xy shear, the remainder of row 2 the z scale
// and the other shears; a mirrored frame is read as a negative z scale.
#pragma once

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

class MTransformationMatrix {
public:
    enum RotationOrder { kInvalid, kXYZ, kYZX, kZXY, kXZY, kYXZ, kZYX, kLast };

    static const MTransformationMatrix identity;

    MTransformationMatrix() = default;
    MTransformationMatrix(const MMatrix& src);
    MTransformationMatrix(const MTransformationMatrix&) = default;
    MTransformationMatrix& operator=(const MTransformationMatrix&) = default;
    MTransformationMatrix& operator=(const MMatrix& src) { return *this = MTransformationMatrix(src); }

    MMatrix asMatrix() const;
    // Interpolates every component from identity (0) to this transform (1).
    MMatrix asMatrix(double percent) const;
    MMatrix asMatrixInverse() const { return asMatrix().inverse(); }
    MMatrix asRotateMatrix() const { return rotation_.asMatrix(); }
    MMatrix asScaleMatrix() const;

    MQuaternion rotation() const { return rotation_; }
    MTransformationMatrix& rotateTo(const MQuaternion& q);
    MEulerRotation eulerRotation() const;

    MVector getTranslation(MSpace::Space space, MStatus* ReturnStatus = NULL) const;
    MStatus setTranslation(const MVector& t, MSpace::Space space);
    MStatus getScale(double scale[3], MSpace::Space space) const;
    MStatus setScale(const double scale[3], MSpace::Space space);

#ifdef VORLAN_HOST_INTERNALS
    MStatus getShear(double shear[3], MSpace::Space space) const;
#endif

private:
    MVector translation_;
    MQuaternion rotation_;
    double scale_[3] = {1, 1, 1};
    double shear_[3] = {0, 0, 0};  // xy, xz, yz
};
