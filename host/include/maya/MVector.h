// Three-double vector. Row-vector convention: v * M transforms by the upper 3x3 of M (the
// translation row is ignored).
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

// Holds three public doubles and gives them vector arithmetic, in which * between two vectors is
// the dot product and ^ the cross product. Compound operators change the object and return it,
// while the binary ones build a new value. Call-style indexing forwards to operator[], so both
// forms treat an index alike.
class MVector {
public:
    enum Axis { kXaxis, kYaxis, kZaxis, kWaxis };

    double x = 0.0, y = 0.0, z = 0.0;

    static const MVector zero, one, xAxis, yAxis, zAxis, xNegAxis, yNegAxis, zNegAxis;

    MVector() = default;
    MVector(double xx, double yy, double zz = 0.0) : x(xx), y(yy), z(zz) {}
    MVector(const MPoint& p);
    MVector(const MFloatVector& v);
    MVector(const MFloatPoint& p);
    // Reads three elements, so the pointer must be non-null and refer to at least three doubles.
    MVector(const double d[3]) : x(d[0]), y(d[1]), z(d[2]) {}
    // Widening keeps the float's rounding: 0.1f stored here does not equal the double 0.1.
    MVector(const float f[3]) : x(f[0]), y(f[1]), z(f[2]) {}
    MVector(const MVector&) = default;
    MVector& operator=(const MVector&) = default;

    // There is no range check: any index above 1 selects z, so v[7] reads the same component as
    // v[2].
    double operator[](unsigned int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](unsigned int i) { return i == 0 ? x : (i == 1 ? y : z); }
    double operator()(unsigned int i) const { return (*this)[i]; }
    double& operator()(unsigned int i) { return (*this)[i]; }

    // Order matters, since swapping the operands negates the result. (1,0,0) ^ (0,1,0) gives
    // (0,0,1).
    MVector operator^(const MVector& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // (1,2,3) * (4,5,6) is 4 + 10 + 18 = 32.
    double operator*(const MVector& o) const { return x * o.x + y * o.y + z * o.z; }
    MVector operator+(const MVector& o) const { return {x + o.x, y + o.y, z + o.z}; }
    MVector operator-(const MVector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    MVector operator-() const { return {-x, -y, -z}; }
    MVector& operator+=(const MVector& o) {
        // Each component reads only its own counterpart, so v += v doubles the vector even though
        // o aliases this object.
        x += o.x, y += o.y, z += o.z;
        return *this;
    }
    MVector& operator-=(const MVector& o) {
        x -= o.x, y -= o.y, z -= o.z;
        return *this;
    }
    MVector operator*(double s) const { return {x * s, y * s, z * s}; }
    // The divisor is not tested: with IEEE doubles, dividing by zero gives infinities, or NaN for
    // components that are zero.
    MVector operator/(double s) const { return {x / s, y / s, z / s}; }
    MVector& operator*=(double s) {
        x *= s, y *= s, z *= s;
        return *this;
    }
    MVector& operator/=(double s) {
        x /= s, y /= s, z /= s;
        return *this;
    }
    // Lets the scalar stand on the left, which a member operator cannot do.
    friend MVector operator*(double s, const MVector& v) { return v * s; }

    MVector operator*(const MMatrix& m) const;
    MVector& operator*=(const MMatrix& m);
    friend MVector operator*(const MMatrix& m, const MVector& v);

#ifdef VORLAN_HOST_INTERNALS
    bool operator==(const MVector& o) const {
        // Exact comparison without tolerance: a vector holding NaN differs even from itself, while
        // 0.0 and -0.0 match.
        return x == o.x && y == o.y && z == o.z;
    }
    bool operator!=(const MVector& o) const {
        return !(*this == o);
    }
#endif

    double length() const;
    // A zero vector stays zero.
    MVector normal() const;
    MStatus normalize();
    double angle(const MVector& o) const;
    bool isEquivalent(const MVector& o, double tolerance = MVector_kTol) const;
    bool isParallel(const MVector& o, double tolerance = MVector_kTol) const;
    MVector rotateBy(const MQuaternion& q) const;
    MQuaternion rotateTo(const MVector& target) const;
    // Transforms a normal by the inverse transpose of the matrix's upper 3x3.
    MVector transformAsNormal(const MMatrix& m) const;
    // The caller supplies room for three doubles.
    MStatus get(double d[3]) const {
        d[0] = x, d[1] = y, d[2] = z;
        return MStatus::kSuccess;
    }
};
