/*
 * Checks the small symmetric eigenvalue solvers in two ways: random matrices are compared with
 * Eigen's self-adjoint solver, and hand-picked diagonals with ties, zeros or negatives are
 * compared with tables of known answers. The random tests copy an Eigen matrix entry by entry into
 * the core's nested array, call the core and compare the outcome. Eigen lists eigenvalues in
 * increasing order, while the 3x3 results are decreasing and divided by the trace, hence the
 * reversed indices. The generators have fixed seeds, so the trial number in a failure message
 * points at a repeatable matrix.
 */
#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>
#include <random>

#include "core/base/SymmetricEigen.h"

namespace vorlan {
namespace {

// Draws only the upper triangle, 10 values for N = 4, and writes each into both halves, so the
// matrix is exactly symmetric and not merely symmetric up to rounding.
template <int N>
Eigen::Matrix<double, N, N> randomSymmetric(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Eigen::Matrix<double, N, N> m;
    for (int i = 0; i < N; ++i)
        for (int j = i; j < N; ++j) m(i, j) = m(j, i) = u(rng);
    return m;
}

// Against Eigen's self-adjoint solver: the returned vector belongs to the largest eigenvalue
// (up to sign) whenever that eigenvalue is well separated.
TEST(SymmetricEigen, DominantVector4MatchesEigen) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 500; ++trial) {
        const Eigen::Matrix4d m = randomSymmetric<4>(rng);
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix4d> oracle(m);
        // Index 3 is the largest eigenvalue and 2 the runner-up. As the gap shrinks, rounding
        // turns the dominant vector further within their shared plane, so a correct result could
        // miss the tolerance below.
        if (oracle.eigenvalues()(3) - oracle.eigenvalues()(2) < 1e-3) continue;
        Matrix4x4 in;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) in[i][j] = m(i, j);
        const std::array<double, 4> e = dominantEigenvector4(in);
        const Eigen::Vector4d got(e[0], e[1], e[2], e[3]);
        const Eigen::Vector4d expected = oracle.eigenvectors().col(3);
        // An eigenvector may come back negated, so only the size of the dot product counts. For a
        // small angle t it is about 1 - t*t/2, so 1e-9 admits roughly 4.5e-5 radians.
        EXPECT_NEAR(std::fabs(got.dot(expected)), 1.0, 1e-9) << "trial " << trial;
        EXPECT_NEAR(got.norm(), 1.0, 1e-14);
    }
}

TEST(SymmetricEigen, Symmetric3MatchesEigenOnCovariances) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 500; ++trial) {
        const Eigen::Matrix3d b = randomSymmetric<3>(rng);
        const Eigen::Matrix3d m = b * b.transpose();  // positive semi-definite, like a covariance
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> oracle(m);
        Matrix3x3 in;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) in[i][j] = m(i, j);
        const SymmetricEigen3 got = eigenSymmetric3(in);
        const double trace = m.trace();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got.values[i], oracle.eigenvalues()(2 - i) / trace, 1e-12) << "trial " << trial;
            // Sorted place i is Eigen's column 2 - i, with its larger neighbour at 3 - i and its
            // smaller one at 1 - i. The vector is compared only when both gaps are wide enough;
            // the tests on i keep the indices within 0 to 2. The value itself has already been
            // checked.
            if (i > 0 && oracle.eigenvalues()(3 - i) - oracle.eigenvalues()(2 - i) < 1e-3 * trace) continue;
            if (i < 2 && oracle.eigenvalues()(2 - i) - oracle.eigenvalues()(1 - i) < 1e-3 * trace) continue;
            const Eigen::Vector3d v(got.vectors[i][0], got.vectors[i][1], got.vectors[i][2]);
            EXPECT_NEAR(std::fabs(v.dot(oracle.eigenvectors().col(2 - i))), 1.0, 1e-9) << "trial " << trial;
        }
    }
}

