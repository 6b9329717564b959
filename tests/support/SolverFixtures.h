// Tiny solver fixtures: islands given by a rest center and how the fit moved them.
#pragma once

#include <utility>
#include <vector>

#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"
#include "core/solve/SolveSettings.h"

namespace vorlan::testing {

struct IslandSpec {
    Point rest;                  // rest center (the island has no samples)
    Vec3 move;                   // the fitted pose is this translation
    Vec3 normal{0.0, 0.0, 1.0};  // fitted normal
    bool valid = true;
};

struct SolverScene {
    BindData bind;
    std::vector<IslandPose> poses;
};

SolverScene solverScene(const std::vector<IslandSpec>& islands,
                        const std::vector<std::pair<int, int>>& spacingEdges,
                        const std::vector<std::pair<int, int>>& collisionEdges = {});

// Settings with spacing relaxation on and everything else at the record defaults.
SolveSettings spacingSettings(double relaxation, int iterations, double tangentBlend = 0.0);

}  // namespace vorlan::testing
