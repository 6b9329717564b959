// Euler angles in radians with a rotation order. XYZ applies the X rotation first.
#pragma once

#include <maya/MMatrix.h>
#include <maya/MVector.h>

class MEulerRotation {
public:
    enum RotationOrder { kXYZ, kYZX, kZXY, kXZY, kYXZ, kZYX };

    double x = 0.0, y = 0.0, z = 0.0;
    RotationOrder order = kXYZ;

    MEulerRotation() = default;
    MEulerRotation(double xx, double yy, double zz, RotationOrder ord = kXYZ)
        : x(xx), y(yy), z(zz), order(ord) {}

#ifdef VORLAN_HOST_INTERNALS
    MEulerRotation(const MVector& v, RotationOrder ord = kXYZ) : x(v.x), y(v.y), z(v.z), order(ord) {}
    MMatrix asMatrix() const;
    MQuaternion asQuaternion() const;
    MVector asVector() const {
        return {x, y, z};
    }
    // Angles of a pure rotation matrix for this order.
    static MEulerRotation decompose(const MMatrix& rotation, RotationOrder order);
#endif
};
