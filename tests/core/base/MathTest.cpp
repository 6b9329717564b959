/*
 * Checks the vector, quaternion and matrix math against Eigen where it has a counterpart, and
 * against identities or hand-worked values elsewhere. Random inputs come from generators with a
 * fixed seed per test, so no test depends on another's draws. The matrices here act on row vectors
 * while Eigen's act on column vectors, so the small helpers below convert between the two
 * libraries and the tests transpose where needed.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <limits>
#include <random>

#include "core/base/Math.h"

namespace vorlan {
namespace {

// Copies the upper 3x3 block as it stands, without transposing, and drops the translation row.
// Callers comparing with an Eigen rotation must transpose that side themselves.
Eigen::Matrix3d rowForm(const Matrix4& m) {
    Eigen::Matrix3d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r(i, j) = m(i, j);
    return r;
}

// Eigen's four-number constructor takes w first, although Quat is written x, y, z, w.
Eigen::Quaterniond toEigen(const Quat& q) {
    return Eigen::Quaterniond(q.w, q.x, q.y, q.z);
}

// Three independent normal draws have no preferred direction, so the normalized vector is spread
// evenly over the sphere.
Vec3 randomUnit(std::mt19937& rng) {
    std::normal_distribution<double> n(0.0, 1.0);
    return Vec3{n(rng), n(rng), n(rng)}.normalized();
}

Quat randomRotation(std::mt19937& rng) {
    std::uniform_real_distribution<double> angle(-3.14159, 3.14159);
    return Quat::fromAxisAngle(angle(rng), randomUnit(rng));
}

// The row-vector matrix of a quaternion is the transpose of Eigen's column-vector matrix.
TEST(Math, QuaternionMatrixMatchesEigenTransposed) {
    std::mt19937 rng(1);
    for (int i = 0; i < 100; ++i) {
        const Quat q = randomRotation(rng);
        const Eigen::Matrix3d expected = toEigen(q).toRotationMatrix().transpose();
        EXPECT_TRUE(rowForm(q.asMatrix()).isApprox(expected, 1e-14));
        const Vec3 v = randomUnit(rng);
        const Vec3 viaMatrix = v * q.asMatrix();
        const Vec3 viaRotate = rotate(v, q);
        EXPECT_NEAR((viaMatrix - viaRotate).length(), 0.0, 1e-14);
    }
}

// The host's product applies the left operand first, as matrices do in row-vector form.
TEST(Math, ProductAppliesLeftFirst) {
    std::mt19937 rng(2);
    for (int i = 0; i < 50; ++i) {
        const Quat p = randomRotation(rng), q = randomRotation(rng);
        const Matrix4 lhs = (p * q).asMatrix(), rhs = p.asMatrix() * q.asMatrix();
        EXPECT_TRUE(rowForm(lhs).isApprox(rowForm(rhs), 1e-14));
    }
}

TEST(Math, FromToIsShortestArc) {
    std::mt19937 rng(3);
    for (int i = 0; i < 100; ++i) {
        // Lengths 3 and 0.5 show that only the directions count in fromTo.
        const Vec3 a = randomUnit(rng) * 3.0, b = randomUnit(rng) * 0.5;
        const Quat q = Quat::fromTo(a, b);
        EXPECT_NEAR((rotate(a.normalized(), q) - b.normalized()).length(), 0.0, 1e-13);
        const Eigen::Quaterniond e = Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d(a.x, a.y, a.z),
                                                                        Eigen::Vector3d(b.x, b.y, b.z));
        // q and -q are the same rotation, so the sign of the dot product is ignored; an absolute
        // value of 1 means the rotations agree.
        EXPECT_NEAR(std::fabs(dot(q, Quat{e.x(), e.y(), e.z(), e.w()})), 1.0, 1e-12);
    }
    // Opposite vectors turn by pi about a perpendicular axis; zero vectors give the identity.
    const Quat flip = Quat::fromTo(Vec3{0, 0, 1}, Vec3{0, 0, -1});
    EXPECT_NEAR((rotate(Vec3{0, 0, 1}, flip) - Vec3{0, 0, -1}).length(), 0.0, 1e-15);
    EXPECT_EQ(Quat::fromTo(Vec3{}, Vec3{1, 0, 0}), Quat::identity());
    // An axis this short counts as having no direction, so the angle of 1 is dropped.
    EXPECT_EQ(Quat::fromAxisAngle(1.0, Vec3{0, 0, 1e-11}), Quat::identity());
}

TEST(Math, SlerpMatchesEigenAndTakesTheShortPath) {
    std::mt19937 rng(4);
    for (int i = 0; i < 100; ++i) {
        const Quat p = randomRotation(rng), q = randomRotation(rng);
        // Runs through 0, 0.1 and so on up to 1, so both end points are covered.
        const double t = (i % 11) / 10.0;
        const Quat ours = slerp(p, q, t);
        const Eigen::Quaterniond theirs = toEigen(p).slerp(t, toEigen(q));
        EXPECT_NEAR(std::fabs(dot(ours, Quat{theirs.x(), theirs.y(), theirs.z(), theirs.w()})), 1.0, 1e-12);
    }
    // -q is the same rotation; the short path from p to -q is the short path to q.
    const Quat p = Quat::identity(), q = Quat::fromAxisAngle(0.4, Vec3{0, 1, 0});
    // Halfway along the short path from no turn to a turn of 0.4 is a turn of 0.2 about the same
    // axis.
    const Quat half = slerp(p, -q, 0.5);
    EXPECT_NEAR(std::fabs(dot(half, Quat::fromAxisAngle(0.2, Vec3{0, 1, 0}))), 1.0, 1e-14);
}

TEST(Math, RotationExtractedFromScaledShearedMatrix) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> scale(0.2, 5.0), shear(-0.5, 0.5);
    for (int i = 0; i < 100; ++i) {
        const Quat q = randomRotation(rng);
        Matrix4 s;  // scale, then shear (lower triangular in row form), then rotation, then move
        s(0, 0) = scale(rng);
        s(1, 1) = scale(rng);
        // Even rounds mirror the z axis. q is still the expected answer, so the extraction must
        // put the reflection into the scale of row 2 and leave rows 0 and 1 alone, whose scales
        // are positive.
        s(2, 2) = (i % 2 ? 1.0 : -1.0) * scale(rng);
        Matrix4 sh;
        sh(1, 0) = shear(rng);
        sh(2, 0) = shear(rng);
        sh(2, 1) = shear(rng);
        // Row 0 of the product is a multiple of q's row 0, and row 1 mixes only q's rows 0 and 1.
        // Orthogonalizing the rows in the order 0, 1, 2 therefore gets q back; another order would
        // let the shear turn the result.
        Matrix4 m = s * sh * q.asMatrix();
        m.setTranslation(Vec3{1, 2, 3});
        const Quat r = Quat::fromMatrix(m);
        EXPECT_NEAR(r.length(), 1.0, 1e-14);
        EXPECT_NEAR(std::fabs(dot(r, q)), 1.0, 1e-12) << i;
    }
    // All four Shepperd branches: rotations by pi about each axis, and the identity.
    for (const Vec3& axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{1, 1, 1}}) {
        // Near pi, w is almost 0 and the trace is close to -1, so the largest component has to
        // come from x, y or z. The first three axes pick one each; the last makes all three about
        // 0.577.
        const Quat q = Quat::fromAxisAngle(3.14159265358979, axis);
        EXPECT_NEAR(std::fabs(dot(Quat::fromMatrix(q.asMatrix()), q)), 1.0, 1e-12);
    }
}

TEST(Math, MatrixInverseAndPointTransform) {
    std::mt19937 rng(6);
    Matrix4 m = Quat::fromAxisAngle(0.7, Vec3{1, 2, 3}).asMatrix();
    // Scaling one entry makes the block more than a rotation, so a plain transpose would not pass
    // as the inverse.
    m(0, 0) *= 2.0;
    m.setTranslation(Vec3{4, -5, 6});
    const Matrix4 product = m * m.inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0 : 0.0, 1e-14);
    const Point p{1, 2, 3};
    const Point moved = p * m;
    EXPECT_EQ(moved.w, 1.0);
    EXPECT_NEAR(((moved * m.inverse()) - p).length(), 0.0, 1e-14);
    // Vectors ignore the translation row.
    EXPECT_EQ(Vec3(1, 0, 0) * Matrix4::translation(Vec3{5, 5, 5}), Vec3(1, 0, 0));
}

// Degenerate vectors take the fallback rather than producing NaN or zero components.
TEST(Math, NormalizedOrFallsBackOnShortAndNonFiniteVectors) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Vec3 fallback{0, 1, 0};
    struct Row {
        const char* name;
        Vec3 v;
        Vec3 expected;
    };
    const Row rows[] = {
        {"unit length kept", {0, 0, 1}, {0, 0, 1}},
        {"scaled down", {3, 0, 4}, {0.6, 0, 0.8}},
        {"just above the limit", {2e-9, 0, 0}, {1, 0, 0}},
        {"at the limit", {1e-9, 0, 0}, fallback},
        {"zero", {0, 0, 0}, fallback},
        {"infinite component", {inf, 1, 0}, fallback},
        {"NaN component", {nan, 1, 0}, fallback},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The limit itself counts as too short: a length of 1e-9 gives the fallback, while 2e-9 is
        // still scaled up to 1.
        EXPECT_EQ(normalizedOr(row.v, fallback, 1e-9), row.expected);
    }
}

TEST(Math, ClampAndSmoothstep) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double x, clamped, smooth;
    };
    // For 0.25 the curve gives 3 * 0.0625 - 2 * 0.015625 = 0.15625. Inputs are clamped first,
    // since 3 would otherwise give 27 - 54 = -27. NaN must come out as 0 from both functions.
    const Row rows[] = {{-2.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.25, 0.25, 0.15625}, {0.5, 0.5, 0.5},
                        {1.0, 1.0, 1.0},  {3.0, 1.0, 1.0}, {nan, 0.0, 0.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(clampUnit(row.x), row.clamped);
        EXPECT_EQ(smoothstep(row.x), row.smooth);
    }
}

}  // namespace
}  // namespace vorlan
