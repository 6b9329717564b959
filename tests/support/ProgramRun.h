// Runs a built program with arguments, capturing its exit status, stdout and stderr.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

extern char** environ;

namespace vorlan::testing {

struct ProgramResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out, err;
};

// The captured streams go to files in a directory of their own, so they never show up in the
// directory a test inspects for outputs.
inline ProgramResult runProgram(const std::string& binary, const std::vector<std::string>& args) {
    ScratchDir capture;
    const std::string outFile = capture.file("stdout"), errFile = capture.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ProgramResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int wstatus = 0;
        if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = capture.read("stdout");
    result.err = capture.read("stderr");
    return result;
}

}  // namespace vorlan::testing
