#include <vector>

#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/DeformedObj.h"
#include "cli/Evaluation.h"
#include "cli/FramePattern.h"
#include "io/FileIo.h"

namespace vorlan::cli {

namespace {

struct FrameJob {
    std::string body;
    std::string output;
    std::string label;  // "" for a single run, else "frame N (file): " for messages
};

bool frameJobs(const DeformArgs& args, std::vector<FrameJob>& jobs, std::string& error) {
    if (!args.frames) {
        jobs.push_back({args.body, args.output, ""});
        return true;
    }
    FrameRange range;
    if (!parseFrameRange(*args.frames, range, error)) return false;
    const FramePatternResult body = parseFramePattern(args.body);
    if (!body.ok) {
        error = "BODY " + body.error + ".";
        return false;
    }
    const FramePatternResult output = parseFramePattern(args.output);
    if (!output.ok) {
        error = "--output " + output.error + ".";
        return false;
    }
    for (std::int64_t f = range.first; f <= range.last; ++f) {
        const auto frame = static_cast<std::int32_t>(f);
        const std::string bodyFile = formatFrame(body.pattern, frame);
        jobs.push_back({bodyFile, formatFrame(output.pattern, frame),
                        "frame " + std::to_string(frame) + " (" + bodyFile + "): "});
    }
    return true;
}

}  // namespace

int runDeformCommand(const DeformArgs& args, const Console& console) {
    DeformerSettings settings;
    std::string error;
    if (!readDeformerSettings(args.settings, settings, error)) return console.fail(error);
    std::vector<FrameJob> jobs;
    if (!frameJobs(args, jobs, error)) return console.fail(error);

    Evaluation eval;
    if (!loadEvaluation(args.bind, args.scales, eval, error)) return console.fail(error);

    io::OutputSet outputs;
    DeformedFrame frame;
    std::vector<double> effectiveWeights;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const FrameJob& job = jobs[i];
        io::ObjMesh body;
        if (!loadObjFile(job.body, body, error)) return console.fail(error);
        if (!checkTopology(eval, body, error)) return console.fail(job.label + error);
        if (i == 0) {
            // Maps are checked against the driven mesh once its topology is known to be the bind's.
            if (!loadMaps(args.maps, true, eval, error)) return console.fail(error);
            effectiveWeights = eval.vertexWeights;
            for (double& w : effectiveWeights) w *= settings.envelope;
        }
        if (console.progress && jobs.size() > 1)
            console.err << "\rvorlan deform: frame " << (i + 1) << "/" << jobs.size() << std::flush;

        io::ObjMesh result;
        if (settings.envelope <= 0.0 || eval.state.bind.islands.empty()) {
            // The deformer leaves the points alone for a zero envelope or a bind without islands.
            result = eval.scales;
        } else {
            if (!deformFrame(eval.state, objPoints(body), eval.restPoints, settings, eval.vertexWeights,
                             frame, error))
                return console.fail(job.label + error);
            result = deformedObj(eval.scales, eval.state.bind.scaleIds, frame, effectiveWeights);
        }
        if (!outputs.stage(job.output, io::writeObj(result), error)) return console.fail(error);
    }
    if (console.progress && jobs.size() > 1) console.err << '\n';
    if (!outputs.commit(error)) return console.fail(error);
    return 0;
}

}  // namespace vorlan::cli
