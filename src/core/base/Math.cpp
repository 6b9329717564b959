/*
 * Implements the out-of-line matrix and quaternion arithmetic behind vector transforms, frame
 * decomposition and rotation blending. Every result is returned by value and nothing is kept
 * between calls. Degenerate input mostly ends in a default-constructed value, which is the
 * identity for matrices and quaternions alike. The quaternion builders feed each other: matrix
 * decomposition borrows an axis from the shortest-arc rotation when a row has collapsed. The
 * element signs in the product, the matrix conversions and the vector rotation all encode one
 * row-vector convention, so a sign changed in one must be changed in the others.
 */
#include "core/base/Math.h"

#include <algorithm>

#include "core/base/Tolerances.h"

namespace vorlan {

// Exact comparison without tolerance: rounding differences count as unequal, 0.0 equals -0.0, and
// a matrix holding NaN is unequal even to itself.
bool Matrix4::operator==(const Matrix4& o) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c]) return false;
    return true;
}

Matrix4 Matrix4::operator*(const Matrix4& b) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
    return r;
}

// Builds the adjugate (transposed cofactors) in row-major order, then divides it by the
// determinant. For diag(2, 2, 2, 1), inv[0] is 4, the determinant is 2 * 4 = 8 and the first entry
// becomes 4 / 8 = 0.5.
Matrix4 Matrix4::inverse() const {
    const double* a = &m[0][0];
    double inv[16];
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
    // Row 0 of the input times column 0 of the adjugate is the determinant, so the four cofactors
    // already computed are reused.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4 r;
    // r is still the identity here. Only an exactly zero or non-finite determinant stops; a merely
    // tiny one is divided by.
    if (det == 0.0 || !std::isfinite(det)) return r;
    const double invDet = 1.0 / det;
    for (int i = 0; i < 16; ++i) (&r.m[0][0])[i] = inv[i] * invDet;
    return r;
}

// w scales the translation row, so w = 1 adds it in full and w = 0 drops it. The result is not
// divided by its new w.
Point operator*(const Point& p, const Matrix4& m) {
    const auto& a = m.m;
    return {p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0] + p.w * a[3][0],
            p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1] + p.w * a[3][1],
            p.x * a[0][2] + p.y * a[1][2] + p.z * a[2][2] + p.w * a[3][2],
            p.x * a[0][3] + p.y * a[1][3] + p.z * a[2][3] + p.w * a[3][3]};
}

Vec3 operator*(const Vec3& v, const Matrix4& m) {
    const auto& a = m.m;
    return {v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0], v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1],
            v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2]};
}

Quat Quat::fromAxisAngle(double angle, const Vec3& axis) {
    const double l = axis.length();
    // Written as a negated comparison so that a NaN length also takes the identity.
    if (!(l > kDirectionEpsilon)) return {};
    // Dividing by the length here normalises the axis in the same step: a half turn about (0, 0,
    // 2) has s = 1 / 2 and gives (0, 0, 1, 0).
    const double s = std::sin(0.5 * angle) / l;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(0.5 * angle)};
}

Quat Quat::fromTo(const Vec3& from, const Vec3& to) {
    const double la = from.length(), lb = to.length();
    if (!(la > 0.0) || !(lb > 0.0)) return {};
    const Vec3 a = from / la, b = to / lb;
    const double d = dot(a, b);
    // Half-angle form: (a×b, 1 + a·b) normalised is exact away from the antipode.
    if (d < -1.0 + 1e-15) {
        // Opposite: any perpendicular axis works; take the one built from the world axis that
        // is least aligned with `a`, so the choice is stable under small perturbations.
        const double ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
        const Vec3 helper =
            (ax <= ay && ax <= az) ? Vec3{1, 0, 0} : (ay <= az ? Vec3{0, 1, 0} : Vec3{0, 0, 1});
        // The helper's component along a is at most 1/sqrt(3), so this cross product cannot
        // vanish. For a = (1, 0, 0) the helper is (0, 1, 0) and the axis (0, 0, 1); w = 0 is the
        // cosine of half of pi.
        const Vec3 axis = cross(a, helper).normalized();
        return {axis.x, axis.y, axis.z, 0.0};
    }
    const Vec3 c = cross(a, b);
    // Turning x onto y gives (0, 0, 1, 1) before normalising, a quarter turn about z. The
    // unnormalised length shrinks to zero as d nears -1, hence the separate branch above.
    return Quat{c.x, c.y, c.z, 1.0 + d}.normalized();
}

