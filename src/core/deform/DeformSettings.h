// The deformer's settings as the pipeline reads them: the node's attribute values after the
// readers' clamps. Defaults, limits and help text of every field come from the settings table
// (DeformerSettingsTable.h), which a test holds these initialisers to.
#pragma once

#include <cstdint>

#include "core/solve/SolveSettings.h"

namespace vorlan {

// Defaults are the attribute defaults (not the solver record's own).
struct DeformSettings {
    double normalOffset = 0.0;
    double rotationStrength = 1.0;
    double rotationStability = 1.0;
    double scaleX = 1.0, scaleY = 1.0, scaleZ = 1.0;
    double relaxation = 0.0;
    std::int32_t relaxationIterations = 4;
    double tangentBlend = 0.0;
    double collisionScale = 1.0;
    double collisionStrength = 0.0;
    std::int32_t collisionIterations = 16;
    double collisionLift = 0.0;
    double collisionSlideBias = 0.0;
    double collisionSoftness = 0.05;
    CollisionMode collisionMode = CollisionMode::Capsule;
    double collisionThickness = 0.01;
    double maxSlide = -1.0;
    double maxLift = -1.0;
    double attachmentStrength = 0.0;
};

}  // namespace vorlan
