// vorlanBind in the stand-in host beside the core builder on the same meshes: 20k islands
// (24-vertex plates) on a bent tube body of 100k triangles, default options.
//   Command          "vorlanBind scales body" as a user runs it: both meshes read through MFnMesh
//                    (world points, polygon lists, the body's triangulation), the host's
//                    closest-point query with its acceleration made once, the core build, the
//                    deformer command, bindData and driverMesh on one modifier, the undo record.
//                    Each iteration's node is undone outside the timing.
//   CoreBuilder      the reference: buildBind on the snapshots the command reads, with the
//                    core's own closest-point index: the bind itself, without a host around it.
//   CoreHostQuery    buildBind on the same snapshots, asking the host's closest-point query as
//                    the command does: the split between the host's queries and everything else.
//   HostReads        only the two meshes read into snapshots.
//   ClosestHost      the closest polygon of every scales vertex through the host's query ...
//   ClosestCore      ... and through the core's own index, side by side.
//
// The machines are shared and a bind allocates a 110 MB text, so wall times move with the
// neighbours' load and with page faults; compare medians from one run, and instruction counts:
//   build/bench/bench_BindCommand --benchmark_repetitions=8 --benchmark_report_aggregates_only=true
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*BM_Command*'
//       --toggle-collect='*BM_CoreBuilder*' build/bench/bench_BindCommand
//       --benchmark_filter='BM_Command|BM_CoreBuilder' --benchmark_min_time=0.001   (one line)
#include <benchmark/benchmark.h>

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <vorlanhost/TestHost.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "core/bind/BindBuilder.h"
#include "core/bind/BodyTriangleIndex.h"
#include "core/bind/DriverSurface.h"
#include "core/bind/Islands.h"
#include "core/bind/MeshSnapshot.h"
#include "support/SyntheticCreature.h"

namespace vorlan::bench {
namespace {

constexpr int kIslands = 20000;

std::vector<std::int32_t> toVector(const MIntArray& a) {
    return std::vector<std::int32_t>(a.begin(), a.end());
}

// A mesh of the scene as the command reads it: world points, polygon lists, and the host's
// triangulation when asked.
MeshSnapshot read(const std::string& shape, bool withTriangles) {
    MSelectionList list;
    MDagPath path;
    if (!list.add(shape.c_str()) || !list.getDagPath(0, path)) throw std::runtime_error("no " + shape);
    const MFnMesh mesh(path);
    MeshSnapshot out;
    MPointArray points;
    mesh.getPoints(points, MSpace::kWorld);
    for (unsigned int i = 0; i < points.length(); ++i)
        out.points.push_back({points[i].x, points[i].y, points[i].z});
    MIntArray counts, ids;
    mesh.getVertices(counts, ids);
    out.polygonVertexCounts = toVector(counts);
    out.polygonVertexIds = toVector(ids);
    if (withTriangles) {
        MIntArray triangleCounts, triangleIds;
        mesh.getTriangles(triangleCounts, triangleIds);
        out.triangleCounts = toVector(triangleCounts);
        out.triangleVertexIds = toVector(triangleIds);
    }
    return out;
}

MDagPath pathTo(const std::string& name) {
    MSelectionList list;
    MDagPath path;
    list.add(name.c_str());
    list.getDagPath(0, path);
    return path;
}

void addMesh(const std::string& name, const MeshSnapshot& mesh) {
    std::vector<std::array<double, 3>> points;
    for (const Point& p : mesh.points) points.push_back({p.x, p.y, p.z});
    vorlanhost::createMesh(name, points, {mesh.polygonVertexCounts.begin(), mesh.polygonVertexCounts.end()},
                           {mesh.polygonVertexIds.begin(), mesh.polygonVertexIds.end()});
}

struct CommandScene {
    MeshSnapshot scales, body;  // as the command reads them

    CommandScene() {
        vorlanhost::setEcho(false);
        vorlanhost::newScene();
        if (!vorlanhost::run(std::string("loadPlugin \"") + VORLAN_PLUGIN_PATH + "\"").ok())
            throw std::runtime_error("cannot load the vorlan plug-in");
        // The creature of the bind builder's benchmark: 250 rings x 200 around = 100k triangles.
        testing::Tube tube;
        tube.rings = 250;
        tube.around = 200;
        testing::Plates plates;
        plates.count = kIslands;
        plates.radius = 0.6 * std::sqrt(2.0 * 3.14159 * 12.0 / kIslands);
        plates.thickness = 0.1 * plates.radius;
        plates.lift = 0.05 * plates.radius;
        addMesh("body", testing::makeTubeBody(tube, false));
        addMesh("scales", testing::makePlates(tube, plates));
        scales = read("scalesShape", false);
        body = read("bodyShape", true);
    }
};

CommandScene& commandScene() {
    static CommandScene s;
    return s;
}

void BM_Command(benchmark::State& state) {
    commandScene();
    for (auto _ : state) {
        const vorlanhost::CommandRun r = vorlanhost::run("vorlanBind scales body");
        if (!r.ok()) state.SkipWithError("vorlanBind failed");
        state.PauseTiming();
        vorlanhost::run("undo");
        vorlanhost::clearMessages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Command)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoreBuilder(benchmark::State& state) {
    const CommandScene& s = commandScene();
    for (auto _ : state) {
        const BuildResult r = buildBind(s.scales, s.body, {}, {});
        if (!r.ok) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.text.size());
    }
}
BENCHMARK(BM_CoreBuilder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoreHostQuery(benchmark::State& state) {
    const CommandScene& s = commandScene();
    const MFnMesh body(pathTo("bodyShape"));
    for (auto _ : state) {
        MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
        const ClosestPolygonQuery query = [&](const Point& p) {
            MPoint closest;
            int polygon = -1;
            if (!body.getClosestPoint(MPoint(p.x, p.y, p.z), closest, MSpace::kWorld, &polygon, &accel))
                return PolygonHit{};
            return PolygonHit{true, polygon};
        };
        const BuildResult r = buildBind(s.scales, s.body, query, {});
        if (!r.ok) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.text.size());
    }
}
BENCHMARK(BM_CoreHostQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostReads(benchmark::State& state) {
    commandScene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(read("scalesShape", false).points.size());
        benchmark::DoNotOptimize(read("bodyShape", true).points.size());
    }
}
BENCHMARK(BM_HostReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Closest polygon of every scales vertex (480k queries, in vertex order, as samples come): the
// host's query against the core's own index.
void BM_ClosestHost(benchmark::State& state) {
    const CommandScene& s = commandScene();
    const MFnMesh body(pathTo("bodyShape"));
    for (auto _ : state) {
        MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
        long sum = 0;
        for (const Point& p : s.scales.points) {
            MPoint closest;
            int polygon = -1;
            body.getClosestPoint(MPoint(p.x, p.y, p.z), closest, MSpace::kWorld, &polygon, &accel);
            sum += polygon;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ClosestHost)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClosestCore(benchmark::State& state) {
    const CommandScene& s = commandScene();
    const DriverSurface surface = buildDriverSurface(s.body, polygonStarts(s.body));
    const BodyTriangleIndex index(surface, s.body.points);
    for (auto _ : state) {
        long sum = 0;
        std::size_t hint = BodyTriangleIndex::kNoHint;
        for (const Point& p : s.scales.points) {
            const NearestTriangle best = index.nearest(p, hint);
            hint = best.triangle;
            sum += surface.triangles[best.triangle].polygon;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ClosestCore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    return vorlan::bench::runBenchmarks(argc, argv);
}
