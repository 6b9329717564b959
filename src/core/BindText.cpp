/*
 * Forwards the bind record's fields one by one to the longer writeBindText overload.
 */
#include "core/BindText.h"

namespace vorlan {

std::string writeBindText(const BindData& bind) {
    return writeBindText(bind.targetTopology, bind.driverTopology, bind.scaleIds, bind.islands, bind.spacingEdges,
                         bind.collisionEdges);
}

}  // namespace vorlan
