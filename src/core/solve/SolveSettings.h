// The solver's settings record and its optional diagnostics. The caller fills the settings from
// the deformer's attributes (already clamped by the readers); the defaults below are the
// record's own, used when a reader cannot read an attribute, not the attribute defaults. The
// deformer settings table (core/deform/DeformerSettingsTable.h) holds them beside the attribute
// defaults, with every field's limits and help.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/base/Math.h"

namespace vorlan {

// The collision shape kind; the values are the node's enum field values and never change.
enum class CollisionMode : std::int16_t { Radius = 0, Capsule = 1, ConvexHull = 2 };

struct SolveSettings {
    double scaleX = 1.0, scaleY = 1.0, scaleZ = 1.0;  // per-axis island scale about its pivot
    double rotationStrength = 1.0;
    double normalOffset = 0.0;
    double rotationStability = 1.0;  // read by the fit only; carried so all callers share one record
    double relaxation = 0.0;
    double tangentBlend = 0.0;
    std::int32_t relaxationIterations = 4;
    std::int32_t collisionIterations = 16;
    double collisionScale = 0.0;
    double collisionStrength = 1.0;
    double collisionLift = 0.0;
    double collisionSoftness = 0.05;
    double collisionSlideBias = 0.0;
    double collisionThickness = 0.01;
    double maxSlide = -1.0;  // negative: unlimited
    double maxLift = -1.0;   // negative: unlimited
    double attachmentStrength = 0.0;
    CollisionMode collisionMode = CollisionMode::ConvexHull;
};

// A pair still penetrating after the last collision iteration.
struct UnresolvedContact {
    std::uint64_t islandA = 0;  // islandA < islandB
    std::uint64_t islandB = 0;
    double penetration = 0.0;  // world units
};

// Owned by the caller; the solver resets it before filling it.
struct SolveDiagnostics {
    std::int32_t iterationsUsed = 0;
    bool converged = true;
    std::vector<Vec3> offsets;  // after spacing, before collision, times (1 - attachment)
    std::vector<std::pair<std::uint64_t, std::uint64_t>> contactPairs;  // sorted, unique
    std::vector<UnresolvedContact> unresolvedContacts;                  // in pair order
};

}  // namespace vorlan
