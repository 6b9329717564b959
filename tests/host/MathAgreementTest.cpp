// The host's math values must agree with the core's (the plug-in converts field by field).
#include <gtest/gtest.h>

#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <random>

#include "core/base/Math.h"
#include "core/bind/DriverSampling.h"
#include "mesh/TriangleBvh.h"

namespace {

// Same inputs, same arithmetic: agreement to a few ulps of unit quantities.
constexpr double kTol = 1e-14;

// The three core() overloads copy component by component, so both libraries start from the same
// doubles and a difference found later comes from their arithmetic, not from the conversion.
vorlan::Vec3 core(const MVector& v) {
    return {v.x, v.y, v.z};
}
vorlan::Quat core(const MQuaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
// Elements are copied by row and column index, so the two matrix types may store them in different
// layouts.
vorlan::Matrix4 core(const MMatrix& m) {
    vorlan::Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r(i, j) = m(i, j);
    return r;
}

// Components are compared with their sign. q and -q are the same rotation, yet they fail here, so
// both libraries must also settle on the same one of the two.
void expectSame(const MQuaternion& h, const vorlan::Quat& c) {
    EXPECT_NEAR(h.x, c.x, kTol);
    EXPECT_NEAR(h.y, c.y, kTol);
    EXPECT_NEAR(h.z, c.z, kTol);
    EXPECT_NEAR(h.w, c.w, kTol);
}
// Callers pass a wider tol where rounding builds up over several products or an inverse.
void expectSame(const MMatrix& h, const vorlan::Matrix4& c, double tol = kTol) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(h(i, j), c(i, j), tol) << i << "," << j;
}

// Each test makes its own Rng with the fixed seed, so a failing iteration number can be run again.
// Adding or removing a draw shifts all later values in that test.
struct Rng {
    std::mt19937 gen{7};
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(gen); }
    MVector vector() { return MVector(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)); }
    // The angle stays just inside half a turn, so w = cos(angle / 2) is positive: at 3.1 it is
    // about 0.02. The axis is deliberately not of unit length.
    MQuaternion rotation() { return MQuaternion(uniform(-3.1, 3.1), vector()); }
};

TEST(MathAgreement, QuaternionConstructionProductAndMatrix) {
    Rng rng;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const MVector a = rng.vector(), b = rng.vector();
        // Angles beyond half a turn give a negative w, for example cos(3) = -0.99 at angle 6. This
        // catches a side that flips the sign to keep w positive.
        const double angle = rng.uniform(-6, 6);
        expectSame(MQuaternion(angle, a), vorlan::Quat::fromAxisAngle(angle, core(a)));
        expectSame(MQuaternion(a, b), vorlan::Quat::fromTo(core(a), core(b)));
        const MQuaternion p = rng.rotation(), q = rng.rotation();
        expectSame(p * q, core(p) * core(q));
        expectSame(p.asMatrix(), core(p).asMatrix());
        // Product order: p first, then q, like row-vector matrices.
        expectSame((p * q).asMatrix(), core(p.asMatrix() * q.asMatrix()), 1e-13);
    }
}

TEST(MathAgreement, ShortestArcAndSlerpEdgeCases) {
    struct Row {
        const char* name;
        MVector a, b;
    };
    // Opposite vectors have no single shortest arc, so both sides must pick the same axis. In the
    // last row the 1e-9 vanishes when squared beside 1, so the dot product rounds to -1 while the
    // cross product still has a z of 1e-9.
    const Row rows[] = {
        {"opposite x", {1, 0, 0}, {-1, 0, 0}},       {"opposite diagonal", {1, 1, 1}, {-2, -2, -2}},
        {"same direction", {0, 3, 0}, {0, 1, 0}},    {"zero vector", {0, 0, 0}, {1, 0, 0}},
        {"near opposite", {1, 1e-9, 0}, {-1, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        expectSame(MQuaternion(r.a, r.b), vorlan::Quat::fromTo(core(r.a), core(r.b)));
    }
    Rng rng;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const MQuaternion p = rng.rotation();
        // Opposite hemispheres: both must take the short way round.
        const MQuaternion q = i % 2 ? -rng.rotation() : rng.rotation();
        const double t = rng.uniform(0, 1);
        expectSame(slerp(p, q, t), vorlan::slerp(core(p), core(q), t));
    }
    // The two rotations are so close that their dot product rounds to 1. Dividing by the sine of
    // the angle between them would then divide by zero, so this pins how both sides handle that
    // limit.
    expectSame(slerp(MQuaternion(), MQuaternion(1e-12, 0, 0, 1).normal(), 0.5),
               vorlan::slerp(vorlan::Quat(), vorlan::Quat(1e-12, 0, 0, 1).normalized(), 0.5));
}

TEST(MathAgreement, MatrixProductInverseAndPoints) {
    Rng rng;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        MMatrix a, b;
        // Only the first three columns are filled. The fourth keeps the identity's 0, 0, 0, 1, so
        // the matrices are affine with their translation in row 3.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) a(r, c) = rng.uniform(-2, 2), b(r, c) = rng.uniform(-2, 2);
        expectSame(a * b, core(a) * core(b));
        // The inverse magnifies rounding when a random matrix comes close to singular, hence the
        // wider tolerance.
        expectSame(a.inverse(), core(a).inverse(), 1e-12);
        const MPoint p(rng.uniform(-5, 5), rng.uniform(-5, 5), rng.uniform(-5, 5));
        const vorlan::Point cp = vorlan::Point(p.x, p.y, p.z) * core(a);
        const MPoint hp = p * a;
        // Results can reach 3 * 5 * 2 + 2 = 32, where neighbouring doubles lie further apart than
        // near 1, so the tolerance is ten times kTol.
        EXPECT_NEAR(hp.x, cp.x, kTol * 10);
        EXPECT_NEAR(hp.y, cp.y, kTol * 10);
        EXPECT_NEAR(hp.z, cp.z, kTol * 10);
    }
    expectSame(MMatrix().inverse(), vorlan::Matrix4().inverse());
    // Zeroing one diagonal element of the identity leaves an empty row and a determinant of 0. The
    // check fixes only that both sides return the same matrix for it, not which one.
    MMatrix singular;
    singular(0, 0) = 0.0;
    expectSame(singular.inverse(), core(singular).inverse());
}

