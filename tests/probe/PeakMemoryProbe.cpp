// Runs one hostile input through a core function in a process of its own and prints the
// process's peak resident memory (getrusage's ru_maxrss) with what the call returned. The tests
// run it, so a figure is never polluted by the memory earlier tests left in their own process.
//
//   vorlan_peak_memory bindText FIELD BYTES
//       parses a corrupt bind text of BYTES bytes whose FIELD count is as large as the text
//       length lets it be, though the text holds at most one item of it (the rest is blanks)
//   vorlan_peak_memory bindTextOutOfMemory
//       parses a valid bind text with almost no address space left to allocate
//   vorlan_peak_memory neighbours ISLANDS COUNT RADIUS
//       neighbour edges of ISLANDS islands on a unit grid
//
// Output: "peakBytes N" and "result TEXT" on two lines; exit status 2 on bad arguments.
#include <malloc.h>
#include <sys/resource.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/bind/Neighbours.h"
#include "core/record/BindText.h"
#include "support/SyntheticBind.h"

namespace {

using namespace vorlan;

std::uint64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

// The text up to and including the inflated count of `field` and at most one of its items, or
// empty for an unknown field.
std::string corruptPrefix(const std::string& field, std::size_t bytes) {
    const std::string count16 = std::to_string(bytes / 16);
    const std::string head =
        "vorlanBind 103\nvertexCount 0\ntargetTopology 0 0 5\ndriverTopology 3 1 6\nscaleIds\nislandCount ";
    const std::string island =
        "island 0 center 0 0 0 radius 1 footprint 0 0 0 1 0 0 0 0 footprintNormal 0 0 1 ";
    const std::string hulls = "hull 0 collisionHull 0 collisionTriangles 0 driverNormal 0 0 1 1 ";
    const std::string sample = "sample 0 1 2 1 0 0 0 0 0 1\n";
    if (field == "vertexCount") {
        const std::string n = std::to_string(bytes);
        return "vorlanBind 103\nvertexCount " + n + "\ntargetTopology " + n +
               " 1 5\ndriverTopology 3 1 6\nscaleIds 0 0 0";
    }
    if (field == "islandCount") return head + count16 + "\n" + island + hulls + "sampleCount 1\n" + sample;
    if (field == "hull") return head + "1\n" + island + "hull " + std::to_string(bytes / 4) + " 0 0";
    if (field == "collisionHull")
        return head + "1\n" + island + "hull 0 collisionHull " + std::to_string(bytes / 6) + " 0 0 0";
    if (field == "sampleCount")
        return head + "1\n" + island + hulls + "sampleCount " + count16 + "\n" + sample;
    if (field == "spacingEdgeCount")
        return head + "1\n" + island + hulls + "sampleCount 1\n" + sample + "spacingEdgeCount " + count16;
    return {};
}

// The process's virtual size, from /proc/self/statm (in pages).
std::uint64_t virtualBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

int report(const std::string& result) {
    std::printf("peakBytes %llu\nresult %s\n", static_cast<unsigned long long>(peakResidentBytes()),
                result.c_str());
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: vorlan_peak_memory bindText FIELD BYTES | bindTextOutOfMemory | "
                 "neighbours ISLANDS COUNT RADIUS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "bindText" && argc == 4) {
        const std::size_t bytes = std::strtoull(argv[3], nullptr, 10);
        std::string text = corruptPrefix(argv[2], bytes);
        if (text.empty() || text.size() > bytes) return usage();
        text.resize(bytes, ' ');
        BindData bind;
        std::string error;
        return report(parseBindText(text, bind, error) ? "parsed" : error);
    }
    if (what == "bindTextOutOfMemory" && argc == 2) {
        // The source record stays alive and free heap is given back, so the reader cannot
        // reuse their memory; then there is room for a few pages more than the process holds.
        const BindData source = testing::makeSyntheticBind(2000, 16);
        const std::string text = writeBindText(source);
        BindData bind;
        std::string error;
        malloc_trim(0);
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        const rlimit tight{virtualBytes() + (1u << 20), limit.rlim_max};
        setrlimit(RLIMIT_AS, &tight);
        const bool parsed = parseBindText(text, bind, error);
        setrlimit(RLIMIT_AS, &limit);
        return report(parsed ? "parsed" : error);
    }
    if (what == "neighbours" && argc == 5) {
        const std::size_t n = std::strtoull(argv[2], nullptr, 10);
        const auto k = static_cast<std::int32_t>(std::strtol(argv[3], nullptr, 10));
        const double radius = std::strtod(argv[4], nullptr);
        std::vector<BindIsland> islands(n);
        const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
        for (std::size_t i = 0; i < n; ++i) {
            islands[i].center = Point(static_cast<double>(i % side), static_cast<double>(i / side), 0.0);
            islands[i].footprintCenter = islands[i].center;
        }
        const std::vector<NeighborEdge> edges =
            neighbourEdges(islands, k, radius, RegionMode::Global, 0, DriverSurface{}, {});
        return report(std::to_string(edges.size()) + " edges");
    }
    return usage();
}
