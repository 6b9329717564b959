// Island rigid fit.
//
// Problem. Every island follows the body by one rigid transform. Its driver samples are points
// glued to body triangles by barycentric coordinates, each with a rest position and a weight.
// On every evaluation we know where the samples are now and want the rotation Rot and
// translation t minimising  sum_i w_i |Rot(a_i) + t - b_i|^2  over the rest points a_i and the
// current points b_i.
//
// Method. Horn's closed-form absolute orientation with unit quaternions (B. K. P. Horn,
// "Closed-form solution of absolute orientation using unit quaternions", JOSA A 4(4), 1987):
// the translation is fixed by the weighted centroids; the rotation is the unit quaternion that
// maximises q^T N q, N being a symmetric 4x4 matrix of sums of products of the centred
// coordinates, i.e. the eigenvector of N's most positive eigenvalue. We chose Horn over an SVD
// method (Umeyama, Arun) because it never produces a reflection, handles rotations near 180
// degrees without special cases, and needs only a 4x4 symmetric eigen solve, which a short
// Jacobi iteration does in constant time with no allocation.
//
// Stabilisation. When the samples stop spanning a well-conditioned shape (nearly collinear at
// rest or collapsing now) or their triangles disagree about the surface normal, the optimal
// rotation is poorly determined and flips between evaluations. With stability s > 0 the
// rotation is then blended toward a principal-axis rotation (the dominant rest axis aligned
// with the dominant current axis, twisted so the rest driver normal follows the current one).
// The blend weight is (1 - min(shape confidence, normal confidence)) * s, so a well-conditioned
// island with a coherent normal keeps the exact least-squares rotation.
//
// Approximations. The eigen solves stop at fixed tolerances and rotation counts; their pivot
// and tie rules are fixed so that degenerate islands resolve the same way every time.
#include "core/fit/IslandFit.h"

#include <algorithm>
#include <cmath>

#include "core/base/SymmetricEigen.h"
#include "core/base/Tolerances.h"

