// MMatrix and MFloatMatrix.
#include <maya/MFloatMatrix.h>
#include <maya/MMatrix.h>

#include <cmath>

// These functions do the arithmetic for 4x4 matrices stored as matrix[row][column], in double
// precision for MMatrix and single for MFloatMatrix. Operators build their result in a local
// matrix and return it, so operands stay intact until the answer is complete, and the in-place
// forms assign that result afterwards. inverse, adjoint and det4x4 share one adjugate helper, and
// isSingular goes through det4x4. A default-constructed MMatrix is taken to be the identity, which
// this constant, setToIdentity and the singular case of inverse rely on.
const MMatrix MMatrix::identity;

MMatrix::MMatrix(const double m[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = m[r][c];
}
MMatrix::MMatrix(const float m[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix[r][c] = m[r][c];
}

// Element [i][j] is row i of this matrix times column j of b, so swapping the operands generally
// changes the result.
MMatrix MMatrix::operator*(const MMatrix& b) const {
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.matrix[i][j] = matrix[i][0] * b.matrix[0][j] + matrix[i][1] * b.matrix[1][j] +
                             matrix[i][2] * b.matrix[2][j] + matrix[i][3] * b.matrix[3][j];
    return r;
}
// The product is finished in a temporary before the assignment, so m *= m reads only old values.
MMatrix& MMatrix::operator*=(const MMatrix& b) {
    return *this = *this * b;
}
MMatrix MMatrix::operator*(double s) const {
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.matrix[i][j] = matrix[i][j] * s;
    return r;
}
MMatrix MMatrix::operator+(const MMatrix& o) const {
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.matrix[i][j] = matrix[i][j] + o.matrix[i][j];
    return r;
}
MMatrix MMatrix::operator-(const MMatrix& o) const {
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.matrix[i][j] = matrix[i][j] - o.matrix[i][j];
    return r;
}

namespace {
// Cofactor matrix transposed (the adjugate) and the determinant, in the flat row-major layout.
double adjugate(const double* a, double* inv) {
    // Element [r][c] sits at index 4 * r + c, so inv[4] is row 1, column 0 and holds the cofactor
    // of a[1], row 0, column 1. The output must not overlap the input: entries of a are still
    // being read after the first ones of inv are written.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The determinant is expanded along row 0 of a. Because inv is already transposed, the
    // matching cofactors lie down its first column, at 0, 4, 8 and 12.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}
}  // namespace

MMatrix MMatrix::inverse() const {
    double inv[16];
    const double det = adjugate(&matrix[0][0], inv);
    MMatrix r;
    // The host leaves a singular inverse undefined; identity keeps callers' arithmetic finite.
    if (det == 0.0 || !std::isfinite(det)) return r;
    // Inverse is adjugate over determinant. For a diagonal of 2, 4, 1, 1 the determinant is 8 and
    // inv[0] is 4, so the first entry becomes 4 / 8 = 0.5.
    const double invDet = 1.0 / det;
    for (int i = 0; i < 16; ++i) (&r.matrix[0][0])[i] = inv[i] * invDet;
    return r;
}
// Needs no division, so unlike inverse it gives a meaningful result for a singular matrix too.
MMatrix MMatrix::adjoint() const {
    MMatrix r;
    adjugate(&matrix[0][0], &r.matrix[0][0]);
    return r;
}
MMatrix MMatrix::transpose() const {
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.matrix[i][j] = matrix[j][i];
    return r;
}
MMatrix& MMatrix::setToIdentity() {
    return *this = MMatrix();
}
// l or r may be this same matrix, since the product is complete before it is stored.
MMatrix& MMatrix::setToProduct(const MMatrix& l, const MMatrix& r) {
    return *this = l * r;
}
MMatrix MMatrix::homogenize() const {
    MMatrix r = *this;
    // w is read once up front from the source. With w = 2 an entry of 6 becomes 3 and the corner
    // becomes 1; with w = 0 the matrix is returned unchanged, which avoids dividing by zero.
    const double w = matrix[3][3];
    if (w != 0.0 && w != 1.0)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.matrix[i][j] /= w;
    return r;
}
double MMatrix::det4x4() const {
    double inv[16];
    return adjugate(&matrix[0][0], inv);
}
// Uses the upper-left 3x3 block alone, so row 3 and column 3 have no influence.
double MMatrix::det3x3() const {
    const auto& a = matrix;
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}
// The comparison is exact: a tiny but nonzero determinant counts as invertible, matching the test
// in inverse.
bool MMatrix::isSingular() const {
    return det4x4() == 0.0;
}
// The tolerance applies to each element separately, and a difference equal to tol still passes.
bool MMatrix::isEquivalent(const MMatrix& o, double tol) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(matrix[i][j] - o.matrix[i][j]) > tol) return false;
    return true;
}
// Exact comparison: 0.0 equals -0.0, while a matrix holding a NaN is not even equal to itself.
bool MMatrix::operator==(const MMatrix& o) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (matrix[i][j] != o.matrix[i][j]) return false;
    return true;
}
MStatus MMatrix::get(double dest[4][4]) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) dest[i][j] = matrix[i][j];
    return MStatus::kSuccess;
}
MStatus MMatrix::get(float dest[4][4]) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) dest[i][j] = static_cast<float>(matrix[i][j]);
    return MStatus::kSuccess;
}

MFloatMatrix::MFloatMatrix(const float m[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrix[i][j] = m[i][j];
}
// Narrowing to float rounds each element, so a round trip through this type can lose precision.
MFloatMatrix::MFloatMatrix(const double m[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrix[i][j] = static_cast<float>(m[i][j]);
}
MFloatMatrix MFloatMatrix::operator*(const MFloatMatrix& b) const {
    MFloatMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.matrix[i][j] = matrix[i][0] * b.matrix[0][j] + matrix[i][1] * b.matrix[1][j] +
                             matrix[i][2] * b.matrix[2][j] + matrix[i][3] * b.matrix[3][j];
    return r;
}
MStatus MFloatMatrix::get(float dest[4][4]) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) dest[i][j] = matrix[i][j];
    return MStatus::kSuccess;
}