// Ties decide which vector a degenerate fit uses, so they are part of the contract.
TEST(SymmetricEigen, TiesKeepTheLowerIndex) {
    struct Row {
        const char* name;
        std::array<double, 4> diagonal;
        std::array<double, 4> expected;
    };
    const Row rows[] = {
        {"all equal", {{1, 1, 1, 1}}, {{1, 0, 0, 0}}},
        {"two largest equal", {{1, 3, 3, 2}}, {{0, 1, 0, 0}}},
        {"zero matrix", {{0, 0, 0, 0}}, {{1, 0, 0, 0}}},
        {"last largest", {{-1, 0, 0, 2}}, {{0, 0, 0, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Matrix4x4 m{};
        for (int i = 0; i < 4; ++i) m[i][i] = row.diagonal[i];
        // Compared exactly, sign included. For the diagonal 1, 3, 3, 2 any unit vector in the
        // plane of axes 1 and 2 is an eigenvector, yet only +axis 1 passes.
        EXPECT_EQ(dominantEigenvector4(m), row.expected);
    }
}

TEST(SymmetricEigen, Symmetric3SortsStablyAndClampsNegatives) {
    struct Row {
        const char* name;
        std::array<double, 3> diagonal;
        std::array<double, 3> values;
        std::array<int, 3> axes;  // which unit axis belongs to each sorted value
    };
    // The divisor is the trace before clamping: -0.5 + 1 + 1.5 = 2 gives 0.75 and 0.5, whereas the
    // clamped sum 2.5 would give 0.6 and 0.4. A zero trace has to give zeros, not a division by
    // zero.
    const Row rows[] = {
        {"equal pair keeps index order", {{1, 2, 2}}, {{0.4, 0.4, 0.2}}, {{1, 2, 0}}},
        {"all equal", {{3, 3, 3}}, {{1.0 / 3, 1.0 / 3, 1.0 / 3}}, {{0, 1, 2}}},
        {"negative round-off becomes 0", {{-0.5, 1, 1.5}}, {{0.75, 0.5, 0.0}}, {{2, 1, 0}}},
        {"zero matrix", {{0, 0, 0}}, {{0, 0, 0}}, {{0, 1, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Matrix3x3 m{};
        for (int i = 0; i < 3; ++i) m[i][i] = row.diagonal[i];
        const SymmetricEigen3 e = eigenSymmetric3(m);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(e.values[i], row.values[i], 1e-15);
            std::array<double, 3> axis{{0, 0, 0}};
            axis[static_cast<std::size_t>(row.axes[i])] = 1.0;
            EXPECT_EQ(e.vectors[i], axis);
        }
    }
}

// The closed form only decides questions whose answer is clear beyond its error bound, so the
// bound must hold everywhere, including the coincident eigenvalues where the arc cosine is
// least accurate.
TEST(SymmetricEigen, ClosedFormValuesWithinTheirBound) {
    struct Row {
        const char* name;
        Eigen::Vector3d values;  // of a randomly rotated diagonal matrix
    };
    const Row rows[] = {
        {"distinct", {3.0, 1.0, 0.2}},
        {"flat", {2.0, 0.7, 0.0}},
        {"two smallest coincide", {1.0, 1e-3, 1e-3}},
        {"collinear", {1.0, 0.0, 0.0}},
        {"two largest coincide", {1.0, 1.0, 0.1}},
        {"isotropic", {1.0, 1.0, 1.0}},
        {"nearly isotropic", {1.0, 1.0 + 1e-9, 1.0 - 1e-9}},
    };
    std::mt19937 rng(13);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int trial = 0; trial < 200; ++trial) {
            // Four random numbers, normalized as a quaternion, give a proper rotation, so the
            // eigenvalues stay those of the row.
            const Eigen::Matrix3d q = Eigen::Quaterniond(Eigen::Vector4d(randomSymmetric<4>(rng).col(0)))
                                          .normalized()
                                          .toRotationMatrix();
            const Eigen::Matrix3d m = q * row.values.asDiagonal() * q.transpose();
            Matrix3x3 in;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) in[i][j] = m(i, j);
            const std::array<double, 3> got = closedFormEigenvalues3(in);
            const double trace = row.values.sum();
            // Results are compared largest first: 3.0, 1.0, 0.2 has trace 4.2 and expects about
            // 0.714, 0.238 and 0.048. The tolerance is a tenth of the bound, which leaves a margin
            // before the bound itself is broken.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[i], row.values(i) / trace, kClosedFormEigenvalueError / 10)
                    << "trial " << trial;
        }
    }
    EXPECT_EQ(closedFormEigenvalues3(Matrix3x3{}), (std::array<double, 3>{{0.0, 0.0, 0.0}}));
}

}  // namespace
}  // namespace vorlan
