// 4x4 float matrix, row-vector convention like MMatrix.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

// Holds sixteen floats in the object itself, starting as the identity. Element access and
// multiplication are declared only when VORLAN_HOST_INTERNALS is defined; other code reaches the
// numbers through the public array.
class MFloatMatrix {
public:
    float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    MFloatMatrix() = default;

#ifdef VORLAN_HOST_INTERNALS
    MFloatMatrix(const float m[4][4]);
    MFloatMatrix(const double m[4][4]);
    // Neither index is checked: both must be 0 to 3.
    float operator()(unsigned int r, unsigned int c) const {
        return matrix[r][c];
    }
    float& operator()(unsigned int r, unsigned int c) {
        return matrix[r][c];
    }
    const float* operator[](unsigned int r) const {
        return matrix[r];
    }
    float* operator[](unsigned int r) {
        return matrix[r];
    }
    MFloatMatrix operator*(const MFloatMatrix& right) const;
    MStatus get(float dest[4][4]) const;
#endif
};
