/*
 * Feeds hand-made axis entries to a step-limiting visitor and checks the step and damping factor
 * it ends with. Each table row builds its own visitor, since the limits accumulate over the
 * entries visited, and both results are read only after the row's last entry.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/solve/collision/detail/ContactVisitors.h"

namespace vorlan {
namespace {

// Cubic ramp from 0 at x = 0 to 1 at x = 1, with no clamping, so the table passes it ratios in
// that range.
double smooth(double x) {
    return x * x * (3.0 - 2.0 * x);
}

// B moves along +x relative to A at twice the unit speed (both islands move apart), from zero
// relative offset; the pair's depth scale is 0.5.
TEST(ContactVisitors, StepLimit) {
    struct Row {
        const char* name;
        std::vector<ProjectionEntry> entries;
        Vec3 motion;
        double initialStep;
        double expectedStep;
        double expectedFactor;
    };
    const Vec3 x{1, 0, 0}, y{0, 1, 0};
    // In the first row an overlap of 0.1 closed at speed 2 gives a step of 0.1 / 2 = 0.05. Damping
    // uses overlap over depth scale: 0.05 / 0.5 = 0.1, and smooth(0.1) = 0.028.
    const Row rows[] = {
        {"deep overlap on the pushed side: the step stops at separation",
         {{x, 0.1, 2.0}},
         {2, 0, 0},
         1.0,
         0.05,
         1.0},
        {"a step short of separation is kept", {{x, 0.1, 2.0}}, {2, 0, 0}, 0.02, 0.02, 1.0},
        {"shallow overlap across the motion damps it", {{y, 0.05, 2.0}}, {2, 0, 0}, 0.02, 0.02, smooth(0.1)},
        {"shallow overlap on the far side of the motion damps it",
         {{x, 2.0, 0.1}},
         {2, 0, 0},
         0.02,
         0.02,
         smooth(0.2)},
        {"deep overlap across the motion does not damp", {{y, 1.0, 1.0}}, {2, 0, 0}, 0.02, 0.02, 1.0},
        {"a thin overlap limits the step to ten times itself",
         {{y, 0.001, 2.0}},
         {2, 0, 0},
         1.0,
         0.01,
         smooth(0.002)},
        {"an axis already separating allows no step", {{y, -0.01, 2.0}}, {2, 0, 0}, 1.0, 0.0, 0.0},
        {"slow approach ramps the alignment in",
         {{x, 0.1, 2.0}},
         {0.05, 0, 0},
         0.02,
         0.02,
         smooth(0.5) * (1.0 - smooth(0.2)) + smooth(0.2)},
        {"the smallest limits win over several axes",
         {{x, 0.1, 2.0}, {y, 0.05, 2.0}},
         {2, 0, 0},
         1.0,
         0.05,
         smooth(0.1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StepLimitVisitor visitor(row.motion, {}, 0.5, row.initialStep);
        // Even the row whose step drops to 0 must return Continue.
        for (const ProjectionEntry& entry : row.entries) EXPECT_EQ(visitor(entry), AxisVisit::Continue);
        EXPECT_NEAR(visitor.step, row.expectedStep, 1e-15);
        EXPECT_NEAR(visitor.factor, row.expectedFactor, 1e-15);
    }
}

}  // namespace
}  // namespace vorlan
