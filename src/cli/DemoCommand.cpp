/*
 * Builds the synthetic creature, binds its plates to the body and deforms them over a run of
 * frames, writing OBJ files, three PNG previews and a printed summary. The bind text is parsed
 * back into the state that drives each deform, so the frames come from the same text that is
 * written out. Every output is staged as it is made and committed together once the previews are
 * drawn. The last frame is then solved twice more, with collision off and on, to measure the
 * contacts that colour the plates and fill the summary. Helpers report failure through an error
 * string, which the command passes to the console.
 */
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cli/Commands.h"
#include "cli/CoreCalls.h"
#include "cli/Creature.h"
#include "cli/DeformedObj.h"
#include "cli/FramePattern.h"
#include "core/fit/IslandFit.h"
#include "core/record/BindText.h"
#include "core/solve/Solver.h"
#include "io/FileIo.h"
#include "raster/Raster.h"

namespace vorlan::cli {

namespace {

// These fallbacks go through readCount into the options, so the default plate count in
// CreatureOptions has no effect on this command.
constexpr std::int32_t kDemoIslands = 600;
constexpr std::int32_t kDemoFrames = 24;
constexpr std::int32_t kMaxDemoIslands = 200000;
constexpr std::int32_t kMaxDemoFrames = 10000;
// Keep the width even: the contact preview fits its camera to kPreviewWidth / 2 in integer
// division, while the divider is placed at exactly half the width.
constexpr int kPreviewWidth = 960;
constexpr int kPreviewHeight = 600;
// A pair is drawn as interpenetrating when its excess over the rest overlap reaches this part of
// the smaller plate's radius: smaller excess does not show at the previews' scale.
constexpr double kVisibleExcess = 0.005;
// The side-by-side preview shows the plates whose rest centers lie this far (surface units) from
// the squeezed patch's center.
constexpr double kContactViewRadius = 1.2;
const raster::Rgb kBodyColor{120, 140, 160};
const raster::Rgb kContactColor{225, 30, 30};

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// An absent flag gives the fallback without a range check. On failure `out` also holds the
// fallback, so callers must test the return value.
bool readCount(const std::optional<std::string>& text, std::int32_t fallback, std::int32_t lo,
               std::int32_t hi, const char* flag, std::int32_t& out, std::string& error) {
    out = fallback;
    if (!text) return true;
    // Parsing into 64 bits lets a value such as 3000000000 arrive intact and fail the range check;
    // what overflows even that is reported through `ec`.
    std::int64_t v = 0;
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, v);
    // from_chars stops at the first character it cannot use, so the test of `ptr` against `end` is
    // what rejects input such as "12x".
    if (text->empty() || ec != std::errc() || ptr != end || v < lo || v > hi) {
        error = std::string(flag) + " requires an integer from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ".";
        return false;
    }
    // The narrowing cannot lose anything, because v now lies between two 32-bit limits.
    out = static_cast<std::int32_t>(v);
    return true;
}

// The settings the demo deforms with: the deformer's defaults with spacing and collision on.
// The plates are boxes, so their convex hulls are their exact shapes: the collision acts on what
// is drawn.
DeformerSettings demoSettings() {
    DeformerSettings s;
    s.relaxation = 0.5;
    s.collisionStrength = 1.0;
    s.collisionMode = CollisionMode::ConvexHull;
    return s;
}

// The plates' contacts in one state of the contact frame: the collision pairs in excess of their
// rest overlap (as the contact report measures them) and the plates drawn as interpenetrating.
struct ContactState {
    std::vector<UnresolvedContact> pairs;
    std::vector<char> visible;  // per island: in a pair whose excess shows at the previews' scale
    double worst = 0.0;
    double total = 0.0;
};

// Takes the offsets of a finished solve and measures what overlap they leave. The caller passes
// the same settings for both states, so that the figures differ only through the offsets.
ContactState measureState(BindData& bind, const std::vector<IslandPose>& poses, const SolveSettings& settings,
                          const std::vector<double>& collisionWeights, const std::vector<Vec3>& offsets) {
    ContactState state;
    state.pairs = measureContacts(bind, poses, settings, collisionWeights, offsets);
    // Sized by island and not by pair, since plateColors looks the marks up by island index.
    state.visible.assign(bind.islands.size(), 0);
    for (const UnresolvedContact& c : state.pairs) {
        // Every reported pair counts towards the worst and total figures, including those too
        // slight to be drawn in red.
        state.worst = std::max(state.worst, c.penetration);
        state.total += c.penetration;
        // The threshold scales with the smaller plate: at a radius of 0.2, an excess under 0.005 *
        // 0.2 = 0.001 leaves both plates unmarked by this pair.
        const double radius = std::min(bind.islands[c.islandA].radius, bind.islands[c.islandB].radius);
        if (c.penetration < kVisibleExcess * radius) continue;
        state.visible[c.islandA] = state.visible[c.islandB] = 1;
    }
    return state;
}

// Plates in a spread of cool colours, so neighbours can be told apart in the preview, and in red
// where `visible` marks their island.
std::vector<raster::Rgb> plateColors(const io::ObjMesh& plates, const std::vector<std::int32_t>& scaleIds,
                                     const std::vector<char>& visible) {
    // Holds one colour per face, in face order, as the rasteriser takes them. An empty `visible`
    // list marks nothing, which gives the plain colours.
    std::vector<raster::Rgb> colors(plates.faceCount());
    std::size_t corner = 0;
    for (std::size_t f = 0; f < colors.size(); ++f) {
        // The first corner decides for the whole face, which holds because each face belongs to a
        // single box and so to a single plate.
        const auto vertex = static_cast<std::size_t>(plates.corners[corner].vertex);
        // Advance before the early `continue` below, or the faces after a red one would read the
        // wrong corners.
        corner += static_cast<std::size_t>(plates.faceSizes[f]);
        // A negative id turns into a huge index here and fails the bounds test below, so such a
        // face keeps its cool colour.
        const auto island = vertex < scaleIds.size() ? static_cast<std::size_t>(scaleIds[vertex]) : 0;
        if (island < visible.size() && visible[island]) {
            colors[f] = kContactColor;
            continue;
        }
        // Each box has 6 faces, so all faces of a plate share one shade. Successive plates step
        // through v = 0, 60, 120, 30, 90 and repeat; with v at most 120 the largest channel is 120
        // + 120 = 240, which fits a byte.
        const std::size_t plate = f / 6;
        const auto v = static_cast<std::uint8_t>(30 * ((plate * 7) % 5));
        colors[f] = raster::Rgb{static_cast<std::uint8_t>(40 + v / 2), static_cast<std::uint8_t>(150 + v / 2),
                                static_cast<std::uint8_t>(120 + v)};
    }
    return colors;
}

// The faces of `mesh` whose vertices all satisfy `keep`, as the face sizes and vertex ids the
// rasteriser draws.
struct FaceSubset {
    // `ids` lists the vertices of the kept faces back to back, with `sizes` telling where each
    // face ends. The ids still refer to the full mesh, so the subset is drawn with the full point
    // list.
    std::vector<std::int32_t> sizes, ids;
    std::vector<raster::Rgb> colors;
};
template <class Keep>
FaceSubset facesWhere(const io::ObjMesh& mesh, const std::vector<raster::Rgb>& colors, Keep keep) {
    FaceSubset out;
    std::size_t corner = 0;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        const auto size = static_cast<std::size_t>(mesh.faceSizes[f]);
        bool kept = true;
        for (std::size_t k = 0; k < size; ++k)
            kept = kept && keep(static_cast<std::size_t>(mesh.corners[corner + k].vertex));
        if (kept) {
            out.sizes.push_back(mesh.faceSizes[f]);
            for (std::size_t k = 0; k < size; ++k) out.ids.push_back(mesh.corners[corner + k].vertex);
            // Colours are optional: the body is passed with an empty list and then gets the single
            // fallback colour when drawn.
            if (!colors.empty()) out.colors.push_back(colors[f]);
        }
        // Skipped faces must advance the corner position too, as corners are stored for all faces
        // in sequence.
        corner += size;
    }
    return out;
}

