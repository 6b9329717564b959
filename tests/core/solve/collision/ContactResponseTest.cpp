#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "core/solve/collision/CollisionShape.h"
#include "core/solve/collision/detail/ContactResponse.h"
#include "support/ConvexFixtures.h"

namespace vorlan {
namespace {

// Two unit cubes side by side along x, B 0.8 from A (overlapping by 0.2), both lying on their
// surface (normals +z), one contact plane along +x. The islands move apart along x, each by half,
// by the step that leaves the tolerance.
TEST(ContactResponse, PushesRemoveTheExcessDownToTheTolerance) {
    SolveSettings settings;
    settings.collisionMode = CollisionMode::ConvexHull;
    settings.collisionScale = 1.0;
    const Shape cube =
        buildCollisionShape(fixtures::unitCubeIsland(), Matrix4{}, {0, 0, 1}, settings, nullptr, false, true);
    constexpr double kNoCap = std::numeric_limits<double>::max();
    constexpr double kTolerance = 0.01;
    struct Row {
        const char* name;
        double planeExcess;  // at zero offsets; the cubes' own overlap along x there is 1
        double offsetB;      // along x
        bool restOverlapping;
        double cap, softness, limitB;  // limitB: the most B's offset may reach along x
        bool valid;
        double pushA, pushB;  // along x
    };
    const Row rows[] = {
        {"excess 0.2 removed down to the tolerance", 1.0, 0.8, false, kNoCap, 0.0, 10.0, true, -0.095, 0.095},
        {"within the tolerance: no push", 1.0, 0.995, false, kNoCap, 0.0, 10.0, false, 0.0, 0.0},
        {"the cap bounds the excess", 1.0, 0.8, true, 0.05, 0.0, 10.0, true, -0.02, 0.02},
        {"softness 1 halves the push", 1.0, 0.8, false, kNoCap, 1.0, 10.0, true, -0.0475, 0.0475},
        {"B's movement limit", 1.0, 0.8, false, kNoCap, 0.0, 0.85, true, -0.095, 0.05},
        // The plane says 0.7; the shapes separate after 0.2, and the step stops there.
        {"no push past separation", 1.5, 0.8, false, kNoCap, 0.0, 10.0, true, -0.1, 0.1},
        {"overlapping at rest: the plane decides", 1.5, 0.8, true, kNoCap, 0.0, 10.0, true, -0.345, 0.345},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ContactReference reference;
        reference.planes[0] = {{1, 0, 0}, row.planeExcess};
        reference.planeCount = 1;
        reference.restOverlapping = row.restOverlapping;
        const ContactSide a{&cube, {}, {0, 0, 1}, nullptr};
        const ContactSide b{&cube, {row.offsetB, 0, 0}, {0, 0, 1}, nullptr};
        const auto limit = [&](int side, const Vec3& offset) {
            return side == 1 ? Vec3{std::min(offset.x, row.limitB), offset.y, offset.z} : offset;
        };
        PairGeometry geometry;
        std::size_t budget = 1000;
        const ContactPush push =
            contactResponse(a, b, reference, geometry, budget, kTolerance, row.cap, row.softness, 0.0, limit);
        EXPECT_EQ(push.valid, row.valid);
        EXPECT_NEAR(push.pushA.x, row.pushA, 1e-12);
        EXPECT_NEAR(push.pushB.x, row.pushB, 1e-12);
        EXPECT_NEAR(push.pushA.y, 0.0, 1e-12);
        EXPECT_NEAR(push.pushB.z, 0.0, 1e-12);
    }
}

}  // namespace
}  // namespace vorlan
