// Three-float vector.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

// Stores a direction or offset as three floats, zero by default. The operators build new vectors
// and leave their operands alone; normalize is the non-const counterpart of normal. Two products
// share the class: ^ is the cross product and * between vectors is the dot product, while * with a
// float scales.
class MFloatVector {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f;

    MFloatVector() = default;
    MFloatVector(float xx, float yy, float zz = 0.0f) : x(xx), y(yy), z(zz) {}
    MFloatVector(const MVector& v);
    MFloatVector(const MPoint& p);

    // Order matters: (1, 0, 0) ^ (0, 1, 0) gives (0, 0, 1), and swapping the operands gives (0, 0,
    // -1).
    MFloatVector operator^(const MFloatVector& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    float operator*(const MFloatVector& o) const { return x * o.x + y * o.y + z * o.z; }
    float length() const;
    MFloatVector normal() const;
    MStatus normalize();

#ifdef VORLAN_HOST_INTERNALS
    MFloatVector(const MFloatPoint& p);
    // An index of 2 or more gives z.
    float operator[](unsigned int i) const {
        return i == 0 ? x : (i == 1 ? y : z);
    }
    float& operator[](unsigned int i) {
        return i == 0 ? x : (i == 1 ? y : z);
    }
    MFloatVector operator+(const MFloatVector& o) const {
        return {x + o.x, y + o.y, z + o.z};
    }
    MFloatVector operator-(const MFloatVector& o) const {
        return {x - o.x, y - o.y, z - o.z};
    }
    MFloatVector operator-() const {
        return {-x, -y, -z};
    }
    MFloatVector operator*(float s) const {
        return {x * s, y * s, z * s};
    }
    bool operator==(const MFloatVector& o) const {
        return x == o.x && y == o.y && z == o.z;
    }
    bool operator!=(const MFloatVector& o) const {
        return !(*this == o);
    }
#endif
};