namespace vorlan {

namespace {

// Shape confidence ramps from 0 to 1 as the ratio of spreads goes from 0.025 to 0.2. The
// divisor is the double nearest 0.2 - 0.025 as computed, kept literal so results repeat.
constexpr double kShapeRampStart = 0.025;
constexpr double kShapeRampWidth = 0.17500000000000002;
// Normal confidence: only islands whose rest normals agreed better than this are judged, and
// the coherence ratio ramps from 0.15 to 0.8.
constexpr double kCoherenceMin = 0.15;
constexpr double kCoherenceRampStart = 0.15;
constexpr double kCoherenceRampWidth = 0.65;
// d = sqrt(rc / rr) reaches full shape confidence at 0.2, i.e. rc >= 0.04 rr.
constexpr double kFullConfidenceRatio = 0.04;
// Current sample points kept on the stack between the two passes; larger islands recompute.
constexpr int kCachedSamples = 64;

bool sampleUsable(const DriverSample& sample, std::size_t pointCount) {
    const auto& id = sample.vertexIds;
    if (id[0] < 0 || id[1] < 0 || id[2] < 0) return false;
    const auto largest = static_cast<std::size_t>(std::max(id[0], std::max(id[1], id[2])));
    return largest < pointCount && sample.weight > 0.0;
}

inline Vec3 currentPoint(const DriverSample& sample, const std::vector<Point>& p) {
    const Point& p0 = p[static_cast<std::size_t>(sample.vertexIds[0])];
    const Point& p1 = p[static_cast<std::size_t>(sample.vertexIds[1])];
    const Point& p2 = p[static_cast<std::size_t>(sample.vertexIds[2])];
    const double b0 = sample.barycentric[0], b1 = sample.barycentric[1], b2 = sample.barycentric[2];
    return {b0 * p0.x + b1 * p1.x + b2 * p2.x, b0 * p0.y + b1 * p1.y + b2 * p2.y,
            b0 * p0.z + b1 * p1.z + b2 * p2.z};
}

double trace(const Matrix3x3& m) {
    return m[0][0] + m[1][1] + m[2][2];
}

Vec3 toVec3(const std::array<double, 3>& a) {
    return {a[0], a[1], a[2]};
}

// What the stabilisation reads besides the rotation and the normal it may change.
struct StabiliseInput {
    const BindIsland& island;
    const Matrix3x3& restCovariance;
    const Matrix3x3& currentCovariance;
    const Matrix3x3& crossCovariance;  // S[i][j] = sum w a_i b_j
    double coherence;                  // |normal sum| / weight sum
    double stability;                  // s > 0
};

// The rotation taking `from` onto `to` along the shortest arc, then twisted about `to` so the
// rest driver normal turns toward the current normal by the fraction f·h of the angle between
// them (both projected onto the plane normal to `to`).
Quat alignAxes(const Vec3& from, const Vec3& to, const Vec3& restNormal, const Vec3& currentNormal, double f,
               double h) {
    const double lf = from.length(), lt = to.length();
    if (!(lf > kDirectionMin) || !(lt > kDirectionMin)) return Quat::identity();
    const Vec3 a = from / lf, b = to / lt;
    Quat q = Quat::fromTo(a, b);
    Vec3 rp = rotate(restNormal, q);
    rp -= b * dot(rp, b);
    Vec3 cp = currentNormal - b * dot(currentNormal, b);
    const double lr = rp.length(), lc = cp.length();
    if (lr > kDirectionMin && lc > kDirectionMin) {
        rp = rp / lr;
        cp = cp / lc;
        const double angle = std::atan2(dot(cross(rp, cp), b), dot(rp, cp)) * f * h;
        q = q * Quat::fromAxisAngle(angle, b);  // q first, then the twist
    }
    return q.normalized();
}

// True when the shape confidence is surely full, whatever the rounding of the Jacobi solve:
// both spread ratios are taken from closed-form eigenvalues widened by their error bound. A
// well-conditioned island (the usual case) then skips both eigen solves.
bool shapeSurelyConfident(const Matrix3x3& restCovariance, const Matrix3x3& currentCovariance) {
    const std::array<double, 3> r = closedFormEigenvalues3(restCovariance);
    const std::array<double, 3> c = closedFormEigenvalues3(currentCovariance);
    const double e = kClosedFormEigenvalueError;
    const double restLow = std::max(r[1] - e, 0.0) / (r[0] + e);
    const double restHigh = (r[1] + e) / std::max(r[0] - e, kEigenvalueFloor);
    const double currentLow = std::max(c[1] - e, 0.0) / (c[0] + e);
    return restLow > kRestRatioMin &&
           currentLow > kFullConfidenceRatio * restHigh * (1.0 + kConfidenceMargin);
}

// Blends `rotation` (unit) toward a principal-axis rotation and the normal toward the rotated
// rest normal, by the lack of shape or normal confidence times the stability.
void stabilise(const StabiliseInput& in, Quat& rotation, Vec3& normal) {
    // Normal confidence h: how coherent the current triangle normals are relative to rest.
    const double g = in.island.driverNormalStability;
    double h = 1.0;
    if (g > kCoherenceMin) h = smoothstep((in.coherence / g - kCoherenceRampStart) / kCoherenceRampWidth);
    // With both confidences full the blend weight is exactly 0: nothing changes.
    if (h >= 1.0 && shapeSurelyConfident(in.restCovariance, in.currentCovariance)) return;

    const SymmetricEigen3 rest = eigenSymmetric3(in.restCovariance);
    const SymmetricEigen3 current = eigenSymmetric3(in.currentCovariance);

    // Shape confidence f: how much of its second axis the current spread keeps, relative to rest.
    const double rr = rest.values[1] / std::max(rest.values[0], kEigenvalueFloor);
    const double rc = current.values[1] / std::max(current.values[0], kEigenvalueFloor);
    const double d = rr > kRestRatioMin ? std::sqrt(rc / rr) : 0.0;
    const double f = smoothstep((d - kShapeRampStart) / kShapeRampWidth);

    const double beta = (1.0 - std::min(f, h)) * in.stability;
    if (!(beta > 0.0)) return;

    const Matrix3x3& s = in.crossCovariance;
    const Vec3 u = toVec3(current.vectors[0]);
    const Vec3 v = toVec3(rest.vectors[0]);
    const Vec3& restNormal = in.island.driverNormal;
    Quat a, b;
    if (f < 1.0) {
        const Vec3 su{s[0][0] * u.x + s[0][1] * u.y + s[0][2] * u.z,
                      s[1][0] * u.x + s[1][1] * u.y + s[1][2] * u.z,
                      s[2][0] * u.x + s[2][1] * u.y + s[2][2] * u.z};
        a = alignAxes(su, u, restNormal, normal, f, h);
    }
    if (f > 0.0) {
        const Vec3 stv{s[0][0] * v.x + s[1][0] * v.y + s[2][0] * v.z,
                       s[0][1] * v.x + s[1][1] * v.y + s[2][1] * v.z,
                       s[0][2] * v.x + s[1][2] * v.y + s[2][2] * v.z};
        b = alignAxes(v, stv, restNormal, normal, f, h);
    }
    const Quat axisRotation = (f <= 0.0 ? a : (f >= 1.0 ? b : slerp(a, b, f))).normalized();
    rotation = slerp(rotation.normalized(), axisRotation, beta);

    Vec3 rn = rotate(restNormal, rotation);
    const double lrn = rn.length();
    if (lrn > kDirectionMin) {
        rn = rn / lrn;
        const Quat qn = Quat::fromTo(normal, rn);
        normal = rotate(normal, slerp(Quat::identity(), qn, beta));
        const double ln = normal.length();
        if (ln > kDirectionMin) normal = normal / ln;
    }
}

// Stores a fitted pose unless it holds a NaN or an infinity. A body point that is not finite
// (a broken rig, a bad cache) poisons every sum it enters, and a pose built from them would send
// every vertex of the island to NaN; the fit fails instead, and the island is left alone as for
// any other failed fit.
bool storePose(const Matrix4& matrix, const Vec3& normal, IslandPose& pose) {
    for (const auto& row : matrix.m)
        for (double x : row)
            if (!std::isfinite(x)) return false;
    if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z)) return false;
    pose.matrix = matrix;
    pose.normal = normal;
    return true;
}

}  // namespace

