#include "core/base/SymmetricEigen.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/base/Tolerances.h"

namespace vorlan {

namespace {

constexpr int kJacobi4MaxRotations = 64;
constexpr int kJacobi3MaxRotations = 32;

// The off-diagonal entries of a 4x4 matrix in scan order, and the two rows a rotation of that
// entry leaves out of its pair.
constexpr std::size_t kPivotRow[6] = {0, 0, 0, 1, 1, 2};
constexpr std::size_t kPivotColumn[6] = {1, 2, 3, 2, 3, 3};
constexpr std::size_t kPivotOthers[6][2] = {{2, 3}, {1, 3}, {1, 2}, {0, 3}, {0, 2}, {0, 1}};

// One Jacobi rotation zeroing a[j][k] (j < k) of an N×N symmetric matrix, with the matching
// update of the eigenvector columns j and k. `t` is the tangent of the rotation angle.
template <std::size_t N>
void rotate(double (&a)[N][N], double (&v)[N][N], std::size_t j, std::size_t k, double t) {
    const double c = 1.0 / std::sqrt(t * t + 1.0);
    const double s = t * c;
    const double ajk = a[j][k];
    a[j][j] -= t * ajk;
    a[k][k] += t * ajk;
    a[j][k] = a[k][j] = 0.0;
    for (std::size_t r = 0; r < N; ++r) {
        if (r == j || r == k) continue;
        const double g = a[r][j], h = a[r][k];
        a[r][j] = a[j][r] = c * g - s * h;
        a[r][k] = a[k][r] = s * g + c * h;
    }
    for (std::size_t r = 0; r < N; ++r) {
        const double g = v[r][j], h = v[r][k];
        v[r][j] = c * g - s * h;
        v[r][k] = s * g + c * h;
    }
}

// The first off-diagonal entry of largest magnitude, rows scanned in order from (0, 1).
template <std::size_t N>
double largestOffDiagonal(const double (&a)[N][N], std::size_t& j, std::size_t& k) {
    j = 0;
    k = 1;
    double best = std::fabs(a[0][1]);
    for (std::size_t r = 0; r < N; ++r)
        for (std::size_t c = r + 1; c < N; ++c) {
            const double x = std::fabs(a[r][c]);
            if (x > best) {
                best = x;
                j = r;
                k = c;
            }
        }
    return best;
}

}  // namespace

std::array<double, 4> dominantEigenvector4(const Matrix4x4& n) {
    double a[4][4], v[4][4];
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) {
            a[r][c] = n[r][c];
            v[r][c] = r == c ? 1.0 : 0.0;
        }
    for (int iteration = 0; iteration < kJacobi4MaxRotations; ++iteration) {
        // Pivot: the first entry of largest magnitude in row-major order of the upper triangle.
        std::size_t p = 0;
        double best = std::fabs(a[0][1]);
        for (std::size_t q = 1; q < 6; ++q) {
            const double x = std::fabs(a[kPivotRow[q]][kPivotColumn[q]]);
            if (x > best) {
                best = x;
                p = q;
            }
        }
        if (best <= kJacobi4Tolerance) break;
        const std::size_t j = kPivotRow[p], k = kPivotColumn[p];
        // t = sign(theta) / (|theta| + sqrt(theta^2 + 1)) with theta = d / b, sign(0) = +1,
        // written without the division by b; c = 1 / sqrt(t^2 + 1) in the equivalent form
        // sqrt((|d| + r) / 2r), which shortens the chain of dependent square roots.
        const double d = a[k][k] - a[j][j];
        const double b = 2.0 * a[j][k];
        const double ad = std::fabs(d);
        const double r = std::sqrt(d * d + b * b);
        const bool negative = d != 0.0 && ((d < 0.0) != (b < 0.0));
        const double t = (negative ? -std::fabs(b) : std::fabs(b)) / (ad + r);
        const double c = std::sqrt((ad + r) / (2.0 * r));
        const double s = t * c;
        const double ajk = a[j][k];
        a[j][j] -= t * ajk;
        a[k][k] += t * ajk;
        a[j][k] = a[k][j] = 0.0;
        for (std::size_t o = 0; o < 2; ++o) {
            const std::size_t row = kPivotOthers[p][o];
            const double g = a[row][j], h = a[row][k];
            a[row][j] = a[j][row] = c * g - s * h;
            a[row][k] = a[k][row] = s * g + c * h;
        }
        for (std::size_t row = 0; row < 4; ++row) {
            const double g = v[row][j], h = v[row][k];
            v[row][j] = c * g - s * h;
            v[row][k] = s * g + c * h;
        }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < 4; ++i)
        if (a[i][i] > a[best][best]) best = i;  // strictly larger: ties keep the lower index
    std::array<double, 4> e{{v[0][best], v[1][best], v[2][best], v[3][best]}};
    const double l2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3];
    if (!(l2 > kVectorLengthSquaredMin)) return {{1.0, 0.0, 0.0, 0.0}};
    const double l = std::sqrt(l2);
    for (double& x : e) x /= l;
    return e;
}

