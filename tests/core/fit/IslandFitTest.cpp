#include <gtest/gtest.h>

#include <tbb/global_control.h>
#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "core/fit/IslandFit.h"
#include "support/IslandFixtures.h"

namespace vorlan {
namespace {

using testing::islandOnTriangles;
using testing::rigidMotion;
using testing::samplePosition;
using testing::transformed;

constexpr double kPi = 3.14159265358979323846;

Vec3 randomUnit(std::mt19937& rng) {
    std::normal_distribution<double> n(0.0, 1.0);
    return Vec3{n(rng), n(rng), n(rng)}.normalized();
}

std::vector<Point> randomPoints(std::mt19937& rng, int count, double spread) {
    std::uniform_real_distribution<double> u(-spread, spread);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) points.emplace_back(u(rng), u(rng), u(rng));
    return points;
}

double maxDifference(const Matrix4& a, const Matrix4& b) {
    double d = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) d = std::max(d, std::fabs(a(r, c) - b(r, c)));
    return d;
}

// Eigen's umeyama (no scaling) on the same sample pairs, converted to our row-vector form.
Matrix4 umeyamaOracle(const BindIsland& island, const std::vector<Point>& body) {
    Eigen::Matrix3Xd src(3, island.samples.size()), dst(3, island.samples.size());
    for (std::size_t i = 0; i < island.samples.size(); ++i) {
        const Point r = island.samples[i].restPoint;
        const Point c = samplePosition(island.samples[i], body);
        src.col(static_cast<Eigen::Index>(i)) << r.x, r.y, r.z;
        dst.col(static_cast<Eigen::Index>(i)) << c.x, c.y, c.z;
    }
    const Eigen::Matrix4d t = Eigen::umeyama(src, dst, false);
    Matrix4 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = t(c, r);
    m.setTranslation({t(0, 3), t(1, 3), t(2, 3)});
    return m;
}

// The fit recovers a rigid motion of the body, for every stability, checked against Eigen's
// umeyama; with small noise on the body it still agrees, as both are the least-squares optimum.
TEST(IslandFit, RecoversRigidMotionLikeUmeyama) {
    struct Row {
        const char* name;
        double angle;  // radians; a random axis is drawn per trial
        double noise;
    };
    const Row rows[] = {
        {"small rotation", 0.3, 0.0},
        {"large rotation", 2.5, 0.0},
        {"near half turn", kPi - 1e-7, 0.0},
        {"exact half turn", kPi, 0.0},
        {"random rotation with noise", -1.0, 1e-3},
        {"near half turn with noise", kPi - 1e-4, 1e-3},
    };
    std::mt19937 rng(3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<Point> body;
            const BindIsland island = islandOnTriangles(randomPoints(rng, 16, 1.0), body);
            const double angle =
                row.angle >= 0.0 ? row.angle : std::uniform_real_distribution<double>(-kPi, kPi)(rng);
            const Matrix4 motion =
                rigidMotion(Quat::fromAxisAngle(angle, randomUnit(rng)), randomUnit(rng) * 5.0);
            std::vector<Point> moved = transformed(body, motion);
            std::normal_distribution<double> noise(0.0, row.noise > 0.0 ? row.noise : 1.0);
            if (row.noise > 0.0)
                for (Point& p : moved) p += Vec3{noise(rng), noise(rng), noise(rng)};
            const Matrix4 expected = row.noise > 0.0 ? umeyamaOracle(island, moved) : motion;
            EXPECT_LT(maxDifference(umeyamaOracle(island, moved), expected), 1e-9);
            for (double stability : {0.0, 0.5, 1.0}) {
                IslandPose pose;
                ASSERT_TRUE(fitIsland(island, moved, stability, pose));
                EXPECT_LT(maxDifference(pose.matrix, expected), 1e-9) << "stability " << stability;
                const Vec3 rotatedNormal = Vec3{0, 0, 1} * motion;
                // Noise of 1e-3 on triangles of size 0.1 tilts each triangle normal by about 1e-2.
                EXPECT_LT((pose.normal - rotatedNormal).length(), row.noise > 0.0 ? 5e-2 : 1e-12);
            }
        }
    }
}

struct EdgeRow {
    const char* name;
    std::function<void(BindIsland&, std::vector<Point>&)> edit;  // applied to the moved body
    double stability;
    bool expectFit;
    Vec3 normal;  // for a successful fit, which is a pure translation here
};

