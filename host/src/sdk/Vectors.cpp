// MPoint, MVector, MFloatPoint, MFloatVector.
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>

const MVector MVector::zero(0, 0, 0), MVector::one(1, 1, 1), MVector::xAxis(1, 0, 0), MVector::yAxis(0, 1, 0),
    MVector::zAxis(0, 0, 1), MVector::xNegAxis(-1, 0, 0), MVector::yNegAxis(0, -1, 0),
    MVector::zNegAxis(0, 0, -1);
// w is 1 so that a matrix product picks up the translation in the fourth row.
const MPoint MPoint::origin(0, 0, 0, 1);
const MFloatPoint MFloatPoint::origin(0, 0, 0, 1);

// Copies x, y and z without dividing by w: the point (2, 4, 6, 2) becomes (2, 4, 6).
MVector::MVector(const MPoint& p) : x(p.x), y(p.y), z(p.z) {}
MVector::MVector(const MFloatVector& v) : x(v.x), y(v.y), z(v.z) {}
MVector::MVector(const MFloatPoint& p) : x(p.x), y(p.y), z(p.z) {}

// Row vector times matrix, using the upper 3x3 part alone: a vector is a direction, so a
// translation in row 3 does not move it.
MVector MVector::operator*(const MMatrix& m) const {
    const auto& a = m.matrix;
    return {x * a[0][0] + y * a[1][0] + z * a[2][0], x * a[0][1] + y * a[1][1] + z * a[2][1],
            x * a[0][2] + y * a[1][2] + z * a[2][2]};
}
MVector& MVector::operator*=(const MMatrix& m) {
    // The product is a complete new vector before the assignment, so no component is overwritten
    // while it is still needed.
    return *this = *this * m;
}
// The host's column form M * v is the row form with the transposed matrix.
MVector operator*(const MMatrix& m, const MVector& v) {
    return v * m.transpose();
}

double MVector::length() const {
    return std::sqrt(x * x + y * y + z * z);
}
MVector MVector::normal() const {
    const double l = length();
    // A zero vector comes back unchanged instead of being divided by 0, and normalize() reports
    // success for it as well.
    return l > 0.0 ? MVector(x / l, y / l, z / l) : *this;
}
MStatus MVector::normalize() {
    *this = normal();
    return MStatus::kSuccess;
}
// The cross product's length and the dot product both carry the factor |a||b|, so neither vector
// needs normalizing: (1, 0, 0) and (0, 2, 0) give atan2(2, 0), which is 90 degrees. The result
// lies between 0 and pi, and stays accurate near both ends, where acos would lose digits.
double MVector::angle(const MVector& o) const {
    return std::atan2((*this ^ o).length(), *this * o);
}
// The tolerance applies to each axis separately, not to the distance.
bool MVector::isEquivalent(const MVector& o, double tol) const {
    return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol && std::fabs(z - o.z) <= tol;
}
bool MVector::isParallel(const MVector& o, double tol) const {
    const MVector a = normal(), b = o.normal();
    // For unit vectors this length is the sine of the angle, so opposite directions count as
    // parallel too, and so does a zero vector with a tolerance of 0 or more.
    return (a ^ b).length() <= tol;
}
MVector MVector::rotateBy(const MQuaternion& q) const {
    // v + 2w(u x v) + 2u x (u x v): the expanded form of q v q*.
    const MVector u(q.x, q.y, q.z);
    // Holds for a unit quaternion. For 90 degrees about z, u is (0, 0, 0.707) and w is 0.707; v =
    // (1, 0, 0) gives t = (0, 1.414, 0), then t * w = (0, 1, 0) and u x t = (-1, 0, 0), and the
    // sum is (0, 1, 0).
    const MVector t = (u ^ *this) * 2.0;
    return *this + t * q.w + (u ^ t);
}
MQuaternion MVector::rotateTo(const MVector& target) const {
    return MQuaternion(*this, target);
}
// The inverse transpose keeps a normal perpendicular to its surface under uneven scaling: with x
// scaled by 2, (1, 1, 0) turns into (0.5, 1, 0) before it is normalized.
MVector MVector::transformAsNormal(const MMatrix& m) const {
    return (*this * m.inverse().transpose()).normal();
}

MPoint::MPoint(const MVector& v) : x(v.x), y(v.y), z(v.z), w(1.0) {}
MPoint::MPoint(const MFloatPoint& p) : x(p.x), y(p.y), z(p.z), w(p.w) {}
MPoint::MPoint(const MFloatVector& v) : x(v.x), y(v.y), z(v.z), w(1.0) {}

