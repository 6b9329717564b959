// The creature a user meets: 100k plates of 12 vertices (six-sided prisms) laid in rows around a
// tube body of 400k points and 800k triangles, numbered row by row as they were laid out. That
// numbering is the slow case of the exact neighbour search (BindBuildBench's creature has
// scattered ids). Figures, each beside its reference:
//   * the whole bind record (every per-island stage and the neighbour edges) and the edge stage
//     alone, on 1 thread (the serial reference) and on 2; the edge stage also runs the previous
//     search (PreviousNeighbourSearch.h), the before figure, and both run on the same islands
//     numbered at random;
//   * the bind text: written, parsed from warm memory (the reference), and loaded (read and
//     parsed) by a fresh process, as the tool loads it and as a scene opens in the host;
//   * `vorlan bind` of the creature's OBJ files, as a user runs it: the built tool in a fresh
//     process on 1 and 2 threads, judged against the goal of 6 s on 2 threads ("goal_s"); with
//     --reference-tool PATH (say, the tool built from an earlier commit) the same run of that
//     tool goes beside it, the before figure. "cpu_s" is the process's processor time (user and
//     system), the figure to compare when the machine is busy;
//   * `vorlan deform` of three frames with convex-hull collision, on 2 threads, as a user runs a
//     sequence: the process's peak memory per island ("KB_per_island", goal 13), beside the
//     --reference-tool's run of the same bind text;
//   * one frame of a deform sequence with convex-hull collision, on 2 threads, stage by stage as
//     the tool runs it: the posed body read from OBJ text, the fit alone, the fit and the
//     solver, the vertex pass, and the deformed scales written as OBJ text.
//
//   build/bench/bench_Creature
//   build/bench/bench_Creature --write-objs DIR [PLATES]   (the creature as OBJ files, for the tool)
//   build/bench/bench_Creature --reference-tool /path/to/older/vorlan --benchmark_filter=ToolBind
//   build/bench/bench_Creature --reference-tool /path/to/older/vorlan --benchmark_filter=ToolDeform
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "PreviousNeighbourSearch.h"
#include "core/base/HugePages.h"
#include "core/bind/BindBuilder.h"
#include "core/bind/Neighbours.h"
#include "core/deform/DeformPipeline.h"
#include "core/record/BindText.h"
#include "io/FileIo.h"
#include "io/Obj.h"
#include "support/SyntheticCreature.h"

extern char** environ;

namespace vorlan::bench {
namespace {

constexpr int kPlates = 100000;

// The tube (1000 rings of 400 quads) and its plates, numbered row by row. A creature of fewer
// plates keeps the proportions: rings in proportion, so four body points per plate.
void makeCreatureMeshes(testing::Tube& tube, MeshSnapshot& body, MeshSnapshot& scales,
                        int plateCount = kPlates) {
    tube.rings = std::max(1, 1000 * plateCount / kPlates);
    tube.around = 400;
    testing::Plates plates;
    plates.count = plateCount;
    plates.tiled = true;
    plates.sides = 6;
    // Cells about square; plates a little wider than half a cell overlap their neighbours.
    const double cell = std::sqrt(6.283185307179586 * tube.length / plateCount);
    plates.radius = 0.55 * cell;
    plates.thickness = 0.15 * plates.radius;
    plates.lift = 0.05 * plates.radius;
    body = testing::makeTubeBody(tube);
    scales = testing::makePlates(tube, plates);
}

struct Creature {
    testing::Tube tube;
    MeshSnapshot body, scales;
    std::vector<Point> posedBody;  // the tube bent further, one frame of a sequence
    BindData bind;
    std::string text;
    std::string textPath;  // the text on disk, for the fresh process