// Single samples, skipped samples, weight floors and the normal fallbacks.
TEST(IslandFit, EdgeCases) {
    const std::vector<Point> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vec3 shift{0.5, -2.0, 1.0};
    const Vec3 restNormal = Vec3{1, 2, 2} / 3.0;
    auto outOfRange = [](BindIsland& island, std::vector<Point>& body) {
        for (DriverSample& s : island.samples) s.vertexIds[1] = static_cast<std::int32_t>(body.size());
    };
    // Every triangle collapses to its first vertex: no triangle normal, samples keep positions.
    auto flatTriangles = [](BindIsland& island, std::vector<Point>& body) {
        for (DriverSample& s : island.samples) {
            body[static_cast<std::size_t>(s.vertexIds[1])] = body[static_cast<std::size_t>(s.vertexIds[0])];
            body[static_cast<std::size_t>(s.vertexIds[2])] = body[static_cast<std::size_t>(s.vertexIds[0])];
            s.restPoint =
                Point(body[static_cast<std::size_t>(s.vertexIds[0])].asVector() - Vec3{0.5, -2.0, 1.0});
        }
        island.driverNormalStability = 0.1;  // rest normals never agreed: no normal confidence test
    };
    const EdgeRow rows[] = {
        {"single sample",
         [](BindIsland& i, std::vector<Point>&) { i.samples.resize(1); },
         1.0,
         true,
         {0, 0, 1}},
        {"all samples out of range", outOfRange, 1.0, false, {}},
        {"negative vertex id",
         [](BindIsland& i, std::vector<Point>&) {
             for (auto& s : i.samples) s.vertexIds[2] = -1;
         },
         1.0,
         false,
         {}},
        {"all weights zero",
         [](BindIsland& i, std::vector<Point>&) {
             for (auto& s : i.samples) s.weight = 0.0;
         },
         0.0,
         false,
         {}},
        {"weights sum to 1e-11",
         [](BindIsland& i, std::vector<Point>&) {
             for (auto& s : i.samples) s.weight = 1e-11 / 3;
         },
         0.0,
         false,
         {}},
        {"one sample left after skipping",
         [](BindIsland& i, std::vector<Point>&) {
             i.samples[0].weight = 0.0;
             i.samples[2].vertexIds[0] = -4;
         },
         0.0,
         true,
         {0, 0, 1}},
        // A broken body point poisons the sums: the fit fails rather than give a NaN pose.
        {"a NaN body point",
         [](BindIsland& i, std::vector<Point>& body) {
             body[static_cast<std::size_t>(i.samples[1].vertexIds[2])].y = std::nan("");
         },
         1.0,
         false,
         {}},
        {"an infinite body point under the only sample",
         [](BindIsland& i, std::vector<Point>& body) {
             i.samples.resize(1);
             body[static_cast<std::size_t>(i.samples[0].vertexIds[0])].x = HUGE_VAL;
         },
         0.0,
         false,
         {}},
        {"no triangle normal, s = 0", flatTriangles, 0.0, true, {0, 0, 1}},
        {"no triangle normal, s > 0", flatTriangles, 0.5, true, restNormal},
        {"samples collapse to a point, s > 0",
         [](BindIsland& i, std::vector<Point>& body) {
             for (auto& s : i.samples) s.vertexIds = i.samples[0].vertexIds;  // every current point the same
             (void)body;
         },
         1.0, true, restNormal},
    };
    for (const EdgeRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Point> body;
        BindIsland island = islandOnTriangles(three, body);
        island.driverNormal = restNormal;
        std::vector<Point> moved = transformed(body, Matrix4::translation(shift));
        row.edit(island, moved);
        IslandPose pose;
        pose.normal = {9, 9, 9};
        const IslandPose untouched = pose;
        const bool fitted = fitIsland(island, moved, row.stability, pose);
        ASSERT_EQ(fitted, row.expectFit);
        if (!fitted) {
            EXPECT_EQ(pose.matrix, untouched.matrix);
            EXPECT_EQ(pose.normal, untouched.normal);
            continue;
        }
        // A pure translation by the current sample centroid minus the rest centroid of the
        // samples that count.
        Vec3 rest, current;
        double weightSum = 0.0;
        for (const DriverSample& s : island.samples) {
            const auto& id = s.vertexIds;
            if (id[0] < 0 || id[1] < 0 || id[2] < 0 || !(s.weight > 0.0)) continue;
            rest += s.restPoint.asVector() * s.weight;
            current += samplePosition(s, moved).asVector() * s.weight;
            weightSum += s.weight;
        }
        const Matrix4 expected = Matrix4::translation(current / weightSum - rest / weightSum);
        EXPECT_LT(maxDifference(pose.matrix, expected), 1e-12);
        EXPECT_LT((pose.normal - row.normal).length(), 1e-12);
    }
}

