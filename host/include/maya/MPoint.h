// Homogeneous point (x, y, z, w), w = 1 for ordinary points. Row-vector convention: p * M.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

// Holds four public doubles and offers point arithmetic on them. Indexing and the call operator
// reach the same members, and the inline scaling operators all come down to multiplying or
// dividing x, y and z while w stays as it was. Comparison and the two get overloads work on the
// raw components, with no division by w first.
class MPoint {
public:
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;

    static const MPoint origin;

    MPoint() = default;
    MPoint(double xx, double yy, double zz = 0.0, double ww = 1.0) : x(xx), y(yy), z(zz), w(ww) {}
    MPoint(const MVector& v);
    MPoint(const MFloatPoint& p);
    MPoint(const MFloatVector& v);
    MPoint(const double d[4]) : x(d[0]), y(d[1]), z(d[2]), w(d[3]) {}
    MPoint(const float d[4]) : x(d[0]), y(d[1]), z(d[2]), w(d[3]) {}
    MPoint(const MPoint&) = default;
    MPoint& operator=(const MPoint&) = default;

    // No range check: 0, 1 and 2 select x, y and z, and any larger index selects w.
    double operator[](unsigned int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    double& operator[](unsigned int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    double operator()(unsigned int i) const { return (*this)[i]; }
    double& operator()(unsigned int i) { return (*this)[i]; }

    MVector operator-(const MPoint& o) const;
    MPoint operator+(const MVector& v) const;
    MPoint operator-(const MVector& v) const;
    MPoint& operator+=(const MVector& v);
    MPoint& operator-=(const MVector& v);

    MPoint operator*(const MMatrix& m) const;
    MPoint& operator*=(const MMatrix& m);
    friend MPoint operator*(const MMatrix& m, const MPoint& p);

    MPoint operator*(double s) const { return {x * s, y * s, z * s, w}; }
    // With both double and float overloads present, an int argument would be ambiguous without its
    // own exact match.
    MPoint operator*(int s) const { return *this * static_cast<double>(s); }
    MPoint operator*(short s) const { return *this * static_cast<double>(s); }
    MPoint operator*(unsigned int s) const { return *this * static_cast<double>(s); }
    MPoint operator*(float s) const { return *this * static_cast<double>(s); }
    // w is kept, so (2, 4, 6, 1) / 2 gives (1, 2, 3, 1). A zero s is not caught and yields
    // infinities or NaNs.
    MPoint operator/(double s) const { return {x / s, y / s, z / s, w}; }
    MPoint& operator*=(double s) {
        x *= s, y *= s, z *= s;
        return *this;
    }
    friend MPoint operator*(double s, const MPoint& p) { return p * s; }

    // Exact and component by component: (1, 0, 0, 1) and (2, 0, 0, 2) differ although they project
    // to the same position.
    bool operator==(const MPoint& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const MPoint& o) const { return !(*this == o); }
    bool isEquivalent(const MPoint& o, double tolerance = MPoint_kTol) const;

    double distanceTo(const MPoint& o) const;
    MPoint& cartesianize();
    MPoint& rationalize();
    MPoint& homogenize();
    MStatus get(double d[4]) const {
        d[0] = x, d[1] = y, d[2] = z, d[3] = w;
        return MStatus::kSuccess;
    }
    MStatus get(float d[4]) const {
        d[0] = static_cast<float>(x), d[1] = static_cast<float>(y), d[2] = static_cast<float>(z),
        d[3] = static_cast<float>(w);
        return MStatus::kSuccess;
    }
};
