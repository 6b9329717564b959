// vorlanCreateProxy in the stand-in host beside vorlanBind on the same scales: 10k islands of 24
// vertices (12-sided plates) on a bent tube body, the proxy at a budget of 8 vertices per island.
//   Bind             the reference: "vorlanBind scales body" as a user runs it (undone outside
//                    the timing).
//   Proxy            "vorlanCreateProxy -mv 8 vorlan1" as a user runs it (undone outside the
//                    timing): reading the source, the proxy mesh, its deformer, settings, weights
//                    and painted lists.
//   Copy .. Snap     the proxy mesh's stages one by one, on the snapshots the command reads:
//     Copy           islands scaled about their centers and a new transform and mesh made of them;
//     Encode         the island of every face-vertex written into the UVs;
//     Reduce         the host's polyReduce with the command's flags (a fresh copy each time, made
//                    outside the timing);
//     ReadBack       the reduced mesh's UVs and polygons read and every island checked;
//     Snap           every reduced vertex snapped onto its island (the core, islands' triangle
//                    lists made once, vertices in parallel) and the points written back.
//   DeformScales / DeformProxy
//                    one evaluation of each deformer after the body moved (two poses alternating,
//                    default settings): the proxy's cost against the scales' at this budget.
//
//   build/bench/bench_ProxyCommand --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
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
#include "core/bind/MeshSnapshot.h"
#include "core/bind/ProxyIslands.h"
#include "core/record/BindText.h"
#include "support/SyntheticCreature.h"

namespace vorlan::bench {
namespace {

constexpr int kIslands = 10000;
constexpr int kMaxVertices = 8;

std::vector<std::int32_t> toVector(const MIntArray& a) {
    return std::vector<std::int32_t>(a.begin(), a.end());
}

MIntArray toArray(const std::vector<std::int32_t>& v) {
    MIntArray out;
    for (const std::int32_t x : v) out.append(x);
    return out;
}

MPointArray toArray(const std::vector<Point>& points) {
    MPointArray out;
    out.setLength(static_cast<unsigned int>(points.size()));
    for (unsigned int i = 0; i < out.length(); ++i) out[i] = MPoint(points[i].x, points[i].y, points[i].z);
    return out;
}

std::vector<Point> toPoints(const MPointArray& points) {
    std::vector<Point> out;
    for (unsigned int i = 0; i < points.length(); ++i) out.push_back({points[i].x, points[i].y, points[i].z});
    return out;
}

MDagPath pathTo(const std::string& name) {
    MSelectionList list;
    MDagPath path;
    if (!list.add(name.c_str()) || !list.getDagPath(0, path)) throw std::runtime_error("no " + name);
    return path;
}

void addMesh(const std::string& name, const MeshSnapshot& mesh) {
    std::vector<std::array<double, 3>> points;
    for (const Point& p : mesh.points) points.push_back({p.x, p.y, p.z});
    vorlanhost::createMesh(name, points, {mesh.polygonVertexCounts.begin(), mesh.polygonVertexCounts.end()},
                           {mesh.polygonVertexIds.begin(), mesh.polygonVertexIds.end()});
}

bool run(const std::string& command) {
    const bool ok = vorlanhost::run(command).ok();
    vorlanhost::clearMessages();
    return ok;
}

struct ProxyScene {
    MeshSnapshot scales, body;  // the rest meshes, the scales with the host's triangulation
    BindData bind;
    MPointArray rest, moved;  // two poses of the body
    bool proxyMade = false;   // the proxy the deform benchmarks evaluate

