// The vorlan tool's commands. Each takes its already-split arguments and returns the process
// exit status: 0 on success, 1 for an error (a message on the error stream, no output file).
// Usage errors (exit status 2) are caught earlier, by the argument parser in Cli.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "cli/Settings.h"

namespace vorlan::cli {

struct Console {
    std::ostream& out;
    std::ostream& err;
    bool progress = false;  // the error stream is a terminal: show progress there

    // Prints `message` as one line ("vorlan: " in front unless it already names its subject,
    // as the bind builder's "vorlanBind: ..." messages do) and returns exit status 1.
    int fail(const std::string& message) const;
};

struct BindArgs {
    std::string scales, body, output;
    BindSettingsText settings;
};
int runBindCommand(const BindArgs& args, const Console& console);

// The per-vertex map files shared by deform and report.
struct MapArgs {
    std::optional<std::string> weights, spacingWeights, collisionWeights, spacingBias;
};

struct DeformArgs {
    std::string bind, scales, body, output;
    std::optional<std::string> frames;
    DeformerSettingsText settings;
    MapArgs maps;
};
int runDeformCommand(const DeformArgs& args, const Console& console);

struct ReportArgs {
    std::string bind, scales, body;
    DeformerSettingsText settings;
    MapArgs maps;
};
int runReportCommand(const ReportArgs& args, const Console& console);

int runInspectCommand(const std::string& bindFile, const Console& console);

struct DemoArgs {
    std::string outDir = "out/demo";
    std::optional<std::string> islands;  // default kDemoIslands
    std::optional<std::string> frames;   // default kDemoFrames
};
int runDemoCommand(const DemoArgs& args, const Console& console);

}  // namespace vorlan::cli