// The body's faces come from the mesh but its positions from `bodyPoints`, so the rest mesh can be
// drawn in any pose. The plates are expected to be deformed already and bring their own positions.
bool renderPreview(const raster::Camera& camera, const io::ObjMesh& body,
                   const std::vector<Point>& bodyPoints, const io::ObjMesh& plates,
                   const std::vector<raster::Rgb>& colors, std::string& png, std::string& error) {
    raster::Raster raster(kPreviewWidth, kPreviewHeight, raster::Rgb{24, 28, 36});
    raster.drawMesh(camera, bodyPoints, body.faceSizes, body.faceVertexIds(), kBodyColor);
    raster.drawMesh(camera, plates.positions, plates.faceSizes, plates.faceVertexIds(), kBodyColor, colors);
    return raster.encodePng(png, error);
}

// The contact frame with collision off (left) and on (right), both around the squeezed patch:
// the plates whose rest centers lie near it, and the body under them, seen from outside along
// the patch's mean normal at one scale.
bool renderContactPreview(const Creature& creature, const std::vector<Point>& bodyPoints,
                          const std::vector<IslandPose>& poses, const std::vector<std::int32_t>& scaleIds,
                          const io::ObjMesh* plates[2], const std::vector<raster::Rgb>* colors[2],
                          std::string& png, std::string& error) {
    // Nearness is judged in the rest pose for plates and body alike, so both halves show the same
    // plates and the same body faces however far the frame has moved them.
    const Point center = squeezeCenter(creature);
    const auto near = [&](const Point& p) { return p.distanceTo(center) < kContactViewRadius; };
    const std::vector<Point>& rest = creature.plates.positions;
    // A plate is kept when its rest center is near; its island's pose gives the view direction.
    std::vector<char> keptPlate(rest.size() / 8, 0);
    Vec3 normal;
    for (std::size_t plate = 0; plate < keptPlate.size(); ++plate) {
        Vec3 sum;
        // Averages the 8 box vertices to get the plate's center; the creature stores them
        // consecutively, so plate 3 owns vertices 24 to 31.
        for (std::size_t k = 0; k < 8; ++k) sum += rest[8 * plate + k].asVector();
        if (!near(Point(sum / 8.0))) continue;
        keptPlate[plate] = 1;
        // All vertices of a box share one island, so the first one is enough to find the pose.
        // Invalid poses add nothing to the view direction, but their plates are still shown.
        const auto island = static_cast<std::size_t>(scaleIds[8 * plate]);
        if (island < poses.size() && poses[island].valid) normal += poses[island].normal;
    }
    const auto plateVertex = [&](std::size_t v) { return v / 8 < keptPlate.size() && keptPlate[v / 8]; };
    const auto bodyVertex = [&](std::size_t v) { return near(creature.body.positions[v]); };

    // Gathers the chosen vertices from both results, so that one fitted camera holds either state
    // and the two halves can be compared at equal scale.
    std::vector<Point> shown;
    for (const io::ObjMesh* mesh : {plates[0], plates[1]})
        for (std::size_t v = 0; v < mesh->positions.size(); ++v)
            if (plateVertex(v)) shown.push_back(mesh->positions[v]);
    // With no plates chosen, or normals that cancel out, the view falls back to looking along +y.
    if (shown.empty() || !(normal.length() > 0.0)) normal = Vec3(0.0, -1.0, 0.0);
    const Vec3 forward = -normal.normalized();
    // Points the tail's x axis up the image by removing its part along the view: x · forward is
    // simply forward.x. When the view runs almost along x nothing usable remains, and z takes
    // over.
    Vec3 up = Vec3(1.0, 0.0, 0.0) - forward * forward.x;
    if (!(up.length() > 1e-6)) up = Vec3(0.0, 0.0, 1.0);
    const raster::Camera fitted =
        raster::fitCamera(shown, forward, up.normalized(), kPreviewWidth / 2, kPreviewHeight);
    // The rasteriser's screen x runs along forward × up; each half is the fitted view shifted a
    // quarter of the width to its side.
    const Vec3 right = cross(forward, up).normalized() * (0.25 * kPreviewWidth * fitted.unitsPerPixel);

    raster::Raster raster(kPreviewWidth, kPreviewHeight, raster::Rgb{24, 28, 36});
    const FaceSubset body = facesWhere(creature.body, {}, bodyVertex);
    for (int side = 0; side < 2; ++side) {
        raster::Camera camera = fitted;
        // Moving the camera right moves the picture left. A quarter of 960 is 240 pixels, so the
        // collision-off view is centered at pixel 240 and the other at 720, the middles of the two
        // halves.
        camera.center = side == 0 ? fitted.center + right : fitted.center - right;
        const FaceSubset faces = facesWhere(*plates[side], *colors[side], plateVertex);
        raster.drawMesh(camera, bodyPoints, body.sizes, body.ids, kBodyColor);
        raster.drawMesh(camera, plates[side]->positions, faces.sizes, faces.ids, kBodyColor, faces.colors);
    }
    raster::Stroke divider;
    divider.color = raster::Rgba{0.55, 0.6, 0.65, 1.0};
    divider.width = 2.0;
    raster.drawLine(raster::ScreenPoint{0.5 * kPreviewWidth, 0.0},
                    raster::ScreenPoint{0.5 * kPreviewWidth, static_cast<double>(kPreviewHeight)}, divider);
    return raster.encodePng(png, error);
}

}  // namespace