bool fitIsland(const BindIsland& island, const std::vector<Point>& driverPoints, double stability,
               IslandPose& pose) {
    const double s = clampUnit(stability);
    const std::size_t pointCount = driverPoints.size();

    // Pass 1: weighted centroids and the weighted sum of unit triangle normals (Horn: the
    // translation is the difference of the centroids once the rotation is known).
    Vec3 restSum, currentSum, normalSum;
    double weightSum = 0.0;
    int count = 0;
    double cached[kCachedSamples][3];  // deliberately uninitialised: written before read
    for (const DriverSample& sample : island.samples) {
        if (!sampleUsable(sample, pointCount)) continue;
        const double w = sample.weight;
        const Vec3 c = currentPoint(sample, driverPoints);
        if (count < kCachedSamples) {
            cached[count][0] = c.x;
            cached[count][1] = c.y;
            cached[count][2] = c.z;
        }
        restSum += sample.restPoint.asVector() * w;
        currentSum += c * w;
        weightSum += w;
        ++count;
        const Point& p0 = driverPoints[static_cast<std::size_t>(sample.vertexIds[0])];
        const Vec3 n = cross(driverPoints[static_cast<std::size_t>(sample.vertexIds[1])] - p0,
                             driverPoints[static_cast<std::size_t>(sample.vertexIds[2])] - p0);
        const double ln = n.length();
        if (ln > kTriangleCrossMin) normalSum += n * (w / ln);
    }
    if (count == 0 || !(weightSum > kMinWeightSum)) return false;

    const double normalLength = normalSum.length();
    Vec3 normal;
    if (normalLength > kDirectionEpsilon)
        normal = normalSum / normalLength;
    else
        normal = s > 0.0 ? island.driverNormal : Vec3{0.0, 0.0, 1.0};

    const Vec3 restCentroid = restSum / weightSum;
    const Vec3 currentCentroid = currentSum / weightSum;
    if (count == 1) return storePose(Matrix4::translation(currentCentroid - restCentroid), normal, pose);

    // Pass 2: Horn's matrix M of sums of products of centred coordinates (here S), and the rest
    // and current covariances the stabilisation needs.
    Matrix3x3 cross{}, restCov{}, currentCov{};
    int index = 0;
    for (const DriverSample& sample : island.samples) {
        if (!sampleUsable(sample, pointCount)) continue;
        const double w = sample.weight;
        const Vec3 a = sample.restPoint.asVector() - restCentroid;
        const Vec3 c = index < kCachedSamples ? Vec3{cached[index][0], cached[index][1], cached[index][2]}
                                              : currentPoint(sample, driverPoints);
        const Vec3 b = c - currentCentroid;
        ++index;
        for (std::size_t i = 0; i < 3; ++i) {
            const double wa = w * a[i];
            for (std::size_t j = 0; j < 3; ++j) cross[i][j] += wa * b[j];
        }
        if (s > 0.0) {
            // Upper triangles; mirrored below so both covariances are exactly symmetric.
            for (std::size_t i = 0; i < 3; ++i) {
                const double wa = w * a[i], wb = w * b[i];
                for (std::size_t j = i; j < 3; ++j) {
                    restCov[i][j] += wa * a[j];
                    currentCov[i][j] += wb * b[j];
                }
            }
        }
    }
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < i; ++j) {
            restCov[i][j] = restCov[j][i];
            currentCov[i][j] = currentCov[j][i];
        }

    double m = 0.0;
    for (const auto& row : cross)
        for (double x : row) m += std::fabs(x);
    if ((s > 0.0 && trace(restCov) * kCollapseRatio >= trace(currentCov)) || !(m > kCovarianceMin))
        return storePose(Matrix4::translation(currentCentroid - restCentroid),
                         s > 0.0 ? island.driverNormal : normal, pose);

    // Horn's symmetric matrix N, in quaternion order (scalar, x, y, z), scaled to entries of
    // order 1 so that the eigen solver's absolute tolerance is meaningful.
    const double sxx = cross[0][0], sxy = cross[0][1], sxz = cross[0][2];
    const double syx = cross[1][0], syy = cross[1][1], syz = cross[1][2];
    const double szx = cross[2][0], szy = cross[2][1], szz = cross[2][2];
    const Matrix4x4 n{{{sxx + syy + szz, syz - szy, szx - sxz, sxy - syx},
                       {syz - szy, sxx - syy - szz, sxy + syx, szx + sxz},
                       {szx - sxz, sxy + syx, -sxx + syy - szz, syz + szy},
                       {sxy - syx, szx + sxz, syz + szy, -sxx - syy + szz}}};
    Matrix4x4 scaled;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) scaled[i][j] = n[i][j] / m;

    // Horn: the optimal rotation is the eigenvector of N's most positive eigenvalue.
    const std::array<double, 4> e = dominantEigenvector4(scaled);
    const double ql = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + e[3] * e[3]);
    Quat rotation;
    if (ql > kQuaternionMin) rotation = Quat{e[1] / ql, e[2] / ql, e[3] / ql, e[0] / ql};

    if (s > 0.0) {
        const StabiliseInput in{island, restCov, currentCov, cross, normalLength / weightSum, s};
        stabilise(in, rotation, normal);
    }

    Matrix4 matrix = rotation.asMatrix();
    matrix.setTranslation(currentCentroid - restCentroid * matrix);
    return storePose(matrix, normal, pose);
}

std::vector<IslandPose> fitAllIslands(const BindData& bind, const std::vector<Point>& driverPoints,
                                      double stability, Execution execution) {
    std::vector<IslandPose> poses(bind.islands.size());
    forEachIndex(poses.size(), kFitParallelFrom, execution, [&](std::size_t i) {
        poses[i].valid = fitIsland(bind.islands[i], driverPoints, stability, poses[i]);
    });
    return poses;
}

}  // namespace vorlan
