// MTransformationMatrix: scale, shear, rotation, translation (row vectors, in that order).
#include <maya/MTransformationMatrix.h>

#include <cmath>

const MTransformationMatrix MTransformationMatrix::identity;

namespace {
// Scale factors no larger than this carry no direction; the shear beside them is left at 0.
constexpr double kDegenerateScale = 1e-10;
}  // namespace

MTransformationMatrix::MTransformationMatrix(const MMatrix& m) {
    translation_ = MVector(m[3][0], m[3][1], m[3][2]);
    // Rotation by the same row orthonormalisation that MQuaternion applies to a matrix.
    rotation_ = m;
    const MMatrix rot = rotation_.asMatrix();
    const MVector n0(rot[0][0], rot[0][1], rot[0][2]), n1(rot[1][0], rot[1][1], rot[1][2]),
        n2(rot[2][0], rot[2][1], rot[2][2]);
    const MVector row0(m[0][0], m[0][1], m[0][2]), row1(m[1][0], m[1][1], m[1][2]),
        row2(m[2][0], m[2][1], m[2][2]);
    // row0 = sx n0; row1 = sy (sxy n0 + n1); row2 = sz (sxz n0 + syz n1 + n2).
    scale_[0] = row0 * n0;
    scale_[1] = row1 * n1;
    scale_[2] = row2 * n2;
    shear_[0] = std::fabs(scale_[1]) > kDegenerateScale ? (row1 * n0) / scale_[1] : 0.0;
    shear_[1] = std::fabs(scale_[2]) > kDegenerateScale ? (row2 * n0) / scale_[2] : 0.0;
    shear_[2] = std::fabs(scale_[2]) > kDegenerateScale ? (row2 * n1) / scale_[2] : 0.0;
}

MMatrix MTransformationMatrix::asScaleMatrix() const {
    MMatrix s;
    s[0][0] = scale_[0];
    s[1][0] = scale_[1] * shear_[0];
    s[1][1] = scale_[1];
    s[2][0] = scale_[2] * shear_[1];
    s[2][1] = scale_[2] * shear_[2];
    s[2][2] = scale_[2];
    return s;
}

MMatrix MTransformationMatrix::asMatrix() const {
    MMatrix r = asScaleMatrix() * rotation_.asMatrix();
    r[3][0] = translation_.x;
    r[3][1] = translation_.y;
    r[3][2] = translation_.z;
    return r;
}

MMatrix MTransformationMatrix::asMatrix(double percent) const {
    MTransformationMatrix t;
    for (int i = 0; i < 3; ++i) {
        t.scale_[i] = 1.0 + (scale_[i] - 1.0) * percent;
        t.shear_[i] = shear_[i] * percent;
    }
    t.rotation_ = slerp(MQuaternion::identity, rotation_, percent);
    t.translation_ = translation_ * percent;
    return t.asMatrix();
}

MTransformationMatrix& MTransformationMatrix::rotateTo(const MQuaternion& q) {
    rotation_ = q.normal();
    return *this;
}
MEulerRotation MTransformationMatrix::eulerRotation() const {
    return rotation_.asEulerRotation();
}

MVector MTransformationMatrix::getTranslation(MSpace::Space space, MStatus* rs) const {
    // A lone transformation matrix has no parent: every space but kInvalid reads the same.
    VORLANHOST_SET_STATUS(rs, space == MSpace::kInvalid ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return translation_;
}
MStatus MTransformationMatrix::setTranslation(const MVector& t, MSpace::Space space) {
    if (space == MSpace::kInvalid) return MStatus::kInvalidParameter;
    translation_ = t;
    return MStatus::kSuccess;
}
MStatus MTransformationMatrix::getScale(double s[3], MSpace::Space space) const {
    if (space == MSpace::kInvalid) return MStatus::kInvalidParameter;
    for (int i = 0; i < 3; ++i) s[i] = scale_[i];
    return MStatus::kSuccess;
}
MStatus MTransformationMatrix::setScale(const double s[3], MSpace::Space space) {
    if (space == MSpace::kInvalid) return MStatus::kInvalidParameter;
    for (int i = 0; i < 3; ++i) scale_[i] = s[i];
    return MStatus::kSuccess;
}
MStatus MTransformationMatrix::getShear(double s[3], MSpace::Space space) const {
    if (space == MSpace::kInvalid) return MStatus::kInvalidParameter;
    for (int i = 0; i < 3; ++i) s[i] = shear_[i];
    return MStatus::kSuccess;
}