MVector MPoint::operator-(const MPoint& o) const {
    return {x - o.x, y - o.y, z - o.z};
}
MPoint MPoint::operator+(const MVector& v) const {
    return {x + v.x, y + v.y, z + v.z, w};
}
MPoint MPoint::operator-(const MVector& v) const {
    return {x - v.x, y - v.y, z - v.z, w};
}
MPoint& MPoint::operator+=(const MVector& v) {
    return *this = *this + v;
}
MPoint& MPoint::operator-=(const MVector& v) {
    return *this = *this - v;
}

// The full 4x4 product; the resulting w is kept and not divided out, so after a projection the
// caller has to call cartesianize().
MPoint MPoint::operator*(const MMatrix& m) const {
    const auto& a = m.matrix;
    return {x * a[0][0] + y * a[1][0] + z * a[2][0] + w * a[3][0],
            x * a[0][1] + y * a[1][1] + z * a[2][1] + w * a[3][1],
            x * a[0][2] + y * a[1][2] + z * a[2][2] + w * a[3][2],
            x * a[0][3] + y * a[1][3] + z * a[2][3] + w * a[3][3]};
}
MPoint& MPoint::operator*=(const MMatrix& m) {
    return *this = *this * m;
}
MPoint operator*(const MMatrix& m, const MPoint& p) {
    return p * m.transpose();
}

// Compares w as well, so (2, 0, 0, 2) and (1, 0, 0, 1) differ here although distanceTo() gives 0
// for them.
bool MPoint::isEquivalent(const MPoint& o, double tol) const {
    return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol && std::fabs(z - o.z) <= tol &&
           std::fabs(w - o.w) <= tol;
}
// A w of 0 is treated as 1 to avoid dividing by 0.
double MPoint::distanceTo(const MPoint& o) const {
    // Cartesian distance of the two points after division by w.
    const double wa = w != 0.0 ? w : 1.0, wb = o.w != 0.0 ? o.w : 1.0;
    const double dx = x / wa - o.x / wb, dy = y / wa - o.y / wb, dz = z / wa - o.z / wb;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
MPoint& MPoint::cartesianize() {
    // w is set last because the divisions need it. (2, 4, 6, 2) becomes (1, 2, 3, 1); with w = 0
    // the point stays as it is.
    if (w != 0.0 && w != 1.0) x /= w, y /= w, z /= w, w = 1.0;
    return *this;
}
// Unlike cartesianize() it keeps w: (2, 4, 6, 2) becomes (1, 2, 3, 2), which homogenize() turns
// back. A second call would divide again.
MPoint& MPoint::rationalize() {
    if (w != 0.0) x /= w, y /= w, z /= w;
    return *this;
}
MPoint& MPoint::homogenize() {
    x *= w, y *= w, z *= w;
    return *this;
}

// Narrowing to float keeps about seven significant digits.
MFloatVector::MFloatVector(const MVector& v)
    : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z)) {}
MFloatVector::MFloatVector(const MPoint& p)
    : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)) {}
MFloatVector::MFloatVector(const MFloatPoint& p) : x(p.x), y(p.y), z(p.z) {}
float MFloatVector::length() const {
    return std::sqrt(x * x + y * y + z * z);
}
MFloatVector MFloatVector::normal() const {
    const float l = length();
    return l > 0.0f ? MFloatVector(x / l, y / l, z / l) : *this;
}
MStatus MFloatVector::normalize() {
    *this = normal();
    return MStatus::kSuccess;
}

MFloatPoint::MFloatPoint(const MPoint& p)
    : x(static_cast<float>(p.x)),
      y(static_cast<float>(p.y)),
      z(static_cast<float>(p.z)),
      w(static_cast<float>(p.w)) {}
MFloatPoint::MFloatPoint(const MVector& v)
    : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z)), w(1.0f) {}
MFloatPoint::MFloatPoint(const MFloatVector& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}
MStatus MFloatPoint::setCast(const MPoint& p) {
    *this = MFloatPoint(p);
    return MStatus::kSuccess;
}
MFloatVector MFloatPoint::operator-(const MFloatPoint& o) const {
    return {x - o.x, y - o.y, z - o.z};
}
MFloatPoint MFloatPoint::operator+(const MFloatVector& v) const {
    return {x + v.x, y + v.y, z + v.z, w};
}
MFloatPoint MFloatPoint::operator*(const MFloatMatrix& m) const {
    const auto& a = m.matrix;
    return {x * a[0][0] + y * a[1][0] + z * a[2][0] + w * a[3][0],
            x * a[0][1] + y * a[1][1] + z * a[2][1] + w * a[3][1],
            x * a[0][2] + y * a[1][2] + z * a[2][2] + w * a[3][2],
            x * a[0][3] + y * a[1][3] + z * a[2][3] + w * a[3][3]};
}
// Goes through operator-, so w plays no part.
float MFloatPoint::distanceTo(const MFloatPoint& o) const {
    return (*this - o).length();
}
