#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/Cli.h"

namespace {

// The tool's work is a few large meshes and records built once: hundreds of megabytes of fresh
// heap, which the kernel hands out a 4 KiB page at a time, a fault each, and faults are dear in
// virtual machines (a creature bind spent a quarter of its processor time in them). glibc's
// malloc offers its memory as transparent huge pages (one fault per 2 MiB) when its
// glibc.malloc.hugetlb tunable is 1, but reads tunables only when a process starts. So the tool
// starts itself once more with the tunable added, unless the environment already names it (a
// user's choice either way stands). Should that fail (no /proc), it runs as it is; the results
// are the same either way, only faster. A tool that follows the process, such as valgrind, sees
// the restart: name the tunable yourself (GLIBC_TUNABLES=glibc.malloc.hugetlb=1) to profile it.
void restartWithHugePageMalloc(char** argv) {
    constexpr const char* kTunable = "glibc.malloc.hugetlb";
    const char* current = std::getenv("GLIBC_TUNABLES");
    if (current != nullptr && std::strstr(current, kTunable) != nullptr) return;
    std::string tunables =
        current != nullptr && *current != '\0' ? std::string(current) + ":" : std::string();
    tunables += std::string(kTunable) + "=1";
    if (::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // Still here: the restart failed. The variable stays set, so nothing tries again.
}

}  // namespace

int main(int argc, char** argv) {
    restartWithHugePageMalloc(argv);
    std::ios::sync_with_stdio(false);
    return vorlan::cli::runVorlan(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
