// The built-in host's own cost of evaluating a deformed mesh, beside a memcpy of the mesh's
// points: one million vertices (a 1000 x 1000 grid) driven by the tests' offset deformer.
//   NoOpDeform      dirty the envelope (0) and pull the shape's mesh: the whole chain (original
//                   shape, world mesh, deformer input and output, shape) with a deform that
//                   returns at once. This is the host overhead a plug-in's own cost sits on.
//   BulkDeform      the deformer reads all positions, moves each by a zero offset and writes
//                   them all back: the iterator round trip plus the one copy of the points that
//                   the first write makes (the output stops sharing the input's points).
//   PointDeform     the same point by point through position, setPosition and weightValue.
#include <benchmark/benchmark.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MPlug.h>
#include <vorlanhost/TestHost.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "BenchMain.h"

namespace vorlan::bench {
namespace {

constexpr int kSide = 1000;  // vertices per grid side: 1M vertices

struct HostScene {
    MObject shape, deformer;
    std::vector<MPoint> points;

    HostScene() {
        vorlanhost::setEcho(false);
        vorlanhost::newScene();
        if (!vorlanhost::run(std::string("loadPlugin \"") + VORLAN_DEFORMER_PLUGIN + "\"").ok())
            throw std::runtime_error("cannot load the deformer plug-in");
        std::vector<std::array<double, 3>> pts;
        pts.reserve(static_cast<size_t>(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                pts.push_back({static_cast<double>(x), static_cast<double>(y), 0.0});
        std::vector<int> counts, ids;
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                counts.push_back(4);
                for (int v : {y * kSide + x, y * kSide + x + 1, (y + 1) * kSide + x + 1, (y + 1) * kSide + x})
                    ids.push_back(v);
            }
        vorlanhost::createMesh("grid", pts, counts, ids);
        if (!vorlanhost::run("deformer -type hostOffsetDeformer -n d grid").ok())
            throw std::runtime_error("cannot create the deformer");
        shape = vorlanhost::findNode("gridShape");
        deformer = vorlanhost::findNode("d");
        MPointArray p;
        MFnMesh(shape).getPoints(p);
        points.assign(p.begin(), p.end());
    }
    MPlug plug(const char* attr) const { return MFnDependencyNode(deformer).findPlug(attr, true); }
    // Dirties the deformer through its envelope and pulls the shape's mesh.
    int evaluate(float envelope) const {
        plug("envelope").setFloat(envelope);
        return MFnMesh(shape).numVertices();
    }
};

HostScene& scene() {
    static HostScene s;
    return s;
}

void perVertex(benchmark::State& state) {
    state.counters["time_per_vertex"] =
        benchmark::Counter(static_cast<double>(kSide) * kSide,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MemcpyPoints(benchmark::State& state) {
    const std::vector<MPoint>& from = scene().points;
    std::vector<MPoint> to(from.size());
    for (auto _ : state) {
        std::memcpy(static_cast<void*>(to.data()), from.data(), from.size() * sizeof(MPoint));
        benchmark::DoNotOptimize(to.data());
    }
    perVertex(state);
}
BENCHMARK(BM_MemcpyPoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NoOpDeform(benchmark::State& state) {
    HostScene& s = scene();
    s.plug("bulk").setBool(false);
    for (auto _ : state) benchmark::DoNotOptimize(s.evaluate(0.0f));
    perVertex(state);
}
BENCHMARK(BM_NoOpDeform)->Unit(benchmark::kMillisecond)->UseRealTime();

void deformWithZeroOffset(benchmark::State& state, bool bulk) {
    HostScene& s = scene();
    s.plug("bulk").setBool(bulk);
    for (auto _ : state) benchmark::DoNotOptimize(s.evaluate(1.0f));
    perVertex(state);
}
void BM_BulkDeform(benchmark::State& state) {
    deformWithZeroOffset(state, true);
}
BENCHMARK(BM_BulkDeform)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_PointDeform(benchmark::State& state) {
    deformWithZeroOffset(state, false);
}
BENCHMARK(BM_PointDeform)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorlan::bench

int main(int argc, char** argv) {
    return vorlan::bench::runBenchmarks(argc, argv);
}
