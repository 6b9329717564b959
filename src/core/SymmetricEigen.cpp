#include "core/SymmetricEigen.h"

#include <cmath>

namespace vorlan {

namespace {

// Off-diagonal magnitude treated as zero for the 4x4 problem (entries scaled to order 1).
constexpr double kJacobi4Tolerance = 1e-12;
constexpr int kJacobi4MaxRotations = 64;
// The 3x3 problem is trace-normalised, so its tolerance is relative.
constexpr double kJacobi3Tolerance = 1e-14;
constexpr int kJacobi3MaxRotations = 32;
// Guards the trace normalisation against a zero matrix.
constexpr double kTraceFloor = 1e-300;
// A squared eigenvector length at or below this means the rotations lost the column.
constexpr double kVectorLengthSquaredMin = 1e-10;

// One Jacobi rotation zeroing a[j][k] (j < k) of an N×N symmetric matrix, with the matching
// update of the eigenvector columns j and k. `t` is the tangent of the rotation angle.
template <int N>
void rotate(double (&a)[N][N], double (&v)[N][N], int j, int k, double t) {
    const double c = 1.0 / std::sqrt(t * t + 1.0);
    const double s = t * c;
    const double ajk = a[j][k];
    a[j][j] -= t * ajk;
    a[k][k] += t * ajk;
    a[j][k] = a[k][j] = 0.0;
    for (int r = 0; r < N; ++r) {
        if (r == j || r == k) continue;
        const double g = a[r][j], h = a[r][k];
        a[r][j] = a[j][r] = c * g - s * h;
        a[r][k] = a[k][r] = s * g + c * h;
    }
    for (int r = 0; r < N; ++r) {
        const double g = v[r][j], h = v[r][k];
        v[r][j] = c * g - s * h;
        v[r][k] = s * g + c * h;
    }
}

// The first off-diagonal entry of largest magnitude, rows scanned in order from (0, 1).
template <int N>
double largestOffDiagonal(const double (&a)[N][N], int& j, int& k) {
    j = 0;
    k = 1;
    double best = std::fabs(a[0][1]);
    for (int r = 0; r < N; ++r)
        for (int c = r + 1; c < N; ++c) {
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
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = n[r][c];
            v[r][c] = r == c ? 1.0 : 0.0;
        }
    for (int iteration = 0; iteration < kJacobi4MaxRotations; ++iteration) {
        int j, k;
        if (largestOffDiagonal(a, j, k) <= kJacobi4Tolerance) break;
        const double theta = (a[k][k] - a[j][j]) / (2.0 * a[j][k]);
        // sign(0) = +1.
        const double t = (theta < 0.0 ? -1.0 : 1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        rotate(a, v, j, k, t);
    }
    int best = 0;
    for (int i = 1; i < 4; ++i)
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
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            a[r][c] = m[r][c] / trace;
            v[r][c] = r == c ? 1.0 : 0.0;
        }
    for (int iteration = 0; iteration < kJacobi3MaxRotations; ++iteration) {
        int j, k;
        if (largestOffDiagonal(a, j, k) < kJacobi3Tolerance) break;
        const double theta = (a[k][k] - a[j][j]) / (2.0 * a[j][k]);
        const double t = (theta < 0.0 ? -1.0 : 1.0) / (std::fabs(theta) + std::hypot(1.0, theta));
        rotate(a, v, j, k, t);
    }
    // Stable descending order of three entries.
    int order[3] = {0, 1, 2};
    for (int i = 1; i < 3; ++i)
        for (int p = i; p > 0 && a[order[p]][order[p]] > a[order[p - 1]][order[p - 1]]; --p) {
            const int tmp = order[p];
            order[p] = order[p - 1];
            order[p - 1] = tmp;
        }
    SymmetricEigen3 result;
    for (int i = 0; i < 3; ++i) {
        const int c = order[i];
        const double value = a[c][c];
        result.values[i] = value > 0.0 ? value : 0.0;
        result.vectors[i] = {{v[0][c], v[1][c], v[2][c]}};
    }
    return result;
}

}  // namespace vorlan
