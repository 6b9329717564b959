// Internal to the solver: the per-island working data every pass reads, and the passes that
// solveIslands runs in order. Not part of the core's public surface.
#pragma once

#include <vector>

#include "core/base/Math.h"
#include "core/base/Parallel.h"
#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"
#include "core/solve/Solver.h"

namespace vorlan {

// Derived once per call for every island with a valid pose; the others keep these defaults.
struct SolverIsland {
    Point sampleCentroid;           // c: weight-averaged sample rest point (center when weights vanish)
    Point pivot;                    // R: rest center scaled about c by (scaleX, scaleY, scaleZ)
    Matrix4 matrix;                 // A: pose matrix with its rotation weakened about R; the collision matrix
    Point position{0.0, 0.0, 0.0};  // P: R·A plus the pose normal times normalOffset
};

struct SolverWork {
    std::vector<SolverIsland> islands;  // one per island
    std::vector<Vec3> offsets;          // D: the current corrections, what the passes move
    // One MovementLimit per island when any island's movement is limited (a limit of 0 or more,
    // or full attachment). Empty otherwise: every record would leave offsets unchanged, so
    // none is built, which keeps large unlimited solves light.
    std::vector<MovementLimit> limits;
    double attachment = 0.0;  // v: attachmentStrength clamped to [0, 1]

    // limitOffset with island i's record; the offset itself when nothing is limited.
    Vec3 limitOffset(std::size_t i, const Vec3& offset) const {
        return limits.empty() ? offset : vorlan::limitOffset(limits[i], offset);
    }
};

// Working data for every island; offsets start at zero.
SolverWork makeSolverWork(const BindData& bind, const std::vector<IslandPose>& poses,
                          const SolveSettings& settings, double attachment, Execution execution);

// Spacing relaxation: moves work.offsets so neighbouring islands return toward their (biased,
// scaled) rest distance. Serial; Jacobi-style iterations.
void relaxSpacing(const BindData& bind, const std::vector<IslandPose>& poses, const SolveSettings& settings,
                  const std::vector<double>& spacingWeights, const std::vector<double>& spacingBias,
                  SolverWork& work);

// The collision stage, run when collision is enabled. attachmentFactor is 1 - v. Returns true
// when it handled the offsets (attachment pull and limits included); false when there is no
// collision pair, leaving work.offsets untouched so that solveIslands applies the plain
// attachment pull instead.
bool runCollisionStage(BindData& bind, const std::vector<IslandPose>& poses, const SolveSettings& settings,
                       const std::vector<double>& collisionWeights, SolverWork& work, double attachmentFactor,
                       SolveDiagnostics* diagnostics, Execution execution);

// The collision stage's final contact check at work.offsets, with nothing moved: the contacts a
// solve ending there would list as unresolved. Empty when there is no collision pair.
std::vector<UnresolvedContact> measureCollisionContacts(BindData& bind, const std::vector<IslandPose>& poses,
                                                        const SolveSettings& settings,
                                                        const std::vector<double>& collisionWeights,
                                                        SolverWork& work, Execution execution);

}  // namespace vorlan
