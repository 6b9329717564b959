// Doubles as the bind text prints them: exactly what printf's "%.17g" (and std::to_chars with the
// general format at precision 17) prints, so every value reads back bit-exact. Internal to the
// record folder; not part of the public API.
#pragma once

namespace vorlan {

// Longest output: sign, 17 digits, point, "e-308".
constexpr int kMaxPrecise17Chars = 24;

// Writes `value` to `out` (room for kMaxPrecise17Chars) and returns the end of what it wrote.
// Byte for byte std::to_chars(out, end, value, std::chars_format::general, 17) for every double,
// the non-finite ones included.
char* writePrecise17(char* out, double value);

}  // namespace vorlan
