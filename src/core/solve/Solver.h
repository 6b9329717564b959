// The island solver: after the fit, it corrects island positions so neighbouring pieces keep
// their bind-time spacing and do not interpenetrate. It never rotates an island; its result is
// one world-space translation per island, added by the caller to the translation row of that
// island's final matrix.
#pragma once

#include <cstddef>
#include <vector>

#include "core/base/Math.h"
#include "core/base/Parallel.h"
#include "core/fit/IslandPlacement.h"
#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"

namespace vorlan {

// Per-island loops of the solver run in parallel from this many items on.
constexpr std::size_t kSolverParallelFrom = 128;

// How far one island may move from its fitted place. An island with an invalid pose keeps the
// defaults (no limits at all).
struct MovementLimit {
    Vec3 n;                  // unit pose normal: lift is measured along it
    Matrix4 inverseMatrix;   // world to rest frame (rotation part used) when slide or lift is limited
    Vec3 scale;              // the island scale; rest-frame lengths are divided by it
    double maxSlide = -1.0;  // movement in the surface plane; negative: unlimited, 0: none
    double maxLift = -1.0;   // movement along n; negative: unlimited, 0: none
    bool unitScale = false;  // every |scale| component is exactly 1
};

// Applies the limits to a proposed total offset: splits it into lift (along n) and slide, and
// shortens each part whose rest-frame length exceeds its limit. A slide with a component along
// a zero-scale axis has infinite rest-frame length and is removed.
Vec3 limitOffset(const MovementLimit& limit, const Vec3& offset);

// The squared length of `offset` measured in the island's rest frame (rotated back, divided by
// the scale). An axis with |scale| <= 1e-9 adds 0 when the offset has no component along it
// (|component| <= 1e-9) and makes the result +infinity otherwise.
double localLengthSquared(const MovementLimit& limit, const Vec3& offset);

// A per-island weight: `fallback` past the end of the list, otherwise the value clamped to
// [0, 1] (NaN reads as 0).
double islandWeight(const std::vector<double>& list, std::size_t index, double fallback);

// How the solver and the collision shapes place islands (IslandPlacement.h): every setting as
// given, the sample centroid from weights summing above 1e-9.
PlacementSettings placementSettings(const SolveSettings& settings);

// One world-space offset per island (always bind.islands.size() entries). Runs, in order:
// working data, spacing relaxation (when relaxation > 1e-9 and attachment < 1), the collision
// stage (when collisionScale and collisionStrength exceed 1e-9 and there are collision edges),
// and the attachment pull with the movement limits. Poses of another count than the islands,
// or full attachment without diagnostics, give all-zero offsets. Islands with invalid poses
// (or a NaN or infinity in a pose marked valid) take part in nothing and keep a zero offset.
// Reads the bind, except that the collision stage creates or replaces bind.contactCache. The
// weight lists are per island; missing entries read as their defaults (1, 1 and 0.5).
// `diagnostics`, when given, is reset and filled.
std::vector<Vec3> solveIslands(BindData& bind, const std::vector<IslandPose>& poses,
                               const SolveSettings& settings, const std::vector<double>& spacingWeights,
                               const std::vector<double>& collisionWeights,
                               const std::vector<double>& spacingBias,
                               SolveDiagnostics* diagnostics = nullptr,
                               Execution execution = Execution::Automatic);

// The collision contacts of the islands at `offsets` (one per island, as solveIslands returns
// them), measured as a solve ending there would report them in its unresolvedContacts: every
// collision pair solveIslands would test whose shapes overlap beyond their bind-time overlap by
// more than the solver's tolerance, with that excess (the exact depth, less the rest depth for a
// pair overlapping at rest), in pair order. Nothing is moved; the bind's contact cache is filled
// as a solve would fill it. Empty when collision is off (collisionScale or collisionStrength not
// above 1e-9), when there is no collision pair, or when poses or offsets are not one per island.
std::vector<UnresolvedContact> measureContacts(BindData& bind, const std::vector<IslandPose>& poses,
                                               const SolveSettings& settings,
                                               const std::vector<double>& collisionWeights,
                                               const std::vector<Vec3>& offsets,
                                               Execution execution = Execution::Automatic);

}  // namespace vorlan