// Rotation extraction from matrices with scale, shear and mirroring.
TEST(MathAgreement, TransformationMatrixRotation) {
    Rng rng;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        MMatrix scaleShear;
        scaleShear(0, 0) = rng.uniform(0.2, 3);
        scaleShear(1, 1) = rng.uniform(0.2, 3);
        // Every third matrix is mirrored: one negative diagonal element in a triangular matrix
        // makes the determinant negative.
        scaleShear(2, 2) = rng.uniform(0.2, 3) * (i % 3 == 0 ? -1.0 : 1.0);
        scaleShear(1, 0) = rng.uniform(-1, 1);
        scaleShear(2, 0) = rng.uniform(-1, 1);
        scaleShear(2, 1) = rng.uniform(-1, 1);
        const MQuaternion r = rng.rotation();
        // With row vectors the left factor applies first, so scale and shear act before the
        // rotation.
        MMatrix m = scaleShear * r.asMatrix();
        m(3, 0) = rng.uniform(-4, 4);
        const MTransformationMatrix tm(m);
        expectSame(tm.rotation(), vorlan::Quat::fromMatrix(core(m)));
        MQuaternion fromMatrix;
        // Assigning a matrix to a quaternion is a separate way into the extraction, so it is
        // checked beside MTransformationMatrix.
        fromMatrix = m;
        expectSame(fromMatrix, vorlan::Quat::fromMatrix(core(m)));
        // Recomposition gives the matrix back.
        expectSame(tm.asMatrix(), core(m), 1e-12);
    }
}

// The host's closest point on a triangle is the bind builder's, bit for bit, in every Voronoi
// region: a closest-polygon query then settles ties between equally close triangles (a point
// over a shared edge) exactly as the builder's own search does.
TEST(MathAgreement, ClosestPointOnTriangleIsTheBuildersBitForBit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(-2.0, 2.0);
    const auto point = [&] { return MPoint(coord(rng), coord(rng), coord(rng)); };
    const auto corePoint = [](const MPoint& p) { return vorlan::Point(p.x, p.y, p.z); };
    int tested = 0;
    for (int t = 0; t < 2000; ++t) {
        // Every fourth triangle is tiny and far from the origin, where rounding is coarse.
        const double scale = t % 4 == 0 ? 1e-4 : 1.0;
        // Near 1000 neighbouring doubles are about 1e-13 apart, against edges of about 1e-4. Only
        // some nine digits are left to describe the triangle, so a different order of operations
        // would show.
        const MPoint offset = t % 4 == 0 ? MPoint(1e3, -2e3, 5e2) : MPoint();
        MPoint c[3];
        for (MPoint& corner : c) {
            const MPoint q = point();
            corner = MPoint(offset.x + q.x * scale, offset.y + q.y * scale, offset.z + q.z * scale);
        }
        const MPoint q = point();
        // The query point spreads twice as far as the corners, so it also falls outside the
        // triangle, beside edges and corners, and not just over the face.
        const MPoint p(offset.x + q.x * scale * 2, offset.y + q.y * scale * 2, offset.z + q.z * scale * 2);
        const vorlan::TriangleClosestPoint core =
            vorlan::closestPointOnTriangle(corePoint(p), corePoint(c[0]), corePoint(c[1]), corePoint(c[2]));
        // Where the core reports no closest point there is nothing to compare, and the host's
        // answer is left unchecked.
        if (!core.found) continue;
        const MPoint host = vorlanhost::closestPointOnTriangle(p, c[0], c[1], c[2]);
        EXPECT_EQ(host.x, core.point.x) << "triangle " << t;
        EXPECT_EQ(host.y, core.point.y) << "triangle " << t;
        EXPECT_EQ(host.z, core.point.z) << "triangle " << t;
        ++tested;
    }
    // Keeps the skip above from emptying the test: at most 99 of the 2000 triangles may drop out.
    EXPECT_GT(tested, 1900);
}

}  // namespace