    Creature() {
        makeCreatureMeshes(tube, body, scales);
        testing::Tube posed = tube;
        posed.bend += 0.1;
        posedBody = testing::makeTubeBody(posed, false).points;
        BuildResult built = buildBind(scales, body, {}, {});
        if (!built.ok) std::fprintf(stderr, "creature: %s\n", built.error.c_str());
        bind = std::move(built.bind);
        text = std::move(built.text);
        char path[] = "/tmp/vorlan_creature_XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            textPath = path;
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n = write(fd, text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            close(fd);
        }
    }
    ~Creature() {
        if (!textPath.empty()) unlink(textPath.c_str());
    }
};

Creature& creature() {
    static Creature c;
    return c;
}

void threads(benchmark::State& state, std::unique_ptr<tbb::global_control>& control) {
    control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                    static_cast<std::size_t>(state.range(0)));
    state.counters["threads"] = static_cast<double>(state.range(0));
}

void BM_BindRecord(benchmark::State& state) {
    Creature& c = creature();
    std::unique_ptr<tbb::global_control> control;
    threads(state, control);
    for (auto _ : state) {
        const BuildResult r = buildBindRecord(c.scales, c.body, {}, {});
        if (!r.ok) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.islandCount);
    }
}

void BM_Edges(benchmark::State& state) {
    Creature& c = creature();
    std::unique_ptr<tbb::global_control> control;
    threads(state, control);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            neighbourEdges(c.bind.islands, 6, 0.0, RegionMode::Global, 0, {}, {}).size());
}

// The before figure: the search as it was, on one thread.
void BM_EdgesPrevious(benchmark::State& state) {
    Creature& c = creature();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            previousNeighbourEdges(c.bind.islands, 6, 0.0, RegionMode::Global, 0, {}, {}).size());
}

// The same islands numbered at random (a fixed shuffle): the case the search was already fast in,
// which must not lose.
const std::vector<BindIsland>& scatteredIslands() {
    static const std::vector<BindIsland> shuffled = [] {
        std::vector<BindIsland> islands = creature().bind.islands;
        std::mt19937_64 rng(7);
        std::shuffle(islands.begin(), islands.end(), rng);
        return islands;
    }();
    return shuffled;
}

void BM_EdgesScattered(benchmark::State& state) {
    const std::vector<BindIsland>& islands = scatteredIslands();
    std::unique_ptr<tbb::global_control> control;
    threads(state, control);
    for (auto _ : state)
        benchmark::DoNotOptimize(neighbourEdges(islands, 6, 0.0, RegionMode::Global, 0, {}, {}).size());
}

void BM_EdgesScatteredPrevious(benchmark::State& state) {
    const std::vector<BindIsland>& islands = scatteredIslands();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            previousNeighbourEdges(islands, 6, 0.0, RegionMode::Global, 0, {}, {}).size());
}

void BM_WriteText(benchmark::State& state) {
    Creature& c = creature();
    for (auto _ : state) benchmark::DoNotOptimize(writeBindText(c.bind).size());
    state.counters["textMB"] = static_cast<double>(c.text.size()) / 1e6;
}