// Samples on a line at rest leave the twist about the line undetermined. Without stabilisation
// the fit still maps every sample home; with full stability and a coherent normal the rotation
// becomes exactly the shortest arc from the rest line to the current line.
TEST(IslandFit, CollinearRestSamples) {
    const std::vector<Point> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3.5, 0, 0}};
    const Quat q = Quat::fromAxisAngle(1.1, Vec3{0.3, -0.5, 0.8});
    const Matrix4 motion = rigidMotion(q, {1, 2, 3});
    for (double stability : {0.0, 1.0}) {
        SCOPED_TRACE(stability);
        std::vector<Point> body;
        const BindIsland island = islandOnTriangles(line, body);
        const std::vector<Point> moved = transformed(body, motion);
        IslandPose pose;
        ASSERT_TRUE(fitIsland(island, moved, stability, pose));
        for (const DriverSample& s : island.samples)
            EXPECT_LT((s.restPoint * pose.matrix).distanceTo(samplePosition(s, moved)), 1e-9);
        if (stability == 1.0) {
            const Vec3 restLine{1, 0, 0};
            const Matrix4 arc = Quat::fromTo(restLine, restLine * motion).asMatrix();
            for (int r = 0; r < 3; ++r) EXPECT_LT((pose.matrix.row(r) - arc.row(r)).length(), 1e-9);
        }
    }
}

Eigen::Quaterniond toEigen(const Quat& q) {
    return Eigen::Quaterniond(q.w, q.x, q.y, q.z);
}
Eigen::Vector3d toEigen(const Vec3& v) {
    return {v.x, v.y, v.z};
}

// When the current triangle normals cancel out, the normal confidence is 0 and the rotation is
// blended by the stability toward the principal-axis rotation: the shortest arc taking the
// dominant rest axis to where the motion puts it. Checked against Eigen's eigen solver,
// shortest arc and slerp. The sample points themselves move rigidly.
TEST(IslandFit, IncoherentNormalsBlendTowardPrincipalAxis) {
    const std::vector<Point> points = {{-2, -0.4, 0.1}, {-0.7, 0.5, 0},  {0.6, -0.5, -0.1},
                                       {2, 0.3, 0},     {1.1, 0.1, 0.2}, {-1.4, 0.05, -0.2}};
    const Quat q = Quat::fromAxisAngle(0.9, Vec3{0.2, 0.9, -0.4});
    const Matrix4 motion = rigidMotion(q, {0.5, 1, -2});
    for (double stability : {1.0, 0.5}) {
        SCOPED_TRACE(stability);
        std::vector<Point> body;
        const BindIsland island = islandOnTriangles(points, body);
        std::vector<Point> moved = transformed(body, motion);
        // Reshape every current triangle about its sample point; every other one is flipped,
        // so the unit normals cancel exactly in pairs.
        for (std::size_t i = 0; i < island.samples.size(); ++i) {
            const auto& id = island.samples[i].vertexIds;
            const Point c = samplePosition(island.samples[i], moved);
            const double flip = i % 2 == 0 ? 1.0 : -1.0;
            const Point v1 = c + Vec3{0.1, 0.0, 0.0} * motion;
            const Point v2 = c + Vec3{0.0, 0.1 * flip, 0.0} * motion;
            const Vec3 v0 = (c.asVector() - v1.asVector() * testing::kFixtureBarycentric[1] -
                             v2.asVector() * testing::kFixtureBarycentric[2]) /
                            testing::kFixtureBarycentric[0];
            moved[static_cast<std::size_t>(id[0])] = Point(v0);
            moved[static_cast<std::size_t>(id[1])] = v1;
            moved[static_cast<std::size_t>(id[2])] = v2;
        }
        IslandPose pose;
        ASSERT_TRUE(fitIsland(island, moved, stability, pose));

        Eigen::Vector3d mean = Eigen::Vector3d::Zero();
        for (const DriverSample& s : island.samples) mean += toEigen(s.restPoint.asVector());
        mean /= static_cast<double>(island.samples.size());
        Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
        for (const DriverSample& s : island.samples) {
            const Eigen::Vector3d a = toEigen(s.restPoint.asVector()) - mean;
            covariance += a * a.transpose();
        }
        const Eigen::Vector3d axis =
            Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(covariance).eigenvectors().col(2);
        const Eigen::Quaterniond truth = toEigen(q);
        const Eigen::Quaterniond arc = Eigen::Quaterniond::FromTwoVectors(axis, truth * axis);
        const Eigen::Quaterniond expected = truth.slerp(stability, arc);
        const Eigen::Matrix3d expectedRows = expected.toRotationMatrix().transpose();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(pose.matrix(r, c), expectedRows(r, c), 1e-9);
        // The rest centroid still lands on the current centroid.
        Vec3 restCentroid;
        for (const DriverSample& s : island.samples) restCentroid += s.restPoint.asVector();
        restCentroid = restCentroid / static_cast<double>(island.samples.size());
        EXPECT_LT((Point(restCentroid) * pose.matrix).distanceTo(Point(restCentroid) * motion), 1e-9);
        // The normal (the rest normal, as the current ones cancel) turns toward the rest normal
        // carried by the new rotation, by the same fraction.
        const Eigen::Vector3d n0(0, 0, 1);
        const Eigen::Vector3d target = expected * n0;
        const Eigen::Vector3d normal =
            Eigen::Quaterniond::Identity().slerp(stability, Eigen::Quaterniond::FromTwoVectors(n0, target)) *
            n0;
        EXPECT_LT((toEigen(pose.normal) - normal).norm(), 1e-9);
    }
}

