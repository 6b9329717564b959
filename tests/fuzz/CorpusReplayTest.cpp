// Every input kept for the fuzz targets (the seeds, the minimised corpus of past runs, and every
// input that once failed), replayed through the same checks the fuzzer applies: each one
// gets an answer of the documented form and survives its round trip. A reader change that
// breaks any of them fails here, in the ordinary suite, without running the fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzChecks.h"

namespace vorlan::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> keptInputs(const std::string& target) {
    std::vector<fs::path> files;
    for (const char* kind : {"seeds", "corpus", "regressions"}) {
        const fs::path folder = fs::path(VORLAN_FUZZ_DIR) / kind / target;
        if (!fs::is_directory(folder)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
}

TEST(FuzzCorpus, EveryKeptInputPassesItsTargetsCheck) {
    for (const Target& target : kTargets) {
        SCOPED_TRACE(target.name);
        const std::vector<fs::path> files = keptInputs(target.name);
        EXPECT_FALSE(files.empty()) << "no seeds for " << target.name;
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            ASSERT_TRUE(in) << file;
            const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(target.check(input), "") << file;
        }
    }
}

}  // namespace
}  // namespace vorlan::fuzz
