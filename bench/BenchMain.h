// Shared main of the benchmark programs.
//
// Freed memory stays in the process, as it does in a long-running host after its first
// evaluations. Without this, glibc hands tens of megabytes of per-evaluation buffers back to the
// kernel after every call and the figures measure page faults (very slow on virtual machines)
// instead of the algorithms. Pass --default_allocator to measure that case.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

namespace vorlan::bench {

inline int runBenchmarks(int argc, char** argv) {
    bool defaultAllocator = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--default_allocator")
            defaultAllocator = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (!defaultAllocator) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vorlan::bench
