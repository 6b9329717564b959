// MComputation: a record per computation that tests read back, and the test's Esc press.
//
// How this host behaves (the SDK leaves it open): the progress values are kept as given, not
// clamped to the range; only an interruptable computation hears the Esc press; a computation that
// goes out of scope while running ends there.
#include <maya/MComputation.h>

#include "session/Host.h"

using vorlanhost::ComputationRecord;
using vorlanhost::Host;

namespace {
ComputationRecord* recordOf(int index) {
    auto& all = Host::get().computations;
    return index >= 0 && static_cast<size_t>(index) < all.size() ? &all[static_cast<size_t>(index)] : nullptr;
}
}  // namespace

MComputation::MComputation() = default;
MComputation::~MComputation() {
    endComputation();
}

void MComputation::beginComputation(bool showProgressBar, bool isInterruptable, bool useWaitCursor) {
    auto& all = Host::get().computations;
    ComputationRecord r;
    r.progressBar = showProgressBar;
    r.interruptable = isInterruptable;
    r.waitCursor = useWaitCursor;
    r.progressMin = min_;
    r.progressMax = max_;
    all.push_back(r);
    record_ = static_cast<int>(all.size() - 1);
}

bool MComputation::isInterruptRequested() {
    ComputationRecord* r = recordOf(record_);
    if (!r || !r->interruptable) return false;
    ++r->interruptChecks;
    const int after = Host::get().interruptAfterChecks;
    if (after >= 0 && r->interruptChecks >= after) r->interrupted = true;
    return r->interrupted;
}

void MComputation::endComputation() {
    if (ComputationRecord* r = recordOf(record_)) r->ended = true;
    record_ = -1;
}

bool MComputation::setProgressRange(const int minValue, const int maxValue) {
    if (minValue > maxValue) return false;
    min_ = minValue;
    max_ = maxValue;
    if (ComputationRecord* r = recordOf(record_)) {
        r->progressMin = minValue;
        r->progressMax = maxValue;
    }
    return true;
}

bool MComputation::setProgress(const int value) {
    value_ = value;
    if (ComputationRecord* r = recordOf(record_)) r->progress.push_back(value);
    return true;
}

bool MComputation::setProgressStatus(const MString& status) {
    ComputationRecord* r = recordOf(record_);
    if (r) r->statuses.push_back(status.str());
    return r != nullptr;
}

int MComputation::progress() const {
    return value_;
}
int MComputation::progressMin() const {
    return min_;
}
int MComputation::progressMax() const {
    return max_;
}