// The reference of the fresh process: the same parse with memory this process has used before.
void BM_ParseWarm(benchmark::State& state) {
    Creature& c = creature();
    BindData out;
    std::string error;
    for (auto _ : state) {
        if (!parseBindText(c.text, out, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.islands.data());
    }
    state.counters["textMB"] = static_cast<double>(c.text.size()) / 1e6;
}

// A fresh process (this program with --load-bind) loads the text as the tool does: read into a
// buffer of its own, then parsed, as a scene that opens hands the deformer its bindData. The
// iteration time is the load (read and parse), judged against the warm parse; "read_s" and
// "parse_s" split it, and "cpu_s" is the processor time it took (user and system, page faults
// included), to set beside the warm parse's CPU column when the machine is busy.
void BM_LoadFreshProcess(benchmark::State& state) {
    Creature& c = creature();
    double readSeconds = 0.0, parseSeconds = 0.0, cpuSeconds = 0.0;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string self = "/proc/self/exe", flag = "--load-bind";
        char* argv[] = {self.data(), flag.data(), c.textPath.data(), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        char reply[256] = {};
        std::size_t got = 0;
        for (ssize_t n;
             got + 1 < sizeof reply && (n = read(pipeFds[0], reply + got, sizeof reply - 1 - got)) > 0;)
            got += static_cast<std::size_t>(n);
        close(pipeFds[0]);
        int status = 0;
        if (spawned == 0) waitpid(child, &status, 0);
        double readTime = 0.0, parseTime = 0.0, cpuTime = 0.0;
        if (spawned != 0 || status != 0 ||
            std::sscanf(reply, "%lf %lf %lf", &readTime, &parseTime, &cpuTime) != 3) {
            state.SkipWithError("the fresh process failed");
            break;
        }
        state.SetIterationTime(readTime + parseTime);
        readSeconds += readTime;
        parseSeconds += parseTime;
        cpuSeconds += cpuTime;
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["read_s"] = readSeconds / runs;
    state.counters["parse_s"] = parseSeconds / runs;
    state.counters["cpu_s"] = cpuSeconds / runs;
}

// The tool that BM_ToolBindReference runs (--reference-tool), empty when none was given.
std::string& referenceTool() {
    static std::string path;
    return path;
}

int writeCreatureObjs(const std::string& folder, int plateCount);

// The creature's OBJ files in a folder of their own, written once and removed at exit.
struct ObjFolder {
    std::string path;
    ObjFolder() {
        char name[] = "/tmp/vorlan_creature_objs_XXXXXX";
        if (mkdtemp(name) == nullptr) return;
        if (writeCreatureObjs(name, kPlates) == 0) {
            path = name;
        } else {
            rmdir(name);
        }
    }
    ~ObjFolder() {
        if (path.empty()) return;
        for (const char* file :
             {"scales.obj", "body.obj", "body.0001.obj", "body.0002.obj", "body.0003.obj",
              "creature.bind.txt", "deformed.0001.obj", "deformed.0002.obj", "deformed.0003.obj"})
            unlink((path + "/" + file).c_str());
        rmdir(path.c_str());
    }
};

const std::string& creatureObjFolder() {
    static const ObjFolder folder;
    return folder.path;
}

// What one run of the tool in a fresh process took.
struct ToolRun {
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;  // user and system
    double peakBytes = 0.0;   // the process's peak resident memory
};

// The tool with these arguments in a fresh process, its standard output dropped; false when it
// could not run or failed.
bool runTool(const std::string& tool, std::vector<std::string> arguments, ToolRun& run) {
    std::string self = tool;
    std::vector<char*> argv{self.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakBytes = 1024.0 * static_cast<double>(usage.ru_maxrss);  // Linux gives kilobytes
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One `vorlan bind` of the creature's OBJ files; false when it could not run or failed.
bool runToolBind(const std::string& tool, long threads, double& wallSeconds, double& cpuSeconds) {
    const std::string& folder = creatureObjFolder();
    if (folder.empty()) return false;
    ToolRun run;
    if (!runTool(tool,
                 {"bind", folder + "/scales.obj", folder + "/body.obj", "-o", folder + "/creature.bind.txt",
                  "--threads", std::to_string(threads)},
                 run))
        return false;
    wallSeconds = run.wallSeconds;
    cpuSeconds = run.cpuSeconds;
    return true;
}

void toolBind(benchmark::State& state, const std::string& tool) {
    double cpu = 0.0;
    for (auto _ : state) {
        double wall = 0.0, seconds = 0.0;
        if (!runToolBind(tool, static_cast<long>(state.range(0)), wall, seconds)) {
            state.SkipWithError("the tool's bind failed");
            break;
        }
        state.SetIterationTime(wall);
        cpu += seconds;
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["threads"] = static_cast<double>(state.range(0));
    state.counters["cpu_s"] = cpu / runs;
    state.counters["goal_s"] = 6.0;
}

// The tool built with this benchmark, empty when it was built without one.
const std::string& builtTool() {
#ifdef VORLAN_TOOL_PATH
    static const std::string path = VORLAN_TOOL_PATH;
#else
    static const std::string path;
#endif
    return path;
}

// The built tool, or the --reference-tool, runs `measure`; without it the benchmark is skipped.
void withBuiltTool(benchmark::State& state, void (*measure)(benchmark::State&, const std::string&)) {
    if (builtTool().empty()) return state.SkipWithError("built without the vorlan tool");
    measure(state, builtTool());
}
void withReferenceTool(benchmark::State& state, void (*measure)(benchmark::State&, const std::string&)) {
    if (referenceTool().empty()) return state.SkipWithError("no --reference-tool given");
    measure(state, referenceTool());
}

void BM_ToolBind(benchmark::State& state) {
    withBuiltTool(state, toolBind);
}
void BM_ToolBindReference(benchmark::State& state) {
    withReferenceTool(state, toolBind);
}

// Three frames of `vorlan deform` with convex-hull collision on 2 threads, as a user runs a
// sequence; the figure is the process's peak memory per island against the goal of 13 KB. The
// bind text is made first by the built tool (each tool deforms the same text).
void toolDeform(benchmark::State& state, const std::string& tool) {
    const std::string& folder = creatureObjFolder();
    double unusedWall = 0.0, unusedCpu = 0.0;
    const std::string& bindTool = builtTool().empty() ? tool : builtTool();
    struct stat existing {};
    if (folder.empty() || (stat((folder + "/creature.bind.txt").c_str(), &existing) != 0 &&
                           !runToolBind(bindTool, 2, unusedWall, unusedCpu))) {
        state.SkipWithError("the creature's bind could not be made");
        return;
    }
    double cpu = 0.0, peak = 0.0;
    for (auto _ : state) {
        ToolRun run;
        if (!runTool(tool,
                     {"deform", folder + "/creature.bind.txt", folder + "/scales.obj",
                      folder + "/body.%04d.obj", "--frames", "1:3", "-o", folder + "/deformed.%04d.obj",
                      "--collision-strength", "1", "--collision-mode", "convexHull", "--threads", "2"},
                     run)) {
            state.SkipWithError("the tool's deform failed");
            break;
        }
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
        peak = std::max(peak, run.peakBytes);
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["cpu_s"] = cpu / runs;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["KB_per_island"] = peak / 1e3 / kPlates;
    state.counters["goal_KB"] = 13.0;
}

void BM_ToolDeform(benchmark::State& state) {
    withBuiltTool(state, toolDeform);
}
void BM_ToolDeformReference(benchmark::State& state) {
    withReferenceTool(state, toolDeform);
}

io::ObjMesh objMesh(const MeshSnapshot& mesh) {
    io::ObjMesh obj;
    obj.positions = mesh.points;
    obj.positionArity.assign(mesh.points.size(), 3);
    obj.faceSizes = mesh.polygonVertexCounts;
    obj.corners.reserve(mesh.polygonVertexIds.size());
    for (std::int32_t v : mesh.polygonVertexIds) obj.corners.push_back({v, -1, -1});
    return obj;
}

// What the tool and the plug-in's file open do: the whole file read into one buffer, then parsed.
// Prints the read and parse times and the process's processor time (user and system) over both.
int loadBindInFreshProcess(const char* path) {
    using Clock = std::chrono::steady_clock;
    const auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
        };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    };
    const double cpuStart = cpuSeconds();
    const Clock::time_point start = Clock::now();
    io::FileText text;
    std::string error;
    if (!io::readFileText(path, text, error)) return 1;
    const Clock::time_point read = Clock::now();
    BindData bind;
    if (!parseBindText(text.view(), bind, error)) return 1;
    const Clock::time_point parsed = Clock::now();
    std::printf("%.6f %.6f %.6f\n", std::chrono::duration<double>(read - start).count(),
                std::chrono::duration<double>(parsed - read).count(), cpuSeconds() - cpuStart);
    return 0;
}

// The creature as OBJ files, to run the vorlan tool on it as a user would: scales.obj and
// body.obj at rest, and body.0001.obj ... body.0003.obj bent a little further each frame; with
// a plate count, a smaller creature of the same make (for instruction profiles).
int writeCreatureObjs(const std::string& folder, int plateCount) {
    const auto toObj = [](const MeshSnapshot& mesh) { return io::writeObj(objMesh(mesh)); };
    testing::Tube tube;
    MeshSnapshot body, scales;
    makeCreatureMeshes(tube, body, scales, plateCount);
    std::string error;
    io::OutputSet out;
    bool ok = out.stage(folder + "/scales.obj", toObj(scales), error) &&
              out.stage(folder + "/body.obj", toObj(body), error);
    for (int f = 1; ok && f <= 3; ++f) {
        testing::Tube posed = tube;
        posed.bend += 0.1 * f;
        char name[32];
        std::snprintf(name, sizeof name, "/body.%04d.obj", f);
        ok = out.stage(folder + name, toObj(testing::makeTubeBody(posed, false)), error);
    }
    if (ok) ok = out.commit(error);
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    return ok ? 0 : 1;
}

// One frame of a sequence with convex-hull collision. Each stage's figure is measured with the
// bind's contact cache already filled by an earlier frame, as in a sequence.
struct Frame {
    BindData bind;
    DeformSettings settings;
    DeformFlags flags;
    Frame() {
        Creature& c = creature();
        std::string error;
        parseBindText(c.text, bind, error);
        settings.collisionStrength = 1.0;
        settings.collisionMode = CollisionMode::ConvexHull;
        flags = deformFlags(settings, bind);
        prepareIslandTransforms(bind, c.posedBody, settings, flags, nullptr);
    }
};

Frame& frame() {
    static Frame f;
    return f;
}

// The tool's per-frame file work: the posed body read from its OBJ text, and the deformed scales
// written as OBJ text (the file system left out).
void BM_FrameReadBody(benchmark::State& state) {
    testing::Tube posed = creature().tube;
    posed.bend += 0.1;
    const std::string text = io::writeObj(objMesh(testing::makeTubeBody(posed, false)));
    for (auto _ : state) {
        const io::ObjParseResult parsed = io::parseObj(text, "body.obj");
        if (!parsed.ok) state.SkipWithError(parsed.error.c_str());
        benchmark::DoNotOptimize(parsed.mesh.positions.data());
    }
    state.counters["textMB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_FrameWriteScales(benchmark::State& state) {
    const io::ObjMesh scales = objMesh(creature().scales);
    for (auto _ : state) benchmark::DoNotOptimize(io::writeObj(scales).size());
}

void BM_FrameFit(benchmark::State& state) {
    Frame& f = frame();
    std::unique_ptr<tbb::global_control> control;
    threads(state, control);
    DeformFlags fitOnly = f.flags;
    fitOnly.solverNeeded = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            prepareIslandTransforms(f.bind, creature().posedBody, f.settings, fitOnly, nullptr).poses.data());
}

void BM_FrameFitAndSolve(benchmark::State& state) {
    Frame& f = frame();
    std::unique_ptr<tbb::global_control> control;
    threads(state, control);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            prepareIslandTransforms(f.bind, creature().posedBody, f.settings, f.flags, nullptr).poses.data());
}

void BM_FrameVertexPass(benchmark::State& state) {
    Frame& f = frame();
    std::unique_ptr<tbb::global_control> control;
    threads(state, control);
    const IslandTransforms t =
        prepareIslandTransforms(f.bind, creature().posedBody, f.settings, f.flags, nullptr);
    const VertexPassContext context =
        makeVertexPassContext(f.bind, t, f.settings, f.flags, Matrix4::identity());
    std::vector<Point> points = creature().scales.points;
    std::vector<double> weights(points.size(), 1.0);
    VertexArrays arrays;
    arrays.points = points.data();
    arrays.weights = weights.data();
    arrays.count = points.size();
    for (auto _ : state) {
        std::copy(creature().scales.points.begin(), creature().scales.points.end(), points.begin());
        runVertexPass(context, arrays);
        benchmark::DoNotOptimize(points.data());
    }
}

}  // namespace
}  // namespace vorlan::bench

using namespace vorlan::bench;
BENCHMARK(BM_BindRecord)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Edges)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_EdgesPrevious)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EdgesScattered)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_EdgesScatteredPrevious)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ToolBindReference)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_ToolBind)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_ToolDeformReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ToolDeform)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ParseWarm)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_LoadFreshProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FrameReadBody)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_FrameWriteScales)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_FrameFit)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_FrameFitAndSolve)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FrameVertexPass)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    // --reference-tool PATH is ours; the rest goes to the benchmark library.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--reference-tool") == 0) {
            referenceTool() = argv[i + 1];
            for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "--load-bind") == 0) return loadBindInFreshProcess(argv[2]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--write-objs") == 0) {
        const int plates = argc == 4 ? std::atoi(argv[3]) : kPlates;
        if (plates <= 0) {
            std::fprintf(stderr, "--write-objs: the plate count must be a whole number above 0\n");
            return 1;
        }
        return writeCreatureObjs(argv[2], plates);
    }
    return vorlan::bench::runBenchmarks(argc, argv);
}