SymmetricEigen3 eigenSymmetric3(const Matrix3x3& m) {
    double trace = m[0][0] + m[1][1] + m[2][2];
    if (!(trace >= kTraceFloor)) trace = kTraceFloor;
    double a[3][3], v[3][3];
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) {
            a[r][c] = m[r][c] / trace;
            v[r][c] = r == c ? 1.0 : 0.0;
        }
    for (int iteration = 0; iteration < kJacobi3MaxRotations; ++iteration) {
        std::size_t j, k;
        if (largestOffDiagonal(a, j, k) < kJacobi3Tolerance) break;
        const double theta = (a[k][k] - a[j][j]) / (2.0 * a[j][k]);
        const double t = (theta < 0.0 ? -1.0 : 1.0) / (std::fabs(theta) + std::hypot(1.0, theta));
        rotate(a, v, j, k, t);
    }
    // Stable descending order of three entries.
    std::size_t order[3] = {0, 1, 2};
    for (std::size_t i = 1; i < 3; ++i)
        for (std::size_t p = i; p > 0 && a[order[p]][order[p]] > a[order[p - 1]][order[p - 1]]; --p) {
            const std::size_t tmp = order[p];
            order[p] = order[p - 1];
            order[p - 1] = tmp;
        }
    SymmetricEigen3 result;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t c = order[i];
        const double value = a[c][c];
        result.values[i] = value > 0.0 ? value : 0.0;
        result.vectors[i] = {{v[0][c], v[1][c], v[2][c]}};
    }
    return result;
}

std::array<double, 3> closedFormEigenvalues3(const Matrix3x3& m) {
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (!(trace >= kTraceFloor)) return {{0.0, 0.0, 0.0}};
    // Shift by the mean eigenvalue q, scale by the spread p: the eigenvalues of the shifted,
    // scaled matrix B are 2cos(phi + 2k pi/3) with cos(3 phi) = det(B) / 2.
    const double a00 = m[0][0] / trace, a11 = m[1][1] / trace, a22 = m[2][2] / trace;
    const double a01 = m[0][1] / trace, a02 = m[0][2] / trace, a12 = m[1][2] / trace;
    const double q = 1.0 / 3.0;
    const double offDiagonal = a01 * a01 + a02 * a02 + a12 * a12;
    const double d0 = a00 - q, d1 = a11 - q, d2 = a22 - q;
    const double p2 = d0 * d0 + d1 * d1 + d2 * d2 + 2.0 * offDiagonal;
    if (!(p2 > 0.0)) return {{q, q, q}};
    const double p = std::sqrt(p2 / 6.0);
    const double b00 = d0 / p, b11 = d1 / p, b22 = d2 / p, b01 = a01 / p, b02 = a02 / p, b12 = a12 / p;
    const double det =
        b00 * (b11 * b22 - b12 * b12) - b01 * (b01 * b22 - b12 * b02) + b02 * (b01 * b12 - b11 * b02);
    const double half = std::max(-1.0, std::min(1.0, 0.5 * det));
    const double phi = std::acos(half) / 3.0;
    // cos(phi + 2 pi / 3) = -cos(phi) / 2 - sin(phi) sqrt(3) / 2, sparing a second cosine.
    constexpr double kHalfRootThree = 0.86602540378443864676;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double largest = q + 2.0 * p * cosPhi;
    const double smallest = q + 2.0 * p * (-0.5 * cosPhi - kHalfRootThree * sinPhi);
    const double middle = 1.0 - largest - smallest;
    return {{largest, middle, smallest}};
}

}  // namespace vorlan