Quat Quat::fromMatrix(const Matrix4& m) {
    // Orthonormalise rows in order: scale and shear sit before the rotation in row order, so
    // Gram-Schmidt on rows 0, 1, 2 recovers the rotation rows exactly.
    Vec3 r0 = m.row(0);
    r0 = r0.length() > kDirectionEpsilon ? r0.normalized() : Vec3{1, 0, 0};
    Vec3 r1 = m.row(1) - r0 * dot(r0, m.row(1));
    // Row 1 was zero or parallel to row 0. Row 0 of the borrowed rotation is r0 itself, so its row
    // 1 is a unit vector perpendicular to r0.
    if (!(r1.length() > kDirectionEpsilon)) r1 = Quat::fromTo(Vec3{1, 0, 0}, r0).asMatrix().row(1);
    r1 = r1.normalized();
    // The third row of a right-handed frame is fixed by the first two; a mirrored input frame
    // is read as a negative scale on the third axis, so its row 2 is not consulted.
    const Vec3 r2 = cross(r0, r1);

    // Shepperd's method on the row-vector rotation R (R[i][j] = ri[j]), whose column-vector
    // form is its transpose.
    const double m00 = r0.x, m01 = r0.y, m02 = r0.z;
    const double m10 = r1.x, m11 = r1.y, m12 = r1.z;
    const double m20 = r2.x, m21 = r2.y, m22 = r2.z;
    const double trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times the component it takes from the square root. A positive
    // trace means w exceeds 1/2; otherwise the largest diagonal entry picks the largest of x, y
    // and z, which is then at least 1/2, so s stays near 2 or above. A half turn about x has
    // diagonal (1, -1, -1) and trace -1, so s = 4 and q = (1, 0, 0, 0).
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        q = {(m12 - m21) / s, (m20 - m02) / s, (m01 - m10) / s, 0.25 * s};
    } else if (m00 >= m11 && m00 >= m22) {
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m12 - m21) / s};
    } else if (m11 >= m22) {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m20 - m02) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m01 - m10) / s};
    }
    return q.normalized();
}

Quat Quat::operator*(const Quat& q) const {
    // Hamilton product q⊗p with p = *this: p is applied first.
    const Quat& p = *this;
    // The cross terms are those of q × p; exchanging the operands flips their sign and reverses
    // the order of application. The product is not renormalised.
    return {q.w * p.x + q.x * p.w + q.y * p.z - q.z * p.y, q.w * p.y - q.x * p.z + q.y * p.w + q.z * p.x,
            q.w * p.z + q.x * p.y - q.y * p.x + q.z * p.w, q.w * p.w - q.x * p.x - q.y * p.y - q.z * p.z};
}

Quat Quat::normalized() const {
    const double l = length();
    if (!(l > 0.0)) return {};
    return {x / l, y / l, z / l, w / l};
}

Matrix4 Quat::asMatrix() const {
    // Starts as the identity, so the fourth row and column need no writes.
    Matrix4 r;
    r.m[0][0] = 1.0 - 2.0 * (y * y + z * z);
    r.m[0][1] = 2.0 * (x * y + w * z);
    r.m[0][2] = 2.0 * (x * z - w * y);
    r.m[1][0] = 2.0 * (x * y - w * z);
    r.m[1][1] = 1.0 - 2.0 * (x * x + z * z);
    r.m[1][2] = 2.0 * (w * x + y * z);
    r.m[2][0] = 2.0 * (w * y + x * z);
    r.m[2][1] = 2.0 * (y * z - w * x);
    r.m[2][2] = 1.0 - 2.0 * (x * x + y * y);
    return r;
}

Vec3 rotate(const Vec3& v, const Quat& q) {
    // v + 2w(u×v) + 2u×(u×v), the expanded form of q v q*.
    const Vec3 u{q.x, q.y, q.z};
    // The doubled cross product serves both remaining terms. The result matches v * q.asMatrix()
    // for a unit q.
    const Vec3 t = cross(u, v) * 2.0;
    return v + t * q.w + cross(u, t);
}

Quat slerp(const Quat& p, const Quat& q, double t) {
    double c = dot(p, q);
    Quat target = q;
    // q and -q are the same rotation; flipping keeps theta within a quarter turn, so its sine is
    // small only for nearly equal inputs.
    if (c < 0.0) {
        c = -c;
        target = -q;
    }
    double wp, wq;
    if (1.0 - c <= kSlerpLinearThreshold) {
        wp = 1.0 - t;
        wq = t;
    } else {
        const double theta = std::acos(std::min(1.0, c));
        const double s = std::sin(theta);
        // With theta at 90 degrees and t = 1/3 the weights are sin 60 = 0.866 and sin 30 = 0.5. t
        // is not clamped, so values outside [0, 1] extrapolate.
        wp = std::sin((1.0 - t) * theta) / s;
        wq = std::sin(t * theta) / s;
    }
    Quat r{wp * p.x + wq * target.x, wp * p.y + wq * target.y, wp * p.z + wq * target.z,
           wp * p.w + wq * target.w};
    // The linear weights cut across the arc and leave a slightly short quaternion, so the length
    // is restored here.
    return r.normalized();
}

}  // namespace vorlan
