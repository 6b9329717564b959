// Write and parse throughput of the bind text, side by side with the floor for this format: bare
// loops that only convert the same numbers with std::to_chars (17 digits) and std::from_chars.
// The writer's own 17-digit conversion (DecimalText.h) runs in the same bare loop beside the
// library's, the before figure of the writer's numbers.
// Every benchmark reports bytes per second against the same bind text size, so the MB/s figures
// compare directly. The "allocMB" counter is what one call allocates: the parser should allocate
// about the record's size and never a second copy of the text.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <new>

#include "core/record/BindText.h"
#include "core/record/DecimalText.h"
#include "support/SyntheticBind.h"

namespace {

std::atomic<std::size_t> g_allocated{0};

}  // namespace

// Counting allocator: only totals are kept, so the measured code runs unchanged. GCC cannot see
// that these operators pair malloc with free and warns when it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    g_allocated.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using vorlan::BindData;

struct Fixture {
    BindData bind;
    std::string text;
    std::string numbersOnly;      // the text's numbers, in order, separated by single spaces
    std::vector<char> isInteger;  // per number: convert as integer or double
    std::vector<double> doubles;
    std::vector<std::int64_t> integers;

    Fixture() : bind(vorlan::testing::makeSyntheticBind(10000, 16)), text(vorlan::writeBindText(bind)) {
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
            std::size_t j = i;
            while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
            if (j == i) break;
            const std::string_view token(text.data() + i, j - i);
            const char c = token[0];
            if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
                const bool integer =
                    token.find_first_of(".eE") == std::string_view::npos && token.size() < 19;
                isInteger.push_back(integer);
                if (integer) {
                    std::int64_t v = 0;
                    std::from_chars(token.data(), token.data() + token.size(), v);
                    integers.push_back(v);
                } else {
                    double v = 0;
                    std::from_chars(token.data(), token.data() + token.size(), v);
                    doubles.push_back(v);
                }
                numbersOnly.append(token);
                numbersOnly.push_back(' ');
            }
            i = j;
        }
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void report(benchmark::State& state, std::size_t allocated) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().text.size()));
    state.counters["textMB"] = static_cast<double>(fixture().text.size()) / 1e6;
    state.counters["allocMB"] =
        static_cast<double>(allocated) / 1e6 / static_cast<double>(state.iterations());
}

void BM_WriteBindText(benchmark::State& state) {
    const Fixture& f = fixture();
    const std::size_t before = g_allocated.load();
    for (auto _ : state) benchmark::DoNotOptimize(vorlan::writeBindText(f.bind));
    report(state, g_allocated.load() - before);
}

void BM_FloorToChars(benchmark::State& state) {
    const Fixture& f = fixture();
    std::string buffer(f.text.size() + 64, ' ');
    const std::size_t before = g_allocated.load();
    for (auto _ : state) {
        char* out = buffer.data();
        char* const end = buffer.data() + buffer.size();
        std::size_t d = 0, n = 0;
        for (char integer : f.isInteger) {
            out = integer ? std::to_chars(out, end, f.integers[n++]).ptr
                          : std::to_chars(out, end, f.doubles[d++], std::chars_format::general, 17).ptr;
            *out++ = ' ';
        }
        benchmark::DoNotOptimize(out);
    }
    report(state, g_allocated.load() - before);
}

void BM_FloorPrecise17(benchmark::State& state) {
    const Fixture& f = fixture();
    std::string buffer(f.text.size() + 64, ' ');
    const std::size_t before = g_allocated.load();
    for (auto _ : state) {
        char* out = buffer.data();
        char* const end = buffer.data() + buffer.size();
        std::size_t d = 0, n = 0;
        for (char integer : f.isInteger) {
            out = integer ? std::to_chars(out, end, f.integers[n++]).ptr
                          : vorlan::writePrecise17(out, f.doubles[d++]);
            *out++ = ' ';
        }
        benchmark::DoNotOptimize(out);
    }
    report(state, g_allocated.load() - before);
}

void BM_ParseBindText(benchmark::State& state) {
    const Fixture& f = fixture();
    BindData out;
    std::string error;
    const std::size_t before = g_allocated.load();
    for (auto _ : state) {
        if (!vorlan::parseBindText(f.text, out, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.islands.data());
    }
    report(state, g_allocated.load() - before);
}

void BM_FloorFromChars(benchmark::State& state) {
    const Fixture& f = fixture();
    const std::size_t before = g_allocated.load();
    for (auto _ : state) {
        const char* p = f.numbersOnly.data();
        const char* const end = p + f.numbersOnly.size();
        double sum = 0.0;
        for (char integer : f.isInteger) {
            if (integer) {
                std::int64_t v;
                p = std::from_chars(p, end, v).ptr + 1;
                sum += static_cast<double>(v);
            } else {
                double v;
                p = std::from_chars(p, end, v).ptr + 1;
                sum += v;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    report(state, g_allocated.load() - before);
}

BENCHMARK(BM_WriteBindText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorToChars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorPrecise17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseBindText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFromChars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
