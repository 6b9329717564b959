// What a long bind shows the user. Most binds end within a second and show nothing; once one has
// run for a second, it takes the host's busy state (MComputation): a progress bar over the
// islands in the help line, the wait cursor, and Esc to interrupt, polled between islands.
#pragma once

#include <chrono>
#include <cstddef>

#include <maya/MComputation.h>

namespace vorlan {

class BindProgress {
public:
    BindProgress();
    ~BindProgress();  // ends the computation if one began
    BindProgress(const BindProgress&) = delete;
    BindProgress& operator=(const BindProgress&) = delete;

    // The builder's progress callback: `islandsDone` of `islandCount`. False once the user has
    // asked to interrupt. The progress bar moves in whole percent, and Esc is polled whenever it
    // moves, so a bind of many islands asks the host at most about a hundred times.
    bool update(std::size_t islandsDone, std::size_t islandCount);

    // Ends the computation (the progress bar goes away) if one began.
    void end();

private:
    // How long a bind runs before it shows its progress.
    static constexpr std::chrono::milliseconds kQuietTime{1000};

    std::chrono::steady_clock::time_point start_;
    MComputation computation_;
    bool begun_ = false;
    int percent_ = -1;
};

}  // namespace vorlan
