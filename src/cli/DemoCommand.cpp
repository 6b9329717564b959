#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

#include "cli/Commands.h"
#include "cli/CoreCalls.h"
#include "cli/Creature.h"
#include "cli/DeformedObj.h"
#include "cli/FramePattern.h"
#include "core/record/BindText.h"
#include "io/FileIo.h"
#include "raster/Raster.h"

namespace vorlan::cli {

namespace {

constexpr std::int32_t kDemoIslands = 600;
constexpr std::int32_t kDemoFrames = 24;
constexpr std::int32_t kMaxDemoIslands = 200000;
constexpr std::int32_t kMaxDemoFrames = 10000;
constexpr int kPreviewWidth = 960;
constexpr int kPreviewHeight = 600;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool readCount(const std::optional<std::string>& text, std::int32_t fallback, std::int32_t lo,
               std::int32_t hi, const char* flag, std::int32_t& out, std::string& error) {
    out = fallback;
    if (!text) return true;
    std::int64_t v = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, v);
    if (text->empty() || ec != std::errc() || ptr != end || v < lo || v > hi) {
        error = std::string(flag) + " requires an integer from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ".";
        return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
}

// The settings the demo deforms with: the deformer's defaults with spacing and collision on.
DeformerSettings demoSettings() {
    DeformerSettings s;
    s.relaxation = 0.5;
    s.collisionStrength = 1.0;
    return s;
}

// Plates in a spread of warm colours, so neighbours can be told apart in the preview.
std::vector<raster::Rgb> plateColors(const io::ObjMesh& plates) {
    std::vector<raster::Rgb> colors(plates.faceCount());
    for (std::size_t f = 0; f < colors.size(); ++f) {
        const std::size_t plate = f / 6;
        const auto v = static_cast<std::uint8_t>(40 * ((plate * 7) % 5));
        colors[f] =
            raster::Rgb{static_cast<std::uint8_t>(215 + v / 8), static_cast<std::uint8_t>(120 + v), 40};
    }
    return colors;
}

bool renderPreview(const raster::Camera& camera, const io::ObjMesh& body,
                   const std::vector<Point>& bodyPoints, const io::ObjMesh& plates,
                   const std::vector<raster::Rgb>& colors, std::string& png, std::string& error) {
    raster::Raster raster(kPreviewWidth, kPreviewHeight, raster::Rgb{24, 28, 36});
    raster.drawMesh(camera, bodyPoints, body.faceSizes, body.faceVertexIds(), raster::Rgb{120, 150, 170});
    raster.drawMesh(camera, plates.positions, plates.faceSizes, plates.faceVertexIds(),
                    raster::Rgb{230, 150, 40}, colors);
    return raster.encodePng(png, error);
}

}  // namespace

int runDemoCommand(const DemoArgs& args, const Console& console) {
    std::string error;
    CreatureOptions options;
    std::int32_t frameCount = 0;
    if (!readCount(args.islands, kDemoIslands, 1, kMaxDemoIslands, "--islands", options.plates, error) ||
        !readCount(args.frames, kDemoFrames, 1, kMaxDemoFrames, "--frames", frameCount, error))
        return console.fail(error);
    if (!io::makeDirectories(args.outDir, error)) return console.fail(error);
    const std::string dir = args.outDir + "/";

    const Clock::time_point total = Clock::now();
    const Creature creature = makeCreature(options);

    const Clock::time_point bindStart = Clock::now();
    const BindRun bind = runBind(creature.plates, creature.body, BindSettings{});
    if (!bind.ok) return console.fail(bind.error);
    const double bindMs = millisecondsSince(bindStart);

    DeformState state;
    if (!parseBindText(bind.text, state.bind, error)) return console.fail(error);
    state.islandWeights.spacingWeights.assign(state.bind.islands.size(), 1.0);
    state.islandWeights.collisionWeights.assign(state.bind.islands.size(), 1.0);
    state.islandWeights.spacingBias.assign(state.bind.islands.size(), 0.5);
    const DeformerSettings settings = demoSettings();
    const std::vector<Point> restPoints = creature.plates.positions;
    const std::vector<double> weights(restPoints.size(), 1.0);

    io::OutputSet outputs;
    if (!outputs.stage(dir + "creature.bind.txt", bind.text, error) ||
        !outputs.stage(dir + "scales_rest.obj", io::writeObj(creature.plates), error) ||
        !outputs.stage(dir + "body_rest.obj", io::writeObj(creature.body), error))
        return console.fail(error);

    FramePattern scalesPattern{dir + "scales.", ".obj", true, 4};
    FramePattern bodyPattern{dir + "body.", ".obj", true, 4};
    std::vector<double> frameMs;
    std::vector<Point> firstBody, lastBody;
    io::ObjMesh firstPlates, lastPlates;
    DeformedFrame frame;
    for (std::int32_t f = 0; f < frameCount; ++f) {
        const double phase = frameCount > 1 ? static_cast<double>(f) / (frameCount - 1) : 0.0;
        const std::vector<Point> bodyPoints = poseBody(creature, phase);
        const Clock::time_point start = Clock::now();
        if (!deformFrame(state, bodyPoints, restPoints, settings, weights, frame, error))
            return console.fail(error);
        frameMs.push_back(millisecondsSince(start));
        io::ObjMesh plates = deformedObj(creature.plates, state.bind.scaleIds, frame, weights);
        io::ObjMesh body = creature.body;
        body.positions = bodyPoints;
        if (!outputs.stage(formatFrame(scalesPattern, f + 1), io::writeObj(plates), error) ||
            !outputs.stage(formatFrame(bodyPattern, f + 1), io::writeObj(body), error))
            return console.fail(error);
        if (f == 0) {
            firstBody = bodyPoints;
            firstPlates = plates;
        }
        if (f + 1 == frameCount) {
            lastBody = bodyPoints;
            lastPlates = std::move(plates);
        }
        if (console.progress)
            console.err << "\rvorlan demo: frame " << (f + 1) << "/" << frameCount << std::flush;
    }
    if (console.progress) console.err << '\n';

    // One camera for both previews, fitted to both poses, looking at the side of the curl.
    std::vector<Point> all = firstBody;
    all.insert(all.end(), lastBody.begin(), lastBody.end());
    const raster::Camera camera =
        raster::fitCamera(all, Vec3(0.3, 1.0, -0.35), Vec3(0.0, 0.0, 1.0), kPreviewWidth, kPreviewHeight);
    const std::vector<raster::Rgb> colors = plateColors(creature.plates);
    std::string png;
    if (!renderPreview(camera, creature.body, firstBody, firstPlates, colors, png, error) ||
        !outputs.stage(dir + "preview_first.png", png, error) ||
        !renderPreview(camera, creature.body, lastBody, lastPlates, colors, png, error) ||
        !outputs.stage(dir + "preview_last.png", png, error))
        return console.fail(error);
    if (!outputs.commit(error)) return console.fail(error);

    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    double deformTotal = 0.0;
    for (double ms : frameMs) deformTotal += ms;
    char line[512];
    std::snprintf(line, sizeof line,
                  "vorlan demo: %zu plates (%zu vertices) on a tail of %zu polygons, %d frames\n"
                  "  bind    %.1f ms\n"
                  "  deform  %.2f ms per frame (median), %.1f ms in all\n"
                  "  total   %.1f ms, including OBJ and PNG output\n",
                  state.bind.islands.size(), creature.plates.vertexCount(), creature.body.faceCount(),
                  frameCount, bindMs, sorted[sorted.size() / 2], deformTotal, millisecondsSince(total));
    console.out << line << "  wrote   " << dir
                << "{creature.bind.txt, scales_rest.obj, body_rest.obj, scales.0001.obj.."
                << formatFrame(FramePattern{"scales.", ".obj", true, 4}, frameCount)
                << ", body.*.obj, preview_first.png, preview_last.png}\n";
    return 0;
}

}  // namespace vorlan::cli
