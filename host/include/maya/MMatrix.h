// 4x4 double matrix in the row-vector convention: p' = p * M, the translation is row 3, and
// A * B applies A first, then B.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

class MMatrix {
public:
    double matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static const MMatrix identity;

    MMatrix() = default;
    MMatrix(const MMatrix&) = default;
    MMatrix(const double m[4][4]);
    MMatrix(const float m[4][4]);
    MMatrix& operator=(const MMatrix&) = default;

    double operator()(unsigned int row, unsigned int col) const { return matrix[row][col]; }
    double& operator()(unsigned int row, unsigned int col) { return matrix[row][col]; }
    const double* operator[](unsigned int row) const { return matrix[row]; }
    double* operator[](unsigned int row) { return matrix[row]; }

    MMatrix operator*(const MMatrix& right) const;
    MMatrix& operator*=(const MMatrix& right);
    MMatrix operator*(double s) const;
    friend MMatrix operator*(double s, const MMatrix& m) { return m * s; }
    MMatrix operator+(const MMatrix& o) const;
    MMatrix operator-(const MMatrix& o) const;

    // General inverse by cofactors; a singular matrix gives the identity.
    MMatrix inverse() const;
    MMatrix transpose() const;
    MMatrix& setToIdentity();
    MMatrix& setToProduct(const MMatrix& left, const MMatrix& right);
    MMatrix adjoint() const;
    MMatrix homogenize() const;
    double det4x4() const;
    double det3x3() const;
    bool isSingular() const;
    bool isEquivalent(const MMatrix& o, double tolerance = MMatrix_kTol) const;
    bool operator==(const MMatrix& o) const;
    bool operator!=(const MMatrix& o) const { return !(*this == o); }
    MStatus get(double dest[4][4]) const;
    MStatus get(float dest[4][4]) const;
};
