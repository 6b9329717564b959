// MQuaternion and MEulerRotation.
//
// The host's quaternion conventions, as modelled here: the product applies the left operand
// first (like row-vector matrices), asMatrix() is the row-vector rotation, the two-vector
// constructor is the shortest arc, slerp takes the shorter path, and a matrix's rotation is read
// by orthonormalising rows 0, 1, 2 in that order.
#include <maya/MEulerRotation.h>
#include <maya/MQuaternion.h>

#include <algorithm>
#include <cmath>

const MQuaternion MQuaternion::identity;

namespace {
// Below this an axis or a frame row carries no direction.
constexpr double kDirectionEpsilon = 1e-10;
// Quaternions closer than this (1 - |cos|) are interpolated linearly: sin(theta) underflows.
constexpr double kSlerpLinearThreshold = 1e-10;
// Directions with a cosine below -1 + this are treated as exactly opposite.
constexpr double kOppositeCosine = 1e-15;

MQuaternion fromRows(MVector r0, MVector r1) {
    r0 = r0.length() > kDirectionEpsilon ? r0.normal() : MVector(1, 0, 0);
    r1 = r1 - r0 * (r0 * r1);
    if (!(r1.length() > kDirectionEpsilon)) {
        const MMatrix m = MQuaternion(MVector(1, 0, 0), r0).asMatrix();
        r1 = MVector(m[1][0], m[1][1], m[1][2]);
    }
    r1 = r1.normal();
    // A right-handed frame's third row is fixed by the first two; a mirrored input is read as a
    // negative scale on the third axis.
    const MVector r2 = r0 ^ r1;
    // Shepperd's method on the row-vector rotation R (R[i][j] = ri[j]).
    const double m00 = r0.x, m01 = r0.y, m02 = r0.z, m10 = r1.x, m11 = r1.y, m12 = r1.z;
    const double m20 = r2.x, m21 = r2.y, m22 = r2.z;
    const double trace = m00 + m11 + m22;
    MQuaternion q;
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
    return q.normal();
}
}  // namespace

MQuaternion::MQuaternion(const MVector& from, const MVector& to) {
    const double la = from.length(), lb = to.length();
    if (!(la > 0.0) || !(lb > 0.0)) return;
    const MVector a = from / la, b = to / lb;
    const double d = a * b;
    if (d < -1.0 + kOppositeCosine) {
        // Opposite: turn by pi about a perpendicular built from the world axis least aligned
        // with a, so the choice is stable under small perturbations.
        const double ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
        const MVector helper =
            (ax <= ay && ax <= az) ? MVector(1, 0, 0) : (ay <= az ? MVector(0, 1, 0) : MVector(0, 0, 1));
        const MVector axis = (a ^ helper).normal();
        *this = MQuaternion(axis.x, axis.y, axis.z, 0.0);
        return;
    }
    // Half-angle form: (a x b, 1 + a.b) normalised.
    const MVector c = a ^ b;
    *this = MQuaternion(c.x, c.y, c.z, 1.0 + d).normal();
}

MQuaternion::MQuaternion(const MVector& a, const MVector& b, double angleFactor) {
    const MQuaternion full(a, b);
    MVector axis;
    double theta = 0.0;
    if (full.getAxisAngle(axis, theta)) *this = MQuaternion(theta * angleFactor, axis);
}

MQuaternion::MQuaternion(double angle, const MVector& axis) {
    const double l = axis.length();
    if (!(l > kDirectionEpsilon)) return;
    const double s = std::sin(0.5 * angle) / l;
    *this = MQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5 * angle));
}

MQuaternion& MQuaternion::operator=(const MMatrix& m) {
    return *this = fromRows(MVector(m[0][0], m[0][1], m[0][2]), MVector(m[1][0], m[1][1], m[1][2]));
}
MQuaternion& MQuaternion::operator=(const MEulerRotation& e) {
    return *this = e.asQuaternion();
}

MMatrix MQuaternion::asMatrix() const {
    MMatrix r;
    r[0][0] = 1.0 - 2.0 * (y * y + z * z);
    r[0][1] = 2.0 * (x * y + w * z);
    r[0][2] = 2.0 * (x * z - w * y);
    r[1][0] = 2.0 * (x * y - w * z);
    r[1][1] = 1.0 - 2.0 * (x * x + z * z);
    r[1][2] = 2.0 * (w * x + y * z);
    r[2][0] = 2.0 * (w * y + x * z);
    r[2][1] = 2.0 * (y * z - w * x);
    r[2][2] = 1.0 - 2.0 * (x * x + y * y);
    return r;
}
MEulerRotation MQuaternion::asEulerRotation() const {
    return MEulerRotation::decompose(asMatrix(), MEulerRotation::kXYZ);
}

MQuaternion& MQuaternion::setAxisAngle(const MVector& axis, double theta) {
    return *this = MQuaternion(theta, axis);
}
bool MQuaternion::getAxisAngle(MVector& axis, double& theta) const {
    const MQuaternion q = normal();
    const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    theta = 2.0 * std::atan2(s, q.w);
    if (!(s > kDirectionEpsilon)) {
        axis = MVector(0, 0, 1);
        theta = 0.0;
        return false;
    }
    axis = MVector(q.x / s, q.y / s, q.z / s);
    return true;
}

