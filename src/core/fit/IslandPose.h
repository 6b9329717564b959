#pragma once

#include "core/base/Math.h"

namespace vorlan {

// The fit's result for one island.
struct IslandPose {
    bool valid = false;  // an island whose fit failed is not moved
    Matrix4 matrix;      // rest to current, row-vector convention
    Vec3 normal;         // current driver normal, unit when valid
};

}  // namespace vorlan
