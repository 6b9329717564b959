// pairPenetration against the plain all-axes separating-axis test and libccd's GJK+EPA
// penetration (tolerance 1e-8) on the same pairs, in one run.
//
// Pairs: 24-point random hulls and 16-gon prisms 0.05 thick (plates), each set either
// overlapping or separated with overlapping bounds (so the bounds test does not answer). Queries:
// a first call on a new pair geometry (axes enumerated, projected and stored), a replay from a
// complete storage (one dot product per stored axis), and, for separated pairs, a hit on the
// cached separating axis. Each iteration is one query on the next of 64 pairs, so the time per
// iteration is the time per query. Before timing, every depth is checked against the plain test.
// GJK+EPA converges to the depth only within its tolerance, so its agreement with ours is
// reported, not enforced: the counter depthDiffMax is the largest |GJK+EPA - ours| over the 64
// pairs (separated pairs count 0 when GJK finds them apart).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <ccd/ccd.h>

#include "../tests/support/ConvexFixtures.h"
#include "BenchMain.h"
#include "core/solve/collision/SeparatingAxes.h"

namespace vorlan {
namespace {

constexpr int kPairs = 64;
constexpr std::size_t kLargeBudget = std::size_t{1} << 30;

struct Pair {
    Shape a, b;
    Vec3 offsetB;
    double depth = 0.0;  // the plain test's answer
};

enum class Kind { Hull24, Prism16 };
enum class State { Overlapping, Separated };

Shape makeShape(std::mt19937_64& rng, Kind kind) {
    SolveSettings settings;
    settings.collisionScale = 1.0;
    BindIsland island;
    if (kind == Kind::Hull24) {
        island = fixtures::hullIsland(fixtures::ellipsoidPoints(rng, 24, {0.6, 0.45, 0.35}));
        settings.collisionMode = CollisionMode::ConvexHull;
    } else {
        island = fixtures::baseIsland();
        island.radius = 0.5;
        settings.collisionMode = CollisionMode::Radius;
        settings.collisionThickness = 0.05;
    }
    return buildCollisionShape(island, fixtures::randomPose(rng, 0.0), {0, 0, 1}, settings, nullptr, false,
                               true);
}

std::vector<Pair> makePairs(Kind kind, State state) {
    std::mt19937_64 rng(kind == Kind::Hull24 ? 17 : 23);
    std::uniform_real_distribution<double> offset(-1.0, 1.0);
    std::vector<Pair> pairs;
    while (pairs.size() < kPairs) {
        Pair p;
        p.a = makeShape(rng, kind);
        p.b = makeShape(rng, kind);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            p.offsetB = {offset(rng), offset(rng), kind == Kind::Prism16 ? 0.1 * offset(rng) : offset(rng)};
            if (!boundsOverlap(p.a, {}, p.b, p.offsetB)) continue;
            const fixtures::PlainResult plain = fixtures::plainPenetration(p.a, {}, p.b, p.offsetB);
            if (std::fabs(plain.minOverlap - plain.threshold) < 1e-9) continue;
            if ((plain.depth > 0.0) != (state == State::Overlapping)) continue;
            p.depth = plain.depth;
            pairs.push_back(p);
            break;
        }
    }
    for (Pair& p : pairs) {
        PairGeometry g;
        std::size_t budget = kLargeBudget;
        const double depth = pairPenetration(p.a, {}, p.b, p.offsetB, g, budget);
        if (std::fabs(depth - p.depth) > 1e-9) {
            std::fprintf(stderr, "depth %.17g differs from the plain test's %.17g\n", depth, p.depth);
            std::abort();
        }
    }
    return pairs;
}

void firstCall(benchmark::State& st, Kind kind, State state) {
    const std::vector<Pair> pairs = makePairs(kind, state);
    std::size_t i = 0;
    for (auto _ : st) {
        const Pair& p = pairs[i++ % kPairs];
        PairGeometry g;
        std::size_t budget = kLargeBudget;
        benchmark::DoNotOptimize(pairPenetration(p.a, {}, p.b, p.offsetB, g, budget));
    }
}

void replay(benchmark::State& st, Kind kind, State state) {
    const std::vector<Pair> pairs = makePairs(kind, state);
    std::vector<PairGeometry> geometries(kPairs);
    for (int k = 0; k < kPairs; ++k) {
        std::size_t budget = kLargeBudget;
        visitSeparatingAxes(pairs[k].a, pairs[k].b, geometries[k], budget, PrecomputeVisitor{});
        geometries[k].cacheSeparatingAxis = false;  // keep replaying, never answer from a cached axis
    }
    std::size_t i = 0;
    for (auto _ : st) {
        const std::size_t k = i++ % kPairs;
        std::size_t budget = 0;
        benchmark::DoNotOptimize(
            pairPenetration(pairs[k].a, {}, pairs[k].b, pairs[k].offsetB, geometries[k], budget));
    }
}

void cachedAxis(benchmark::State& st, Kind kind) {
    const std::vector<Pair> pairs = makePairs(kind, State::Separated);
    std::vector<PairGeometry> geometries(kPairs);
    for (int k = 0; k < kPairs; ++k) {
        std::size_t budget = 0;
        pairPenetration(pairs[k].a, {}, pairs[k].b, pairs[k].offsetB, geometries[k], budget);
    }
    std::size_t i = 0;
    for (auto _ : st) {
        const std::size_t k = i++ % kPairs;
        std::size_t budget = 0;
        benchmark::DoNotOptimize(
            pairPenetration(pairs[k].a, {}, pairs[k].b, pairs[k].offsetB, geometries[k], budget));
    }
}

void plainTest(benchmark::State& st, Kind kind, State state) {
    const std::vector<Pair> pairs = makePairs(kind, state);
    std::size_t i = 0;
    for (auto _ : st) {
        const Pair& p = pairs[i++ % kPairs];
        benchmark::DoNotOptimize(fixtures::plainPenetration(p.a, {}, p.b, p.offsetB).depth);
    }
}

// A shape moved by an offset, as libccd sees it: through its support function.
struct CcdObject {
    const Shape* shape;
    Vec3 offset;
};

void ccdSupport(const void* object, const ccd_vec3_t* direction, ccd_vec3_t* out) {
    const auto& o = *static_cast<const CcdObject*>(object);
    const Vec3 d{direction->v[0], direction->v[1], direction->v[2]};
    const Point* best = &o.shape->vertices[0];
    double bestDot = dot(best->asVector(), d);
    for (const Point& p : o.shape->vertices) {
        const double h = dot(p.asVector(), d);
        if (h > bestDot) {
            bestDot = h;
            best = &p;
        }
    }
    const Vec3 v = best->asVector() + o.offset;
    ccdVec3Set(out, v.x, v.y, v.z);
}

void ccdCenter(const void* object, ccd_vec3_t* out) {
    const auto& o = *static_cast<const CcdObject*>(object);
    const Vec3 c = o.shape->worldCentroid.asVector() + o.offset;
    ccdVec3Set(out, c.x, c.y, c.z);
}

// GJK+EPA penetration depth of a pair, 0 when GJK finds it apart.
double gjkEpaDepth(const Pair& p) {
    ccd_t ccd;
    CCD_INIT(&ccd);
    ccd.support1 = ccdSupport;
    ccd.support2 = ccdSupport;
    ccd.center1 = ccdCenter;
    ccd.center2 = ccdCenter;
    ccd.epa_tolerance = 1e-8;
    const CcdObject a{&p.a, {}}, b{&p.b, p.offsetB};
    ccd_real_t depth = 0.0;
    ccd_vec3_t direction, position;
    return ccdGJKPenetration(&a, &b, &ccd, &depth, &direction, &position) == 0 ? depth : 0.0;
}

void gjkEpa(benchmark::State& st, Kind kind, State state) {
    const std::vector<Pair> pairs = makePairs(kind, state);
    double worst = 0.0;
    for (const Pair& p : pairs) worst = std::max(worst, std::fabs(gjkEpaDepth(p) - p.depth));
    std::size_t i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(gjkEpaDepth(pairs[i++ % kPairs]));
    st.counters["depthDiffMax"] = worst;
}

void registerAll() {
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {{"hull24", Kind::Hull24}, {"prism16", Kind::Prism16}};
    const struct {
        const char* name;
        State state;
    } states[] = {{"overlapping", State::Overlapping}, {"separated", State::Separated}};
    for (const auto& k : kinds) {
        for (const auto& s : states) {
            const std::string suffix = std::string("/") + k.name + "/" + s.name;
            benchmark::RegisterBenchmark(("plainAllAxes" + suffix).c_str(), plainTest, k.kind, s.state);
            benchmark::RegisterBenchmark(("gjkEpa" + suffix).c_str(), gjkEpa, k.kind, s.state);
            benchmark::RegisterBenchmark(("firstCall" + suffix).c_str(), firstCall, k.kind, s.state);
            benchmark::RegisterBenchmark(("replay" + suffix).c_str(), replay, k.kind, s.state);
        }
        benchmark::RegisterBenchmark((std::string("cachedAxis/") + k.name + "/separated").c_str(), cachedAxis,
                                     k.kind);
    }
}

}  // namespace
}  // namespace vorlan

int main(int argc, char** argv) {
    vorlan::registerAll();
    return vorlan::bench::runBenchmarks(argc, argv);
}
