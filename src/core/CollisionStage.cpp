#include "core/SolverWork.h"

namespace vorlan {

// Collision resolution is not part of this build yet: every call behaves as if the bind had no
// collision pair, so solveIslands applies its plain attachment pull.
bool runCollisionStage(BindData& /*bind*/, const std::vector<IslandPose>& /*poses*/,
                       const SolveSettings& /*settings*/, const std::vector<double>& /*collisionWeights*/,
                       SolverWork& /*work*/, double /*attachmentFactor*/, SolveDiagnostics* /*diagnostics*/,
                       Execution /*execution*/) {
    return false;
}

}  // namespace vorlan
