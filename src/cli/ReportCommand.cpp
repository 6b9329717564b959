/*
 * Runs the contact report for one posed body and prints it as JSON. Each step needs the one before
 * it: settings are read before any file is opened, topology is checked before the maps are loaded,
 * and output is written only once the whole report has succeeded.
 */
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Evaluation.h"

namespace vorlan::cli {

int runReportCommand(const ReportArgs& args, const Console& console) {
    DeformerSettings settings;
    std::string error;
    if (!readDeformerSettings(args.settings, settings, error)) return console.fail(error);

    Evaluation eval;
    io::ObjMesh body;
    if (!loadEvaluation(args.bind, args.scales, eval, error) || !loadObjFile(args.body, body, error))
        return console.fail(error);
    // The report's one message for an unusable bind or a topology that does not match.
    if (eval.state.bind.islands.empty() || !checkTopology(eval, body, error))
        return console.fail(
            "vorlan contact report: a valid bind and matching driver/target topology are required.");
    // False leaves the paint weights unread; the report takes only the state.
    if (!loadMaps(args.maps, false, eval, error)) return console.fail(error);

    std::string json;
    if (!contactReport(eval.state, objPoints(body), settings, json, error)) return console.fail(error);
    console.out << json << '\n';
    return 0;
}

}  // namespace vorlan::cli
