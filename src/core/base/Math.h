// Plain-double math values of the core, with the host's conventions so that the plug-in can
// convert its values field by field:
//
//   * Point is (x, y, z, w) with w = 1 for every point the system stores. Vec3 is three doubles.
//   * Matrix4 is 4x4 in the row-vector convention: a point maps to p' = p·M, the translation is
//     the fourth row, and A*B applies A first, then B.
//   * Quat is (x, y, z, w), a unit quaternion for rotations. Its product follows the host:
//     (p*q) applies p first, then q, so that (p*q).asMatrix() == p.asMatrix() * q.asMatrix().
//     Internally that is the Hamilton product q⊗p.
//   * asMatrix() writes the rotation in row-vector form: v·R rotates v by the quaternion.
//
// Only the operations the core needs are here.
#pragma once

#include <cmath>
#include <cstddef>

namespace vorlan {

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;

    constexpr Vec3() = default;
    constexpr Vec3(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    double operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }

    double lengthSquared() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(lengthSquared()); }
    // A copy scaled to unit length; a zero vector stays zero.
    Vec3 normalized() const {
        const double l = length();
        return l > 0.0 ? Vec3{x / l, y / l, z / l} : *this;
    }
};

inline Vec3 operator*(double s, const Vec3& v) {
    return v * s;
}
inline double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Point {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;

    constexpr Point() = default;
    constexpr Point(double xx, double yy, double zz, double ww = 1.0) : x(xx), y(yy), z(zz), w(ww) {}
    constexpr explicit Point(const Vec3& v) : x(v.x), y(v.y), z(v.z), w(1.0) {}

    double operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    double& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    Vec3 operator-(const Point& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Point operator+(const Vec3& v) const { return {x + v.x, y + v.y, z + v.z, w}; }
    Point operator-(const Vec3& v) const { return {x - v.x, y - v.y, z - v.z, w}; }
    Point& operator+=(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    bool operator==(const Point& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Point& o) const { return !(*this == o); }

    Vec3 asVector() const { return {x, y, z}; }
    double distanceTo(const Point& o) const { return (*this - o).length(); }
};

struct Matrix4 {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4 identity() { return Matrix4{}; }
    static Matrix4 translation(const Vec3& t) {
        Matrix4 r;
        r.setTranslation(t);
        return r;
    }

    double operator()(std::size_t row, std::size_t col) const { return m[row][col]; }
    double& operator()(std::size_t row, std::size_t col) { return m[row][col]; }
    bool operator==(const Matrix4& o) const;
    bool operator!=(const Matrix4& o) const { return !(*this == o); }

    Vec3 row(std::size_t r) const { return {m[r][0], m[r][1], m[r][2]}; }
    void setRow(std::size_t r, const Vec3& v) {
        m[r][0] = v.x;
        m[r][1] = v.y;
        m[r][2] = v.z;
    }
    Vec3 translationPart() const { return row(3); }
    void setTranslation(const Vec3& t) { setRow(3, t); }

    // A applies first, then B (row vectors).
    Matrix4 operator*(const Matrix4& b) const;
    // General 4x4 inverse (cofactors). A singular matrix gives the identity, as the host does
    // not define a result there and callers only invert world matrices.
    Matrix4 inverse() const;
};

// p·M with the full homogeneous row (w' from the fourth column); affine matrices keep w = 1.
Point operator*(const Point& p, const Matrix4& m);
// v·M ignoring the translation row.
Vec3 operator*(const Vec3& v, const Matrix4& m);

struct Quat {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;

    constexpr Quat() = default;
    constexpr Quat(double xx, double yy, double zz, double ww) : x(xx), y(yy), z(zz), w(ww) {}

    static Quat identity() { return Quat{}; }
    // Rotation by `angle` radians about `axis`; an axis no longer than 1e-10 gives the identity.
    static Quat fromAxisAngle(double angle, const Vec3& axis);
    // The shortest-arc rotation taking the direction of `from` onto that of `to`. A zero vector
    // gives the identity; exactly opposite directions turn by pi about an axis perpendicular
    // to `from` (the one nearest the world axis least aligned with `from`).
    static Quat fromTo(const Vec3& from, const Vec3& to);
    // The rotation of a matrix that may carry scale and shear, as the host's transformation
    // matrix decomposes it (scale, shear, rotation in row order): the upper 3x3 rows are
    // orthonormalised in order 0, 1, 2, and a mirrored frame flips row 2. Unit result.
    static Quat fromMatrix(const Matrix4& m);

    bool operator==(const Quat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    Quat operator-() const { return {-x, -y, -z, -w}; }
    // Host order: p*q applies p first, then q.
    Quat operator*(const Quat& q) const;

    double length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    // Unit copy; a zero quaternion gives the identity.
    Quat normalized() const;
    Quat conjugate() const { return {-x, -y, -z, w}; }
    // Row-vector rotation matrix with zero translation. Expects a unit quaternion.
    Matrix4 asMatrix() const;
};

inline double dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Rotate v by a unit quaternion.
Vec3 rotate(const Vec3& v, const Quat& q);

// Spherical interpolation from p (t = 0) to q (t = 1) along the shorter arc: q is negated first
// when the two lie in opposite hemispheres. Nearly equal inputs fall back to a normalised lerp.
Quat slerp(const Quat& p, const Quat& q, double t);

// Unit copy of v, or `fallback` when v is not longer than `minLength` or its length is not finite
// (NaN or infinite components).
inline Vec3 normalizedOr(const Vec3& v, const Vec3& fallback, double minLength) {
    const double l = v.length();
    if (!(l > minLength) || !std::isfinite(l)) return fallback;
    return v / l;
}

// x clamped to [0, 1]; NaN gives 0.
inline double clampUnit(double x) {
    return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;
}

// The cubic ramp t²(3 - 2t) of t = clampUnit(x): 0 below 0, 1 above 1, flat at both ends.
inline double smoothstep(double x) {
    const double t = clampUnit(x);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace vorlan