int runDemoCommand(const DemoArgs& args, const Console& console) {
    std::string error;
    CreatureOptions options;
    std::int32_t frameCount = 0;
    // Both counts are checked before the output directory is made, so a bad flag leaves nothing on
    // disk.
    if (!readCount(args.islands, kDemoIslands, 1, kMaxDemoIslands, "--islands", options.plates, error) ||
        !readCount(args.frames, kDemoFrames, 1, kMaxDemoFrames, "--frames", frameCount, error))
        return console.fail(error);
    if (!io::makeDirectories(args.outDir, error)) return console.fail(error);
    const std::string dir = args.outDir + "/";

    const Clock::time_point total = Clock::now();
    const Creature creature = makeCreature(options);

    const Clock::time_point bindStart = Clock::now();
    // The bind time covers this call alone; neither building the creature nor parsing the text
    // counts towards it.
    const BindRun bind = runBind(creature.plates, creature.body, BindSettings{});
    if (!bind.ok) return console.fail(bind.error);
    const double bindMs = millisecondsSince(bindStart);

    DeformState state;
    if (!parseBindText(bind.text, state.bind, error)) return console.fail(error);
    // The lists need one entry per island, so they can only be sized once the bind is parsed. The
    // values 1.0, 1.0 and 0.5 are the ones loadMaps passes as defaults for absent maps.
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
    // Only the first and last frames are kept in memory for the previews; the others are let go
    // once staged.
    std::vector<Point> firstBody, lastBody;
    io::ObjMesh firstPlates, lastPlates;
    DeformedFrame frame;
    for (std::int32_t f = 0; f < frameCount; ++f) {
        // Spreads the frames so that the first has phase 0 and the last phase 1: with 24 frames, f
        // = 12 gives 12 / 23, about 0.52. A single frame would divide by zero, so it takes the
        // rest pose.
        const double phase = frameCount > 1 ? static_cast<double>(f) / (frameCount - 1) : 0.0;
        const std::vector<Point> bodyPoints = poseBody(creature, phase, phase);
        // The clock starts after the body is posed and stops before any OBJ text is made, so the
        // reported times are the deformer's own.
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
            // In a run of one frame this branch and the next both apply, so the plates are copied
            // here before they are moved from below.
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

    // The last frame, bent furthest and squeezed hardest, with collision off and on: the
    // contacts of both measured, the plates deformed without collision for the comparison.
    DeformerSettings spacingOnly = settings;
    // Only collision is switched off; relaxation stays on, so the comparison isolates what
    // collision adds.
    spacingOnly.collisionStrength = 0.0;
    io::ObjMesh platesWithout;
    // Reuses `frame`, which is fine because lastPlates already holds its own copy of the points.
    if (!deformFrame(state, lastBody, restPoints, spacingOnly, weights, frame, error))
        return console.fail(error);
    platesWithout = deformedObj(creature.plates, state.bind.scaleIds, frame, weights);
    // The poses are fitted from the body points and do not involve collision, so one fit serves
    // both solves.
    const std::vector<IslandPose> poses = fitAllIslands(state.bind, lastBody, settings.rotationStability);
    const SolveSettings solve = solveSettingsFrom(settings);
    SolveSettings solveWithout = solve;
    solveWithout.collisionStrength = 0.0;
    const IslandWeightLists& lists = state.islandWeights;
    ContactState contacts[2];
    // Index 0 is collision off and 1 is on, the order that `sides` and `sideColors` must follow
    // for the left and right halves to match their contacts.
    for (int on = 0; on < 2; ++on) {
        const std::vector<Vec3> offsets =
            solveIslands(state.bind, poses, on ? solve : solveWithout, lists.spacingWeights,
                         lists.collisionWeights, lists.spacingBias);
        // Both states are measured with the collision settings on, even the one solved without
        // them, so that the two sets of figures share one yardstick.
        contacts[on] = measureState(state.bind, poses, solve, lists.collisionWeights, offsets);
    }

    // One camera for both full previews, fitted to both poses, looking at the side of the curl.
    std::vector<Point> all = firstBody;
    all.insert(all.end(), lastBody.begin(), lastBody.end());
    const raster::Camera camera =
        raster::fitCamera(all, Vec3(0.3, 1.0, -0.35), Vec3(0.0, 0.0, 1.0), kPreviewWidth, kPreviewHeight);
    const std::vector<raster::Rgb> firstColors = plateColors(firstPlates, state.bind.scaleIds, {});
    const std::vector<raster::Rgb> colorsWithout =
        plateColors(platesWithout, state.bind.scaleIds, contacts[0].visible);
    const std::vector<raster::Rgb> colorsWith =
        plateColors(lastPlates, state.bind.scaleIds, contacts[1].visible);
    const io::ObjMesh* sides[2] = {&platesWithout, &lastPlates};
    const std::vector<raster::Rgb>* sideColors[2] = {&colorsWithout, &colorsWith};
    std::string png;
    // The chain relies on left-to-right evaluation: each image is staged before the next render
    // reuses `png`, and the first failure skips the rest.
    if (!renderPreview(camera, creature.body, firstBody, firstPlates, firstColors, png, error) ||
        !outputs.stage(dir + "preview_first.png", png, error) ||
        !renderPreview(camera, creature.body, lastBody, lastPlates, colorsWith, png, error) ||
        !outputs.stage(dir + "preview_last.png", png, error) ||
        !renderContactPreview(creature, lastBody, poses, state.bind.scaleIds, sides, sideColors, png,
                              error) ||
        !outputs.stage(dir + "preview_contact.png", png, error))
        return console.fail(error);
    if (!outputs.commit(error)) return console.fail(error);

    // Sorting a copy leaves frameMs in frame order. The median is the element at size / 2, so 24
    // frames give the 13th smallest time and not an average of the middle two; readCount's minimum
    // of 1 keeps that index valid.
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    double deformTotal = 0.0;
    for (double ms : frameMs) deformTotal += ms;
    char line[1024];
    std::snprintf(line, sizeof line,
                  "vorlan demo: %zu plates (%zu vertices) on a tail of %zu polygons, %d frames\n"
                  "  bind    %.1f ms\n"
                  "  deform  %.2f ms per frame (median), %.1f ms in all\n"
                  "  total   %.1f ms, including OBJ and PNG output\n"
                  "  contact frame %d, plates' convex hulls, excess over the rest overlap:\n"
                  "    collision off  %zu pairs, worst %.4g, total %.4g\n"
                  "    collision on   %zu pairs, worst %.4g, total %.4g\n",
                  state.bind.islands.size(), creature.plates.vertexCount(), creature.body.faceCount(),
                  frameCount, bindMs, sorted[sorted.size() / 2], deformTotal, millisecondsSince(total),
                  frameCount, contacts[0].pairs.size(), contacts[0].worst, contacts[0].total,
                  contacts[1].pairs.size(), contacts[1].worst, contacts[1].total);
    // The directory is streamed and not formatted into `line`, so a long path cannot be cut off by
    // the fixed buffer.
    console.out
        << line << "  wrote   " << dir
        << "{creature.bind.txt, scales_rest.obj, body_rest.obj, scales.0001.obj.."
        << formatFrame(FramePattern{"scales.", ".obj", true, 4}, frameCount)
        << ", body.*.obj, preview_first.png, preview_last.png, preview_contact.png}\n"
        << "          preview_contact.png: the contact frame's squeezed patch with collision off (left)\n"
        << "          and on (right); plates in red overlap a neighbour visibly beyond their rest overlap\n";
    return 0;
}

}  // namespace vorlan::cli
