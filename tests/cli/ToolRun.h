// Runs the built vorlan tool with arguments, capturing its exit status, stdout and stderr.
#pragma once

#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace vorlan::cli {

using ToolResult = testing::ProgramResult;
using testing::ScratchDir;

inline ToolResult runTool(const std::vector<std::string>& args) {
    return testing::runProgram(VORLAN_BINARY, args);
}

}  // namespace vorlan::cli