    ProxyScene() {
        vorlanhost::setEcho(false);
        vorlanhost::newScene();
        if (!run(std::string("loadPlugin \"") + VORLAN_PLUGIN_PATH + "\""))
            throw std::runtime_error("cannot load the vorlan plug-in");
        testing::Tube tube;
        tube.rings = 120;
        tube.around = 100;
        testing::Plates plates;
        plates.count = kIslands;
        plates.radius = 0.6 * std::sqrt(2.0 * 3.14159 * 12.0 / kIslands);
        plates.thickness = 0.1 * plates.radius;
        plates.lift = 0.05 * plates.radius;
        body = testing::makeTubeBody(tube, false);
        scales = testing::makePlates(tube, plates);
        addMesh("body", body);
        addMesh("scales", scales);
        addMesh("spare", scales);  // bound and unbound by the Bind benchmark
        if (!run("vorlanBind scales body")) throw std::runtime_error("cannot bind the scales");
        std::string error;
        const MString text =
            MFnDependencyNode(vorlanhost::findNode("vorlan1")).findPlug("bindData", true).asString();
        if (!parseBindText(text.asChar(), bind, error)) throw std::runtime_error(error);
        MIntArray triangleCounts, triangleIds;
        MFnMesh(pathTo("scalesShape")).getTriangles(triangleCounts, triangleIds);
        scales.triangleVertexIds = toVector(triangleIds);
        rest = toArray(body.points);
        std::vector<Point> posed;
        for (const Point& p : body.points) posed.push_back({p.x, p.y * std::cos(0.1 * p.x), p.z + 0.1 * p.x});
        moved = toArray(posed);
    }
};

ProxyScene& proxyScene() {
    static ProxyScene s;
    return s;
}

std::string reduceCommand(const std::string& shape, std::int64_t target) {
    return "polyReduce -constructionHistory false -replaceOriginal true -version 1 -termination 1 "
           "-vertexCount " +
           std::to_string(target) +
           " -keepQuadsWeight 1.0 -keepBorder true -keepMapBorder true -keepHardEdge true -keepCreaseEdge "
           "true "
           "-keepFaceGroupBorder true -preserveTopology true " +
           shape;
}

// A copy of the scales as the proxy starts, under transform `name`; with `encode`, its UVs carry
// the islands.
MFnMesh makeCopy(const ProxyScene& s, const char* name, bool encode) {
    MFnDagNode dag;
    MObject noParent;
    const MObject transform = dag.create("transform", name, noParent);
    const std::vector<Point> points =
        scaleIslandPoints(s.scales.points, s.bind.scaleIds, s.bind.islands, 1.0);
    MFnMesh mesh;
    mesh.create(static_cast<int>(points.size()), static_cast<int>(s.scales.polygonVertexCounts.size()),
                toArray(points), toArray(s.scales.polygonVertexCounts), toArray(s.scales.polygonVertexIds),
                true, transform);
    if (encode) {
        const IslandUVEncoding e =
            encodeIslandUVs(s.bind.scaleIds, s.bind.islands.size(), s.scales.polygonVertexIds);
        mesh.setUVs(MFloatArray(e.u.data(), static_cast<unsigned int>(e.u.size())),
                    MFloatArray(e.v.data(), static_cast<unsigned int>(e.v.size())));
        mesh.assignUVs(toArray(s.scales.polygonVertexCounts), toArray(e.uvIds));
    }
    return mesh;
}

std::int64_t target(const ProxyScene& s) {
    return proxyVertexTarget(s.scales.points.size(), s.bind.islands.size(), kMaxVertices);
}

void BM_Bind(benchmark::State& state) {
    proxyScene();
    for (auto _ : state) {
        if (!run("vorlanBind spare body")) state.SkipWithError("vorlanBind failed");
        state.PauseTiming();
        run("undo");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Bind)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Proxy(benchmark::State& state) {
    proxyScene();
    for (auto _ : state) {
        if (!run("vorlanCreateProxy -mv " + std::to_string(kMaxVertices) + " vorlan1"))
            state.SkipWithError("vorlanCreateProxy failed");
        state.PauseTiming();
        run("undo");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Proxy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Copy(benchmark::State& state) {
    const ProxyScene& s = proxyScene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(makeCopy(s, "copied", false).numVertices());
        state.PauseTiming();
        run("delete copied");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Encode(benchmark::State& state) {
    const ProxyScene& s = proxyScene();
    MFnMesh mesh = makeCopy(s, "encoded", false);
    const MIntArray counts = toArray(s.scales.polygonVertexCounts);
    for (auto _ : state) {
        const IslandUVEncoding e =
            encodeIslandUVs(s.bind.scaleIds, s.bind.islands.size(), s.scales.polygonVertexIds);
        mesh.setUVs(MFloatArray(e.u.data(), static_cast<unsigned int>(e.u.size())),
                    MFloatArray(e.v.data(), static_cast<unsigned int>(e.v.size())));
        mesh.assignUVs(counts, toArray(e.uvIds));
    }
    run("delete encoded");
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reduce(benchmark::State& state) {
    const ProxyScene& s = proxyScene();
    for (auto _ : state) {
        state.PauseTiming();
        makeCopy(s, "reduced", true);
        state.ResumeTiming();
        if (!run(reduceCommand("reduced", target(s)))) state.SkipWithError("polyReduce failed");
        state.PauseTiming();
        run("delete reduced");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Reduce)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reduced copy with its islands, made once for the last two stages.
struct Reduced {
    MDagPath path;
    std::vector<std::int32_t> islands;
    MPointArray points;
};

Reduced& reduced() {
    static Reduced r = [] {
        const ProxyScene& s = proxyScene();
        makeCopy(s, "kept", true);
        run(reduceCommand("kept", target(s)));
        Reduced out;
        out.path = pathTo("keptShape");
        MFnMesh mesh(out.path);
        MFloatArray u, v;
        MIntArray uvCounts, uvIds, counts, ids;
        mesh.getUVs(u, v);
        mesh.getAssignedUVs(uvCounts, uvIds);
        mesh.getVertices(counts, ids);
        if (!readIslandUVs(std::vector<float>(u.begin(), u.end()), toVector(uvCounts), toVector(uvIds),
                           toVector(counts), toVector(ids), mesh.numVertices(), s.bind.islands.size(),
                           out.islands))
            throw std::runtime_error("the reduction lost island identity");
        mesh.getPoints(out.points, MSpace::kWorld);
        return out;
    }();
    return r;
}

void BM_ReadBack(benchmark::State& state) {
    const ProxyScene& s = proxyScene();
    const MFnMesh mesh(reduced().path);
    for (auto _ : state) {
        MFloatArray u, v;
        MIntArray uvCounts, uvIds, counts, ids;
        mesh.getUVs(u, v);
        mesh.getAssignedUVs(uvCounts, uvIds);
        mesh.getVertices(counts, ids);
        std::vector<std::int32_t> islands;
        if (!readIslandUVs(std::vector<float>(u.begin(), u.end()), toVector(uvCounts), toVector(uvIds),
                           toVector(counts), toVector(ids), mesh.numVertices(), s.bind.islands.size(),
                           islands))
            state.SkipWithError("identity lost");
        benchmark::DoNotOptimize(islands.data());
    }
}
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Snap(benchmark::State& state) {
    const ProxyScene& s = proxyScene();
    Reduced& r = reduced();
    MFnMesh mesh(r.path);
    for (auto _ : state) {
        MPointArray points;
        mesh.getPoints(points, MSpace::kWorld);
        const ProxySnap snap =
            snapToSourceIslands(toPoints(points), r.islands, s.bind.scaleIds, s.bind.islands.size(),
                                s.scales.points, s.scales.triangleVertexIds);
        if (!snap.ok) state.SkipWithError("snap failed");
        MPointArray snapped = toArray(snap.points);
        mesh.setPoints(snapped, MSpace::kWorld);
        mesh.updateSurface();
    }
}
BENCHMARK(BM_Snap)->Unit(benchmark::kMillisecond)->UseRealTime();

// One evaluation of the deformer of `shape` after the body moved.
void deformOf(benchmark::State& state, const char* shape) {
    ProxyScene& s = proxyScene();
    if (!s.proxyMade && !run("vorlanCreateProxy -mv " + std::to_string(kMaxVertices) + " vorlan1"))
        state.SkipWithError("vorlanCreateProxy failed");
    s.proxyMade = true;
    MFnMesh body(pathTo("bodyShape"));
    const MFnMesh driven(pathTo(shape));
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        body.setPoints(flip ? s.rest : s.moved);
        flip = !flip;
        state.ResumeTiming();
        benchmark::DoNotOptimize(driven.numVertices());
    }
    state.counters["vertices"] = driven.numVertices();
}

void BM_DeformScales(benchmark::State& state) {
    deformOf(state, "scalesShape");
}
BENCHMARK(BM_DeformScales)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeformProxy(benchmark::State& state) {
    deformOf(state, "vorlanProxy_vorlan1Shape");
}
BENCHMARK(BM_DeformProxy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    return vorlan::bench::runBenchmarks(argc, argv);
}
