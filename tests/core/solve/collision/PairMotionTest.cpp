#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/base/Math.h"
#include "core/solve/collision/detail/PairMotion.h"

namespace vorlan {
namespace {

Matrix4 placed(const Quat& rotation, const Vec3& translation) {
    Matrix4 m = rotation.asMatrix();
    m.setTranslation(translation);
    return m;
}

// B's rest points seen from A's rest frame, as the bound's definition maps them.
Point inFrameOfA(const Point& p, const Matrix4& a, const Matrix4& b, const Vec3& relative) {
    return (p * b + relative) * a.inverse();
}

// The bound against the brute-force displacement of B's points relative to A, for placements that
// keep the pair as it was, move it together, or move one island against the other.
TEST(PairMotion, BoundsTheDisplacementOfOneShapeSeenFromTheOther) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Point> pointsB;  // rest space, around (2, 0, 0)
    for (int k = 0; k < 24; ++k)
        pointsB.push_back(Point{2.0 + 0.3 * unit(rng), 0.3 * unit(rng), 0.05 * unit(rng)});

    const Matrix4 a0 = placed(Quat::fromAxisAngle(0.4, Vec3{0, 0, 1}), {1, 2, 3});
    const Matrix4 b0 = placed(Quat::fromAxisAngle(0.5, Vec3{0, 0.6, 0.8}), {1.1, 2, 3});
    const Matrix4 common = placed(Quat::fromAxisAngle(0.7, Vec3{1, 1, 0}.normalized()), {-4, 0.5, 2});
    struct Row {
        const char* name;
        Matrix4 a1, b1;
        Vec3 relative0, relative1;
        bool stillPut;  // the pair is placed as before relative to itself: the bound is rounding only
    };
    const Row rows[] = {
        {"unchanged", a0, b0, {}, {}, true},
        {"both moved by one rigid motion", a0 * common, b0 * common, {}, {}, true},
        {"B shifted by its offset", a0, b0, {}, {0.01, -0.02, 0.005}, false},
        {"B turned a little",
         a0,
         placed(Quat::fromAxisAngle(0.52, Vec3{0, 0.6, 0.8}), {1.1, 2, 3}),
         {0.01, 0, 0},
         {0.01, 0, 0},
         false},
        {"A turned and moved",
         placed(Quat::fromAxisAngle(0.43, Vec3{0, 0, 1}), {1, 2.01, 3}),
         b0,
         {},
         {},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Vec3 none;
        double centreX = 0, centreY = 0, centreZ = 0;
        for (const Point& p : pointsB) {
            const Point w = p * row.b1;
            centreX += w.x;
            centreY += w.y;
            centreZ += w.z;
        }
        const double count = static_cast<double>(pointsB.size());
        const Point centre{centreX / count, centreY / count, centreZ / count};
        double radius = 0.0, displacement = 0.0;
        for (const Point& p : pointsB) {
            radius = std::max(radius, ((p * row.b1) - centre).length());
            displacement = std::max(displacement, (inFrameOfA(p, row.a1, row.b1, row.relative1) -
                                                   inFrameOfA(p, a0, b0, row.relative0))
                                                      .length());
        }
        const double bound =
            pairMotion(islandFrame(a0, none), islandFrame(b0, none), row.relative0, islandFrame(row.a1, none),
                       islandFrame(row.b1, none), row.relative1, centre, radius);
        EXPECT_GE(bound + 1e-12, displacement);
        if (row.stillPut)
            EXPECT_LT(bound, 1e-12);
        else
            EXPECT_LT(bound, 3.0 * displacement);  // a bound, but not a loose one
    }
}

TEST(PairMotion, ScaledMatricesGiveNoBound) {
    Matrix4 scaled;
    scaled(0, 0) = 1.5;
    const IslandFrame rigid = islandFrame(Matrix4{}, {});
    const IslandFrame stretched = islandFrame(scaled, {});
    EXPECT_TRUE(rigid.rigid);
    EXPECT_FALSE(stretched.rigid);
    EXPECT_EQ(pairMotion(rigid, rigid, {}, rigid, stretched, {}, Point{}, 1.0),
              std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace vorlan
