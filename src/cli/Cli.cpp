/*
 * Declares the tool's subcommands with CLI11, binding each flag and positional argument to a local
 * variable or record, then runs the one command the user named. Parsing only stores text; numbers,
 * modes and ranges are checked later, when that text is read. Control runs from declaration
 * through parsing and the thread limit to dispatch, and the first failure ends it with an exit
 * status. Usage errors are answered here, while a bad thread count goes through Console::fail.
 */
#include "cli/Cli.h"

#include <tbb/global_control.h>
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "VorlanVersion.h"
#include "cli/Commands.h"

namespace vorlan::cli {

namespace {

// Differs from the 1 of Console::fail, so a script can tell a mistyped command line from a failed
// run.
constexpr int kUsageError = 2;

// Every flag is taken as text and read by the command with the node's defaults and clamps, so
// the help shows each default as the node has it.
void option(CLI::App* app, const std::string& name, FlagText& target, const std::string& help,
            const std::string& defaultText) {
    // default_str changes only what the help shows and leaves target untouched when the flag is
    // absent. The text must therefore be kept equal to the default applied when the flag is read.
    app->add_option(name, target, help)->default_str(defaultText);
}

void bindOptions(CLI::App* app, BindSettingsText& t) {
    option(app, "--sample-count", t.sampleCount, "most driver samples per island (> 0)", "16");
    option(app, "--spacing-neighbor-count", t.spacingNeighborCount,
           "most spacing and collision neighbours per island (> 0)", "6");
    option(app, "--spacing-neighbor-radius", t.spacingNeighborRadius,
           "largest island center distance of a neighbour edge; 0 means no limit", "0");
    option(app, "--driver-region-mode", t.driverRegionMode, "where samples may land: global|localPatch",
           "global");
    option(app, "--driver-region-rings", t.driverRegionRings,
           "polygon rings of the local driver patch (>= 0)", "12");
    option(app, "--spacing-region-mode", t.spacingRegionMode, "spacing neighbour region: global|driverPatch",
           "global");
    option(app, "--spacing-region-rings", t.spacingRegionRings, "polygon rings of the spacing region (>= 0)",
           "8");
    option(app, "--collision-region-mode", t.collisionRegionMode,
           "collision neighbour region: global|driverPatch", "global");
    option(app, "--collision-region-rings", t.collisionRegionRings,
           "polygon rings of the collision region (>= 0)", "8");
}

// The deformer settings' flags, made from the settings table (names, help and defaults).
void deformerOptions(CLI::App* app, DeformerSettingsText& t, bool withEnvelope) {
    // Report passes false, so --envelope is a usage error there and its envelope text stays as
    // constructed.
    if (withEnvelope) option(app, "--envelope", t.envelope, "deformer envelope [0, 1]", "1");
    // The table index is also the slot in t.settings, so whoever reads the texts back must pair
    // slot i with row i.
    for (std::size_t i = 0; i < kDeformerSettingCount; ++i) {
        const DeformerSetting& row = kDeformerSettings[i];
        option(app, flagName(row), t.settings[i], flagHelp(row), flagDefault(row));
    }
}

void mapOptions(CLI::App* app, MapArgs& m, bool withWeights) {
    const char* one = " (text file, one number per driven vertex)";
    if (withWeights) app->add_option("--weights", m.weights, std::string("deformer paint weights") + one);
    app->add_option("--spacing-weights", m.spacingWeights, std::string("spacing weights, default 1") + one);
    app->add_option("--collision-weights", m.collisionWeights,
                    std::string("collision weights, default 1") + one);
    app->add_option("--spacing-bias", m.spacingBias, std::string("spacing bias, default 0.5") + one);
}

}  // namespace

int runVorlan(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    CLI::App app{"vorlan: rigid islands that follow a deforming body, on OBJ files."};
    app.name("vorlan");
    app.set_version_flag("--version", "vorlan " VORLAN_VERSION);
    // None or two subcommands make parse throw; the dispatch at the end relies on this to take
    // whatever is left as demo.
    app.require_subcommand(1, 1);

    // One variable serves the --threads of every subcommand, since a run has just one. CLI11 keeps
    // references to it and to the argument records below, so they must all outlive app.parse.
    FlagText threads;
    auto threadsOption = [&threads](CLI::App* sub) {
        sub->add_option("--threads", threads, "most worker threads (default: all cores)");
    };

    BindArgs bind;
    CLI::App* bindApp = app.add_subcommand("bind", "bind a scales mesh to a body mesh; writes the bind text");
    bindApp->add_option("SCALES", bind.scales, "scales mesh at rest (OBJ)")->required();
    bindApp->add_option("BODY", bind.body, "body mesh at rest (OBJ)")->required();
    bindApp->add_option("-o,--output", bind.output, "bind text to write")->required();
    bindOptions(bindApp, bind.settings);
    threadsOption(bindApp);

    DeformArgs deform;
    CLI::App* deformApp =
        app.add_subcommand("deform", "move the scales with a posed body; writes the deformed scales OBJ");
    deformApp->add_option("BIND", deform.bind, "bind text")->required();
    deformApp->add_option("SCALES", deform.scales, "scales mesh at rest (OBJ)")->required();
    deformApp->add_option("BODY", deform.body, "posed body (OBJ), or a frame pattern such as body.%04d.obj")
        ->required();
    deformApp->add_option("-o,--output", deform.output, "deformed scales to write, or a frame pattern")
        ->required();
    deformApp->add_option("--frames", deform.frames, "frame range A:B for BODY and OUTPUT patterns");
    deformerOptions(deformApp, deform.settings, true);
    mapOptions(deformApp, deform.maps, true);
    threadsOption(deformApp);

    ReportArgs report;
    CLI::App* reportApp = app.add_subcommand("report", "print the contact report JSON for a posed body");
    reportApp->add_option("BIND", report.bind, "bind text")->required();
    reportApp->add_option("SCALES", report.scales, "scales mesh at rest (OBJ)")->required();
    reportApp->add_option("BODY", report.body, "posed body (OBJ)")->required();
    deformerOptions(reportApp, report.settings, false);
    mapOptions(reportApp, report.maps, false);
    threadsOption(reportApp);

    std::string inspectFile;
    CLI::App* inspectApp = app.add_subcommand("inspect", "print the version and counts of a bind text");
    inspectApp->add_option("BIND", inspectFile, "bind text")->required();
    threadsOption(inspectApp);

    DemoArgs demo;
    CLI::App* demoApp = app.add_subcommand(
        "demo", "bind and deform a synthetic creature; writes OBJ frames and PNG previews");
    // The directory's default is read from the record itself, so it must be set before this call.
    // The two counts below are empty optionals, so their 600 and 24 are help text only and must
    // follow the defaults the demo command applies.
    demoApp->add_option("--out", demo.outDir, "output directory")->capture_default_str();
    demoApp->add_option("--islands", demo.islands, "number of plates")->default_str("600");
    demoApp->add_option("--frames", demo.frames, "number of frames")->default_str("24");
    threadsOption(demoApp);

    // CLI11 reports help and version requests as exceptions derived from ParseError. They are
    // caught first because the last handler would otherwise turn --help into a usage error with
    // status 2; app.exit prints their text and returns 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        err << "vorlan: " << e.what() << "\nRun with --help for more information.\n";
        return kUsageError;
    }

    const Console console{out, err, errIsTerminal};
    int threadCount = 0;
    std::string error;
    if (!readThreadCount(threads, threadCount, error)) return console.fail(error);
    // The limit holds only while this object lives, so it is declared outside the if and stays in
    // force until the command returns. A count of 0 creates no limit and leaves the library's own
    // default.
    std::unique_ptr<tbb::global_control> limit;
    if (threadCount > 0)
        limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                      static_cast<std::size_t>(threadCount));

    if (bindApp->parsed()) return runBindCommand(bind, console);
    if (deformApp->parsed()) return runDeformCommand(deform, console);
    if (reportApp->parsed()) return runReportCommand(report, console);
    if (inspectApp->parsed()) return runInspectCommand(inspectFile, console);
    return runDemoCommand(demo, console);
}

}  // namespace vorlan::cli
