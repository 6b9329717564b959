// What the collision stage does to the demo creature's plates, measured from outside (the exact
// excess of every collision pair over its rest overlap, support/ContactOracle.h): on the bent
// tail the plates' hulls touch nothing, and on the squeezed patch they are pressed into each
// other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cli/CoreCalls.h"
#include "cli/Creature.h"
#include "core/deform/DeformPipeline.h"
#include "core/fit/IslandFit.h"
#include "core/record/BindText.h"
#include "core/solve/Solver.h"
#include "support/ContactOracle.h"

namespace vorlan::cli {
namespace {

class DemoContact : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CreatureOptions options;
        options.plates = 600;
        creature_ = new Creature(makeCreature(options));
        const BindRun bind = runBind(creature_->plates, creature_->body, BindSettings{});
        ASSERT_TRUE(bind.ok) << bind.error;
        bind_ = new BindData;
        std::string error;
        ASSERT_TRUE(parseBindText(bind.text, *bind_, error)) << error;
    }
    static void TearDownTestSuite() {
        delete creature_;
        delete bind_;
        creature_ = nullptr;
        bind_ = nullptr;
    }

    // The demo's settings (spacing and collision on) in the given mode.
    static SolveSettings settings(CollisionMode mode) {
        DeformSettings s;
        s.relaxation = 0.5;
        s.collisionStrength = 1.0;
        s.collisionMode = mode;
        return solveSettingsFrom(s);
    }

    static Creature* creature_;
    static BindData* bind_;
};

Creature* DemoContact::creature_ = nullptr;
BindData* DemoContact::bind_ = nullptr;

TEST_F(DemoContact, CollisionRemovesOnlyExcessItMeasuresExactly) {
    struct Row {
        const char* name;
        double squeeze;
        CollisionMode mode;
        bool contact;    // the hulls have excess with spacing alone
        double maxLeft;  // most excess any pair may keep, and in all (negative: no bound)
        double totalLeft;
    };
    const Row rows[] = {
        {"bent, hulls", 0.0, CollisionMode::ConvexHull, false, 0.0, 0.0},
        {"bent, capsules", 0.0, CollisionMode::Capsule, true, -1.0, -1.0},
        {"bent, radius prisms", 0.0, CollisionMode::Radius, true, -1.0, -1.0},
        {"squeezed, hulls", 1.0, CollisionMode::ConvexHull, true, 0.001, 0.01},
        {"squeezed, capsules", 1.0, CollisionMode::Capsule, true, -1.0, -1.0},
    };
    const std::vector<Point> bodies[2] = {poseBody(*creature_, 1.0, 0.0), poseBody(*creature_, 1.0, 1.0)};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<IslandPose> poses =
            fitAllIslands(*bind_, bodies[row.squeeze > 0.0 ? 1 : 0], 1.0, Execution::Automatic);
        const SolveSettings on = settings(row.mode);
        SolveSettings off = on;
        off.collisionStrength = 0.0;
        BindData bind = *bind_;
        const std::vector<Vec3> spacing = solveIslands(bind, poses, off, {}, {}, {});
        SolveDiagnostics diagnostics;
        const std::vector<Vec3> d = solveIslands(bind, poses, on, {}, {}, {}, &diagnostics);

        const auto before = fixtures::exactPairExcess(bind, poses, on, spacing);
        const auto after = fixtures::exactPairExcess(bind, poses, on, d);
        const fixtures::ExcessSummary was = fixtures::summarize(before, 1e-6);
        const fixtures::ExcessSummary is = fixtures::summarize(after, 1e-6);
        EXPECT_EQ(was.count > 0, row.contact) << was.count;
        EXPECT_EQ(fixtures::reportMismatches(diagnostics.unresolvedContacts, after), 0u);
        // Collision never leaves more excess in all than spacing alone.
        EXPECT_LE(is.total, was.total);
        if (row.maxLeft >= 0.0) {
            EXPECT_LE(is.max, row.maxLeft);
            EXPECT_LE(is.total, row.totalLeft);
        }
        if (row.contact) continue;
        // Nothing to remove: every island stays where spacing put it, and nothing is reported.
        EXPECT_EQ(was.max, 0.0);
        EXPECT_TRUE(diagnostics.contactPairs.empty());
        EXPECT_TRUE(diagnostics.unresolvedContacts.empty());
        for (std::size_t i = 0; i < d.size(); ++i)
            EXPECT_LE((d[i] - spacing[i]).length(), 1e-9 * bind.islands[i].radius) << i;
    }
}

}  // namespace
}  // namespace vorlan::cli
