// Small symmetric eigen problems of the island fit, solved by the classical Jacobi method:
// every rotation zeroes the off-diagonal entry of largest magnitude. The pivot choice, the
// thresholds, the rotation limits and the tie rules below are part of the fit's contract, as
// they decide which eigenvector is returned when eigenvalues are (nearly) equal.
#pragma once

#include <array>

#include "core/base/Tolerances.h"

namespace vorlan {

using Matrix4x4 = std::array<std::array<double, 4>, 4>;
using Matrix3x3 = std::array<std::array<double, 3>, 3>;

// The eigenvector of the largest eigenvalue of a symmetric 4x4 matrix, unit length.
// At most 64 rotations; stops once every off-diagonal magnitude is at most 1e-12 (the input is
// expected scaled to entries of order 1). The pivot is the first entry of largest magnitude
// scanning the upper triangle row by row. Equal diagonal entries keep the lower index. A
// vanishing column gives (1, 0, 0, 0).
std::array<double, 4> dominantEigenvector4(const Matrix4x4& n);

struct SymmetricEigen3 {
    // Descending; negative values (round-off of a positive semi-definite input) become 0.
    // They are the eigenvalues of the input divided by its trace, so only ratios carry meaning.
    std::array<double, 3> values{{0.0, 0.0, 0.0}};
    std::array<std::array<double, 3>, 3> vectors{};  // vectors[i] belongs to values[i], unit length
};

// Eigen-decomposition of a symmetric positive semi-definite 3x3 matrix, normalised by its
// trace first (by 1e-300 when the trace is below that). At most 32 rotations; stops when every
// off-diagonal magnitude is below 1e-14. Sorting is stable: equal values keep index order.
SymmetricEigen3 eigenSymmetric3(const Matrix3x3& m);

// The eigenvalues of a symmetric positive semi-definite 3x3 matrix divided by its trace (as
// eigenSymmetric3 gives them), descending, by the closed trigonometric form. Much cheaper than
// the Jacobi solve, each within kClosedFormEigenvalueError of the exact value; used only to
// decide questions whose answer is clear beyond that error (Tolerances.h). A zero matrix gives zeros.
std::array<double, 3> closedFormEigenvalues3(const Matrix3x3& m);

}  // namespace vorlan
