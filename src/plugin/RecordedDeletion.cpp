/*
 * Replays one host command on a kept MDGModifier: the modifier is created and given its text once,
 * after which only doIt and undoIt are called.
 */
#include "plugin/RecordedDeletion.h"

#include "plugin/StatusCheck.h"

namespace vorlan {

MStatus RecordedDeletion::remove(const MString& command) {
    if (!modifier_) {
        modifier_ = std::make_unique<MDGModifier>();
        VORLAN_CHECK(modifier_->commandToExecute(command));
    }
    VORLAN_CHECK(modifier_->doIt());
    return MStatus::kSuccess;
}

MStatus RecordedDeletion::restore() {
    if (!modifier_) return MStatus::kFailure;
    VORLAN_CHECK(modifier_->undoIt());
    return MStatus::kSuccess;
}

}  // namespace vorlan
