// Runs the peak memory probe (tests/probe/PeakMemoryProbe.cpp) in a process of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The sanitizers replace the allocator: AddressSanitizer maps its arenas ahead of use and pads
// every block, ThreadSanitizer keeps shadow memory beside every page. Under either, an
// address-space limit does not starve an allocation the way it does ours, and a peak-memory
// budget measures the sanitizer, not our code.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORLAN_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORLAN_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace vorlan::testing {

#ifdef VORLAN_SANITIZED_ALLOCATOR
inline constexpr bool kPeakMemoryIsOurs = false;
#else
inline constexpr bool kPeakMemoryIsOurs = true;
#endif

struct ProbeRun {
    bool ran = false;
    std::uint64_t peakBytes = 0;  // the probe process's peak resident size
    std::string result;           // what the probed call returned, as the probe printed it
};

// `arguments` are plain words (no quoting is done).
inline ProbeRun runPeakMemoryProbe(const std::string& arguments) {
    ProbeRun run;
    FILE* pipe = popen((std::string(VORLAN_PEAK_MEMORY) + " " + arguments).c_str(), "r");
    if (pipe == nullptr) return run;
    std::string output;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    const std::size_t peak = output.find("peakBytes "), result = output.find("\nresult ");
    if (status != 0 || peak != 0 || result == std::string::npos) return run;
    run.ran = true;
    run.peakBytes = std::stoull(output.substr(10, result - 10));
    run.result = output.substr(result + 8);
    if (!run.result.empty() && run.result.back() == '\n') run.result.pop_back();
    return run;
}

}  // namespace vorlan::testing
