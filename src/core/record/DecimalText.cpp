// The 17 significant digits of a double, fast and exact.
//
// The library's precision formatting finds the digits of any double with big-number arithmetic
// and costs several hundred instructions a value; a bind text holds tens of millions of them.
// Most are of moderate size (coordinates, unit vector components, barycentric weights), and
// there the exact answer fits in 128-bit integers: a finite double is m * 2^e with m < 2^53, and
// for -120 <= e <= 0 and a scale 10^p with 0 <= p <= 19 (below 2^64), m * 10^p is an exact
// 128-bit product. Shifting it right by -e gives the integer part q of value * 10^p and the
// shifted-out bits the exact remainder, so q is rounded to nearest with ties to even, as
// printf does on the exact binary value. p is chosen so that q has exactly 17 digits; then
// "%.17g" prints the fixed notation (the decimal exponent lies in [-4, 17) there), trailing
// zeros of the fraction removed. Every other value (zero aside, which is written directly) goes
// to std::to_chars, so the output is the library's for every double.
#include "core/record/DecimalText.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace vorlan {

namespace {

using U128 = unsigned __int128;

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The 8 digits of v < 10^8, zero-padded.
void eightDigits(char* out, std::uint32_t v) {
    const std::uint32_t hi = v / 10000, lo = v % 10000;
    std::memcpy(out, kTwoDigits + 2 * (hi / 100), 2);
    std::memcpy(out + 2, kTwoDigits + 2 * (hi % 100), 2);
    std::memcpy(out + 4, kTwoDigits + 2 * (lo / 100), 2);
    std::memcpy(out + 6, kTwoDigits + 2 * (lo % 100), 2);
}

char* viaLibrary(char* out, double value) {
    return std::to_chars(out, out + kMaxPrecise17Chars, value, std::chars_format::general, 17).ptr;
}

}  // namespace

char* writePrecise17(char* out, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((1ull << 52) - 1);
    if (biased == 0 && fraction == 0) {
        if (negative) *out++ = '-';
        *out++ = '0';
        return out;
    }
    // Subnormals, infinities and NaN have no implicit bit; they go to the library.
    if (biased == 0 || biased == 0x7ff) return viaLibrary(out, value);
    const std::uint64_t m = fraction | (1ull << 52);
    const int e = biased - 1075;  // value = m * 2^e
    if (e > 0 || e < -120) return viaLibrary(out, value);
    const int shift = -e;

    // value lies in [2^(e+52), 2^(e+53)); its decimal exponent is floor((e + 52) log10 2) or one
    // more. Start from the estimate and correct p until q has 17 digits.
    const int binaryExponent = e + 52;
    int decimalExponent = (binaryExponent * 78913) >> 18;  // floor(binaryExponent * log10 2), near
    U128 product = 0;
    std::uint64_t q = 0;
    for (int attempt = 0;; ++attempt) {
        const int p = 16 - decimalExponent;
        if (p < 0 || p > 19 || attempt == 3) return viaLibrary(out, value);
        product = static_cast<U128>(m) * kPow10[p];
        const U128 whole = product >> shift;
        if (whole < kPow10[16]) {
            --decimalExponent;
        } else if (whole >= kPow10[17]) {
            ++decimalExponent;
        } else {
            q = static_cast<std::uint64_t>(whole);
            break;
        }
    }
    // Round to nearest, ties to even, on the exact remainder.
    if (shift > 0) {
        const U128 remainder = product - (static_cast<U128>(q) << shift);
        const U128 half = static_cast<U128>(1) << (shift - 1);
        if (remainder > half || (remainder == half && (q & 1) != 0)) ++q;
    }
    if (q == kPow10[17]) {
        q = kPow10[16];
        ++decimalExponent;
    }
    // "%.17g" prints fixed notation for decimal exponents in [-4, 17), exponent notation beyond.
    if (decimalExponent < -4 || decimalExponent >= 17) return viaLibrary(out, value);

    char digits[24];
    digits[0] = static_cast<char>('0' + q / kPow10[16]);
    const std::uint64_t rest = q % kPow10[16];
    eightDigits(digits + 1, static_cast<std::uint32_t>(rest / kPow10[8]));
    eightDigits(digits + 9, static_cast<std::uint32_t>(rest % kPow10[8]));
    int last = 16;  // the last digit kept: trailing zeros of the fraction go
    while (last > 0 && digits[last] == '0') --last;

    if (negative) *out++ = '-';
    if (decimalExponent >= 0) {
        const int whole = decimalExponent + 1;
        std::memcpy(out, digits, static_cast<std::size_t>(whole));
        out += whole;
        if (last >= whole) {
            *out++ = '.';
            const int n = last - whole + 1;
            std::memcpy(out, digits + whole, static_cast<std::size_t>(n));
            out += n;
        }
        return out;
    }
    *out++ = '0';
    *out++ = '.';
    for (int z = 0; z < -decimalExponent - 1; ++z) *out++ = '0';
    std::memcpy(out, digits, static_cast<std::size_t>(last + 1));
    return out + last + 1;
}

}  // namespace vorlan
