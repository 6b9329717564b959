// Rotation quaternion (x, y, z, w). The product post-multiplies like matrices: p * q applies p
// first, then q, so (p * q).asMatrix() == p.asMatrix() * q.asMatrix(). asMatrix() is the
// row-vector rotation (v * R rotates v).
#pragma once

#include <maya/MMatrix.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

class MQuaternion {
public:
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;

    static const MQuaternion identity;

    MQuaternion() = default;
    MQuaternion(double xx, double yy, double zz, double ww) : x(xx), y(yy), z(zz), w(ww) {}
    MQuaternion(const double q[4]) : x(q[0]), y(q[1]), z(q[2]), w(q[3]) {}
    MQuaternion(const MQuaternion&) = default;
    // Shortest arc taking the direction of a onto that of b. Opposite directions turn by pi about
    // the axis a x e, e being the world axis least aligned with a; a zero vector gives identity.
    MQuaternion(const MVector& a, const MVector& b);
    // The same rotation with its angle scaled by angleFactor.
    MQuaternion(const MVector& a, const MVector& b, double angleFactor);
    // angle radians about axis; an axis no longer than 1e-10 gives identity.
    MQuaternion(double angle, const MVector& axis);

    MQuaternion& operator=(const MQuaternion&) = default;
    // From the rotation part of a matrix (rows 0, 1, 2 orthonormalised in that order); unit result.
    MQuaternion& operator=(const MMatrix& m);
    MQuaternion& operator=(const MEulerRotation& e);

    MMatrix asMatrix() const;
    operator MMatrix() const { return asMatrix(); }
    MEulerRotation asEulerRotation() const;

    MQuaternion& setAxisAngle(const MVector& axis, double theta);
    bool getAxisAngle(MVector& axis, double& theta) const;

    MQuaternion operator*(const MQuaternion& q) const;
    MQuaternion& operator*=(const MQuaternion& q);
    MQuaternion operator+(const MQuaternion& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
    MQuaternion operator-(const MQuaternion& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
    MQuaternion operator-() const { return {-x, -y, -z, -w}; }
    double operator[](unsigned int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    double& operator[](unsigned int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    // A zero quaternion normalises to identity.
    MQuaternion normal() const;
    MQuaternion& normalizeIt();
    MQuaternion conjugate() const { return {-x, -y, -z, w}; }
    MQuaternion& conjugateIt() { return *this = conjugate(); }
    MQuaternion inverse() const;
    MQuaternion& invertIt() { return *this = inverse(); }
    MQuaternion& negateIt() { return *this = -*this; }
    MQuaternion& scaleIt(double s) {
        x *= s, y *= s, z *= s, w *= s;
        return *this;
    }
    MQuaternion log() const;
    MQuaternion exp() const;

    bool operator==(const MQuaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const MQuaternion& q) const { return !(*this == q); }
    bool isEquivalent(const MQuaternion& q, double tolerance = kQuaternionEpsilon) const;
};

// p (t = 0) to q (t = 1), always along the shorter arc; nearly equal inputs use a normalised lerp.
MQuaternion slerp(const MQuaternion& p, const MQuaternion& q, double t);
// spin extra revolutions; a negative spin takes the long way.
MQuaternion slerp(const MQuaternion& p, const MQuaternion& q, double t, short spin);
MQuaternion operator*(double s, const MQuaternion& q);
