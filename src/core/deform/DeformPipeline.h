// The CPU deformation pipeline: from a parsed bind, the current driver points and the deformer's
// settings to moved driven points. Per evaluation it fits one pose per island, lets the solver
// correct island positions when spacing or collision applies, weakens rotations when asked, and
// moves every bound vertex rigidly with its island (scaled per island, pushed along the island's
// driver normal, blended by the vertex weight).
//
//
// The vertex pass itself lives in VertexPass.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/base/Math.h"
#include "core/base/Parallel.h"
#include "core/deform/DeformSettings.h"
#include "core/deform/VertexPass.h"
#include "core/fit/IslandFit.h"
#include "core/fit/IslandPlacement.h"
#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"

namespace vorlan {

// Computed once per evaluation.
struct DeformFlags {
    bool scaling = false;        // some |scale - 1| > 1e-10
    bool relaxOn = false;        // relaxation > 1e-10
    bool collisionOn = false;    // collisionScale and collisionStrength > 1e-10
    bool solverNeeded = false;   // relaxOn with spacing edges, or collisionOn with collision edges
    bool rotationBlend = false;  // rotationStrength < 0.9999999999
};

DeformFlags deformFlags(const DeformSettings& settings, const BindData& bind);

// The solver's record filled from the deformer's settings; fields the deformer does not carry
// keep the record defaults.
SolveSettings solveSettingsFrom(const DeformSettings& settings);

// How the deformer places islands (IslandPlacement.h): only what `flags` and the normal offset
// (beyond 1e-10) turn on, the scale origin from positive weights summing above 1e-10.
PlacementSettings placementSettings(const DeformSettings& settings, const DeformFlags& flags);

// The per-island lists the solver reads (one value per island; missing values read as their
// defaults 1, 1 and 0.5).
struct IslandWeightLists {
    std::vector<double> spacingWeights;
    std::vector<double> collisionWeights;
    std::vector<double> spacingBias;
};

// Which lists the solver needs refreshed on this evaluation.
struct IslandWeightRequest {
    bool spacingWeights = true;
    bool collisionWeights = false;  // only when collision is on
    bool spacingBias = false;       // only when relaxation is on
};

// Supplies the per-island weight lists. Asked at most once per evaluation, and only when the
// solver runs, so an owner can keep cached lists and refresh only what is requested; lists it
// does not refresh are returned in their last state. The reference must stay valid until the
// next call.
class IslandWeightSource {
public:
    virtual ~IslandWeightSource() = default;
    virtual const IslandWeightLists& islandWeights(const IslandWeightRequest& request) = 0;
};

// A source over lists the caller already has (tools, tests).
class FixedIslandWeights : public IslandWeightSource {
public:
    explicit FixedIslandWeights(IslandWeightLists lists = {}) : lists_(std::move(lists)) {}
    const IslandWeightLists& islandWeights(const IslandWeightRequest& /*request*/) override { return lists_; }

private:
    IslandWeightLists lists_;
};

// Final island poses of one evaluation.
struct IslandTransforms {
    std::vector<IslandPose> poses;  // one per island
    // Where each island with a valid pose sits, one per island when the islands are scaled or
    // lifted along their normals; empty otherwise.
    std::vector<IslandPlacement> placements;
    bool solved = false;  // the solver ran
};

// Fits every island, runs the solver when flags.solverNeeded (asking `weights` for its lists;
// no source means all defaults) and adds its offsets to the translations, then places every
// island (placeIsland with placementSettings): its rotation weakened about its (scaled) rest
// center when flags.rotationBlend. The bind is read, except
// that the solver may fill its contact cache.
IslandTransforms prepareIslandTransforms(BindData& bind, const std::vector<Point>& driverPoints,
                                         const DeformSettings& settings, const DeformFlags& flags,
                                         IslandWeightSource* weights,
                                         Execution execution = Execution::Automatic);

// `world` is the driven geometry's world matrix (affine, as host world matrices are).
VertexPassContext makeVertexPassContext(const BindData& bind, const IslandTransforms& transforms,
                                        const DeformSettings& settings, const DeformFlags& flags,
                                        const Matrix4& world, Execution execution = Execution::Automatic);

}  // namespace vorlan
