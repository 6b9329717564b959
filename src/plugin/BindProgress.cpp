/*
 * Measures elapsed time from construction and opens the computation lazily, on the first update
 * past the quiet time.
 */
#include "plugin/BindProgress.h"

#include <maya/MString.h>

namespace vorlan {

BindProgress::BindProgress() : start_(std::chrono::steady_clock::now()) {}

BindProgress::~BindProgress() {
    end();
}

bool BindProgress::update(std::size_t islandsDone, std::size_t islandCount) {
    if (!begun_) {
        if (std::chrono::steady_clock::now() - start_ < kQuietTime) return true;
        computation_.beginComputation(true, true, true);
        computation_.setProgressRange(0, 100);
        MString status("vorlanBind: binding ");
        status += static_cast<unsigned int>(islandCount);
        status += " islands";
        computation_.setProgressStatus(status);
        begun_ = true;
    }
    // Integer division rounds down: 199 of 200 islands gives 99. An empty bind counts as complete,
    // avoiding division by zero.
    const int percent = islandCount == 0 ? 100 : static_cast<int>(islandsDone * 100 / islandCount);
    // `percent_` starts at -1, so even 0 percent counts as a change.
    if (percent == percent_) return true;
    percent_ = percent;
    computation_.setProgress(percent);
    return !computation_.isInterruptRequested();
}

void BindProgress::end() {
    // Makes an explicit end() followed by the destructor close the computation once.
    if (!begun_) return;
    computation_.endComputation();
    begun_ = false;
}

}  // namespace vorlan
