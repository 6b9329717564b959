// Homogeneous float point (x, y, z, w).
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

// Stores a position as four floats, with w defaulting to 1. Subtracting two points gives a vector,
// and adding a vector to a point gives a point again. Indexing and comparison are declared for
// host code only.
class MFloatPoint {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    static const MFloatPoint origin;

    MFloatPoint() = default;
    MFloatPoint(float xx, float yy, float zz = 0.0f, float ww = 1.0f) : x(xx), y(yy), z(zz), w(ww) {}
    MFloatPoint(const MPoint& p);
    MFloatPoint(const MVector& v);
    MFloatPoint(const MFloatVector& v);

    MStatus setCast(const MPoint& p);
    MFloatVector operator-(const MFloatPoint& o) const;
    MFloatPoint operator+(const MFloatVector& v) const;
    MFloatPoint operator*(const MFloatMatrix& m) const;
    float distanceTo(const MFloatPoint& o) const;

#ifdef VORLAN_HOST_INTERNALS
    // An index above 2 falls through to w, so 3 and 7 both read w.
    float operator[](unsigned int i) const {
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    float& operator[](unsigned int i) {
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    // Compares the stored numbers exactly, without dividing by w: (2, 0, 0, 2) and (1, 0, 0, 1)
    // differ.
    bool operator==(const MFloatPoint& o) const {
        return x == o.x && y == o.y && z == o.z && w == o.w;
    }
    bool operator!=(const MFloatPoint& o) const {
        return !(*this == o);
    }
#endif
};
