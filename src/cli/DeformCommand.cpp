#include <malloc.h>

#include <cstdint>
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

// The frames of a run, each named when it is reached: a range may span billions of frames, and
// naming them all up front would exhaust memory before the first file is looked at.
class FrameJobs {
public:
    bool init(const DeformArgs& args, std::string& error) {
        if (!args.frames) {
            single_ = {args.body, args.output, ""};
            return true;
        }
        if (!parseFrameRange(*args.frames, range_, error)) return false;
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
        patterned_ = true;
        body_ = body.pattern;
        output_ = output.pattern;
        return true;
    }

    std::uint64_t size() const {
        return patterned_ ? static_cast<std::uint64_t>(std::int64_t{range_.last} - range_.first) + 1 : 1;
    }

    FrameJob at(std::uint64_t i) const {
        if (!patterned_) return single_;
        const auto frame = static_cast<std::int32_t>(range_.first + static_cast<std::int64_t>(i));
        const std::string bodyFile = formatFrame(body_, frame);
        return {bodyFile, formatFrame(output_, frame),
                "frame " + std::to_string(frame) + " (" + bodyFile + "): "};
    }

private:
    bool patterned_ = false;
    FrameJob single_;
    FrameRange range_;
    FramePattern body_, output_;
};

}  // namespace

int runDeformCommand(const DeformArgs& args, const Console& console) {
    DeformerSettings settings;
    std::string error;
    if (!readDeformerSettings(args.settings, settings, error)) return console.fail(error);
    FrameJobs jobs;
    if (!jobs.init(args, error)) return console.fail(error);

    Evaluation eval;
    if (!loadEvaluation(args.bind, args.scales, eval, error)) return console.fail(error);
    // Every body file is looked for before any work, and the first one missing ends the run: a
    // pattern or range naming thousands of files that are not there fails at once rather than
    // after the frames before the gap were deformed.
    for (std::uint64_t i = 0; i < jobs.size(); ++i)
        if (!io::checkReadable(jobs.at(i).body, error)) return console.fail(error);

    io::OutputSet outputs;
    DeformedFrame frame;
    std::vector<double> effectiveWeights;
    for (std::uint64_t i = 0; i < jobs.size(); ++i) {
        const FrameJob job = jobs.at(i);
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

        // The deformed scales are streamed to their file from the rest mesh and the frame's points:
        // at creature scale a copy of the mesh and its whole text would be the run's peak memory.
        io::ContentWriter write;
        if (settings.envelope <= 0.0 || eval.state.bind.islands.empty()) {
            // The deformer leaves the points alone for a zero envelope or a bind without islands.
            write = [&eval](const io::ContentSink& sink) { return io::writeObj(eval.scales, sink); };
        } else {
            if (!deformFrame(eval.state, objPoints(body), eval.scales.positions, settings, eval.vertexWeights,
                             frame, error))
                return console.fail(job.label + error);
            body = io::ObjMesh{};  // read; the write below need not hold it
            write = [&](const io::ContentSink& sink) {
                return writeDeformedObj(eval.scales, eval.state.bind.scaleIds, frame, effectiveWeights, sink);
            };
        }
        if (!outputs.stage(job.output, write, error)) return console.fail(error);
#ifdef __GLIBC__
        // A frame frees what it made on every thread's heap; handing the free pages back keeps
        // the next frame's peak from sitting on top of the last one's scattered leftovers.
        malloc_trim(0);
#endif
    }
    if (console.progress && jobs.size() > 1) console.err << '\n';
    if (!outputs.commit(error)) return console.fail(error);
    return 0;
}

}  // namespace vorlan::cli
