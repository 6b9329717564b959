// The undo of a command that creates nodes: one deletion, recorded as a host command text on an
// owned modifier the first time it runs, and replayed from then on. Running it deletes the
// nodes; undoing it brings the very same nodes back, with their values and connections, so redo
// needs nothing the command made them from.
#pragma once

#include <memory>

#include <maya/MDGModifier.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace vorlan {

class RecordedDeletion {
public:
    // Whether the deletion has been recorded (its command text is then fixed).
    bool recorded() const { return modifier_ != nullptr; }

    // Deletes: the first call records `command` (a "delete ..." text naming the nodes) and runs
    // it; later calls run the recorded deletion again and ignore `command`. Host failures are
    // reported through the API-error report and returned.
    MStatus remove(const MString& command);

    // Undoes the last deletion; fails when nothing was recorded.
    MStatus restore();

private:
    std::unique_ptr<MDGModifier> modifier_;
};

}  // namespace vorlan