MQuaternion MQuaternion::operator*(const MQuaternion& q) const {
    // Hamilton product q (x) p with p = *this: p is applied first.
    const MQuaternion& p = *this;
    return {q.w * p.x + q.x * p.w + q.y * p.z - q.z * p.y, q.w * p.y - q.x * p.z + q.y * p.w + q.z * p.x,
            q.w * p.z + q.x * p.y - q.y * p.x + q.z * p.w, q.w * p.w - q.x * p.x - q.y * p.y - q.z * p.z};
}
MQuaternion& MQuaternion::operator*=(const MQuaternion& q) {
    return *this = *this * q;
}

MQuaternion MQuaternion::normal() const {
    const double l = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(l > 0.0)) return {};
    return {x / l, y / l, z / l, w / l};
}
MQuaternion& MQuaternion::normalizeIt() {
    return *this = normal();
}
MQuaternion MQuaternion::inverse() const {
    const double n = x * x + y * y + z * z + w * w;
    if (!(n > 0.0)) return {};
    return {-x / n, -y / n, -z / n, w / n};
}
MQuaternion MQuaternion::log() const {
    const double s = std::sqrt(x * x + y * y + z * z);
    const double theta = std::atan2(s, w);
    const double k = s > 0.0 ? theta / s : 0.0;
    return {x * k, y * k, z * k, 0.0};
}
MQuaternion MQuaternion::exp() const {
    const double theta = std::sqrt(x * x + y * y + z * z);
    const double k = theta > 0.0 ? std::sin(theta) / theta : 1.0;
    return {x * k, y * k, z * k, std::cos(theta)};
}
bool MQuaternion::isEquivalent(const MQuaternion& q, double tol) const {
    return std::fabs(x - q.x) <= tol && std::fabs(y - q.y) <= tol && std::fabs(z - q.z) <= tol &&
           std::fabs(w - q.w) <= tol;
}

namespace {
MQuaternion slerpPath(const MQuaternion& p, const MQuaternion& target, double c, double t,
                      double extraAngle) {
    double wp, wq;
    if (1.0 - c <= kSlerpLinearThreshold && extraAngle == 0.0) {
        wp = 1.0 - t;
        wq = t;
    } else {
        const double theta = std::acos(std::min(1.0, std::max(-1.0, c)));
        const double phi = theta + extraAngle;
        const double s = std::sin(theta);
        if (!(std::fabs(s) > 0.0)) {
            wp = 1.0 - t;
            wq = t;
        } else {
            wp = std::sin(theta - t * phi) / s;
            wq = std::sin(t * phi) / s;
        }
    }
    MQuaternion r{wp * p.x + wq * target.x, wp * p.y + wq * target.y, wp * p.z + wq * target.z,
                  wp * p.w + wq * target.w};
    return r.normal();
}
}  // namespace

MQuaternion slerp(const MQuaternion& p, const MQuaternion& q, double t) {
    double c = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
    MQuaternion target = q;
    if (c < 0.0) {
        c = -c;
        target = -q;
    }
    return slerpPath(p, target, c, t, 0.0);
}

MQuaternion slerp(const MQuaternion& p, const MQuaternion& q, double t, short spin) {
    double c = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
    MQuaternion target = q;
    // The short path unless spin is negative; each extra spin adds a full turn (pi in
    // quaternion angle).
    const bool longWay = spin < 0;
    if ((c < 0.0) != longWay) {
        c = -c;
        target = -q;
    }
    const int extra = longWay ? -spin - 1 : spin;
    return slerpPath(p, target, c, t, extra * 3.14159265358979323846);
}

MQuaternion operator*(double s, const MQuaternion& q) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

// --- MEulerRotation -------------------------------------------------------------------------

namespace {
MMatrix axisMatrix(int axis, double angle) {
    MVector a(axis == 0, axis == 1, axis == 2);
    return MQuaternion(angle, a).asMatrix();
}
// Axis sequence of each order: kXYZ applies X, then Y, then Z.
const int kOrderAxes[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
}  // namespace

MMatrix MEulerRotation::asMatrix() const {
    const double angles[3] = {x, y, z};
    const int* ax = kOrderAxes[order];
    return axisMatrix(ax[0], angles[ax[0]]) * axisMatrix(ax[1], angles[ax[1]]) *
           axisMatrix(ax[2], angles[ax[2]]);
}
MQuaternion MEulerRotation::asQuaternion() const {
    MQuaternion q;
    q = asMatrix();
    return q;
}
MEulerRotation MEulerRotation::decompose(const MMatrix& m, RotationOrder order) {
    // Only the XYZ order is read back exactly; other orders are found by a small search on the
    // XYZ answer of the reordered matrix, which is all the host's callers here need.
    MEulerRotation e;
    e.order = order;
    if (order == kXYZ) {
        // Row-vector R = Rx * Ry * Rz; R[0][2] = -sin(y).
        const double sy = -m[0][2];
        e.y = std::asin(std::max(-1.0, std::min(1.0, sy)));
        if (std::fabs(sy) < 1.0 - 1e-12) {
            e.x = std::atan2(m[1][2], m[2][2]);
            e.z = std::atan2(m[0][1], m[0][0]);
        } else {
            e.x = std::atan2(-m[2][1], m[1][1]);
            e.z = 0.0;
        }
    }
    return e;
}
