#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/record/DecimalText.h"

namespace vorlan {
namespace {

std::string ours(double v) {
    char buffer[kMaxPrecise17Chars];
    return std::string(buffer, writePrecise17(buffer, v));
}

std::string library(double v) {
    char buffer[kMaxPrecise17Chars];
    return std::string(buffer,
                       std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 17).ptr);
}

double fromBits(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The library's precision formatting is the reference: the bind text must not change by a byte.
TEST(DecimalText, PrintsWhatTheLibraryPrints) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double value;
        const char* expected;  // the library's text, spelled out where it teaches something
    };
    const Row rows[] = {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "-0"},
        {"one", 1.0, "1"},
        {"a tenth is not exact", 0.1, "0.10000000000000001"},
        {"a third", 1.0 / 3.0, "0.33333333333333331"},
        {"negative", -2.5, "-2.5"},
        // Exactly 18 significant digits ending in 5: ties, rounded to the even digit.
        {"tie below one, to even (down)", 26215.0 / 262144.0, "0.10000228881835938"},
        {"tie above 2^50, to even (down)", 1234567890123456.25, "1234567890123456.2"},
        {"tie above 2^50, to even (up)", 1234567890123456.75, "1234567890123456.8"},
        {"largest fixed exponent", 12345678901234567.0, "12345678901234568"},
        {"2^53", 9007199254740992.0, "9007199254740992"},
        {"rounds up to 1e17: exponent form", 99999999999999999.0, "1e+17"},
        {"1e17", 1e17, "1e+17"},
        {"fixed down to 1e-4", 0.000123456789, "0.000123456789"},
        {"exponent form below 1e-4", 0.0000123456789, "1.23456789e-05"},
        {"just below 1e-3", 0.00099999999999999999, "0.001"},
        {"1e-3", 0.001, "0.001"},
        {"a power of ten", 1000.0, "1000"},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
        {"largest", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {"infinity", inf, "inf"},
        {"negative infinity", -inf, "-inf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(library(row.value), row.expected);  // the reference as we understand it
        EXPECT_EQ(ours(row.value), library(row.value));
    }
    EXPECT_EQ(ours(std::numeric_limits<double>::quiet_NaN()),
              library(std::numeric_limits<double>::quiet_NaN()));
}

// Random bit patterns over the exponents where the fast path works and around its edges, and
// random short decimals (the kind a user types), whose neighbours probe every rounding case.
TEST(DecimalText, AgreesWithTheLibraryOnRandomValues) {
    std::mt19937_64 rng(5);
    int mismatches = 0;
    for (int n = 0; n < 400000 && mismatches < 5; ++n) {
        const std::uint64_t exponent = 1023 - 70 + rng() % 140;  // 2^-70 .. 2^70
        const std::uint64_t bits = (rng() & (1ull << 63)) | (exponent << 52) | (rng() & ((1ull << 52) - 1));
        const double v = fromBits(bits);
        if (ours(v) != library(v)) {
            ++mismatches;
            ADD_FAILURE() << "bits " << bits << ": " << ours(v) << " vs " << library(v);
        }
    }
    std::uniform_int_distribution<int> digits(0, 99999);
    for (int n = 0; n < 100000 && mismatches < 5; ++n) {
        const double typed = digits(rng) * std::pow(10.0, static_cast<int>(rng() % 24) - 12);
        for (double v : {typed, std::nextafter(typed, 0.0), std::nextafter(typed, 1e300)}) {
            if (ours(v) != library(v)) {
                ++mismatches;
                ADD_FAILURE() << v << ": " << ours(v) << " vs " << library(v);
            }
        }
    }
}

}  // namespace
}  // namespace vorlan
