/*
 * Splits a frame-numbered file name into the text before its field, the field's padding and the
 * text after it, then puts names back together from those parts for a given frame. Parsing settles
 * every format question once, so formatting has no failure path and relies on a pattern whose
 * result came back ok. The frame range reader is separate and shares only the integer helper.
 */
#include "cli/FramePattern.h"

#include <charconv>
#include <cstdlib>

namespace vorlan::cli {

namespace {

constexpr int kMaxWidthDigits = 2;

bool parseInt32(const std::string& text, std::int32_t& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return begin != end && ec == std::errc() && ptr == end;
}

}  // namespace

FramePatternResult parseFramePattern(const std::string& text) {
    FramePatternResult result;
    const std::size_t percent = text.find('%');
    if (percent == std::string::npos) {
        result.error = "'" + text + "' holds no frame field such as %04d";
        return result;
    }
    std::size_t i = percent + 1;
    FramePattern& p = result.pattern;
    if (i < text.size() && text[i] == '0') {
        p.zeroPad = true;
        ++i;
    }
    const std::size_t widthStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // The digit limit also keeps the atoi below within int range. After the flag zero is taken,
    // "%04d" leaves one width digit and "%d" leaves none, which keeps width 0.
    if (i - widthStart > static_cast<std::size_t>(kMaxWidthDigits) || i >= text.size() || text[i] != 'd') {
        result.error = "'" + text + "' has a frame field other than %d, %Nd or %0Nd";
        return result;
    }
    if (i > widthStart) p.width = std::atoi(text.substr(widthStart, i - widthStart).c_str());
    p.prefix = text.substr(0, percent);
    p.suffix = text.substr(i + 1);
    if (p.suffix.find('%') != std::string::npos) {
        result.error = "'" + text + "' must hold exactly one frame field";
        return result;
    }
    result.ok = true;
    return result;
}

std::string formatFrame(const FramePattern& pattern, std::int32_t frame) {
    // Widened first because negating the lowest 32-bit frame would overflow.
    const std::int64_t value = frame;
    const std::string digits = std::to_string(value < 0 ? -value : value);
    const std::string sign = value < 0 ? "-" : "";
    std::string field;
    // The sign counts toward the width: frame -7 with "%04d" uses 2 characters, pads 2 and gives
    // "-007".
    const std::size_t used = sign.size() + digits.size();
    const std::size_t width = static_cast<std::size_t>(pattern.width);
    const std::size_t pad = width > used ? width - used : 0;
    if (pattern.zeroPad)
        field = sign + std::string(pad, '0') + digits;
    else
        field = std::string(pad, ' ') + sign + digits;
    return pattern.prefix + field + pattern.suffix;
}

bool parseFrameRange(const std::string& text, FrameRange& range, std::string& error) {
    // The search skips the first character, so a range needs something before its colon.
    const std::size_t colon = text.find(':', text.empty() ? 0 : 1);
    if (colon == std::string::npos || !parseInt32(text.substr(0, colon), range.first) ||
        !parseInt32(text.substr(colon + 1), range.last)) {
        error = "--frames requires A:B with two integers, found '" + text + "'.";
        return false;
    }
    if (range.last < range.first) {
        error = "--frames A:B requires A <= B, found '" + text + "'.";
        return false;
    }
    return true;
}

}  // namespace vorlan::cli