BindData manyIslands(int count, std::vector<Point>& body, std::mt19937& rng) {
    BindData bind;
    for (int i = 0; i < count; ++i) {
        std::vector<Point> points = randomPoints(rng, 3 + i % 14, 0.5);
        for (Point& p : points) p += Vec3{static_cast<double>(i), 0.0, 0.0};
        bind.islands.push_back(islandOnTriangles(points, body));
    }
    return bind;
}

bool sameBits(const std::vector<IslandPose>& a, const std::vector<IslandPose>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].valid != b[i].valid) return false;
        if (std::memcmp(&a[i].matrix, &b[i].matrix, sizeof(Matrix4)) != 0) return false;
        if (std::memcmp(&a[i].normal, &b[i].normal, sizeof(Vec3)) != 0) return false;
    }
    return true;
}

TEST(IslandFit, AllIslandsBitIdenticalSeriallyAndInParallel) {
    std::mt19937 rng(5);
    std::vector<Point> body;
    const BindData bind = manyIslands(300, body, rng);
    // A deformation that is not rigid, so the stabilisation has work to do on some islands.
    std::vector<Point> moved;
    for (const Point& p : body) moved.emplace_back(p.x, p.y + 0.2 * std::sin(p.x), p.z + 0.3 * p.x * p.y);
    const std::vector<IslandPose> serial = fitAllIslands(bind, moved, 1.0, Execution::Serial);
    for (int i = 0; i < 300; ++i) {
        IslandPose single;
        single.valid = fitIsland(bind.islands[static_cast<std::size_t>(i)], moved, 1.0, single);
        ASSERT_TRUE(single.valid);
    }
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                  static_cast<std::size_t>(threads));
        EXPECT_TRUE(sameBits(fitAllIslands(bind, moved, 1.0), serial));
    }
    // An empty bind gives no poses; an island that cannot fit keeps the defaults.
    EXPECT_TRUE(fitAllIslands(BindData{}, moved, 1.0).empty());
    BindData withFailure = bind;
    withFailure.islands[7].samples.clear();
    const std::vector<IslandPose> poses = fitAllIslands(withFailure, moved, 1.0);
    EXPECT_FALSE(poses[7].valid);
    EXPECT_EQ(poses[7].matrix, Matrix4::identity());
    EXPECT_EQ(poses[7].normal, Vec3{});
}

}  // namespace
}  // namespace vorlan
