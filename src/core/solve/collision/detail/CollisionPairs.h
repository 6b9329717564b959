// Internal to the collision stage: the pairs a solve tests. Every collision edge of the bind between
// two distinct valid islands whose smaller collision weight is above 1e-9 gives the pair (a, b),
// a < b, once; the list is sorted. The cache keeps the latest list with what it was made of, and
// the same edges, pose validities and weights (bit for bit) give that same list back, so a solve
// does not filter and sort the edges again.
#pragma once

#include <memory>
#include <vector>

#include "core/fit/IslandPose.h"
#include "core/record/BindData.h"
#include "core/solve/collision/ContactCache.h"

namespace vorlan {

std::shared_ptr<const CollisionPairList> collisionPairList(const BindData& bind,
                                                           const std::vector<IslandPose>& poses,
                                                           const std::vector<double>& collisionWeights);

}  // namespace vorlan
