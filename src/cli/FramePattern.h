// Frame-numbered file names such as "body.%04d.obj".
//
// A pattern holds exactly one printf-style integer field: '%', an optional '0' flag, an optional
// width of at most two digits, and 'd'. Nothing else is accepted (no other conversions, no
// second field, no '%%'), and the name is built by this code, never by printf, so a file name can
// never act as a format string.
#pragma once

#include <cstdint>
#include <string>

namespace vorlan::cli {

struct FramePattern {
    std::string prefix;
    std::string suffix;
    bool zeroPad = false;
    int width = 0;
};

struct FramePatternResult {
    bool ok = false;
    std::string error;  // why the text is not a pattern
    FramePattern pattern;
};

FramePatternResult parseFramePattern(const std::string& text);

// The name of one frame, as printf would format the field (a negative frame keeps its sign in
// front of the padding zeros).
std::string formatFrame(const FramePattern& pattern, std::int32_t frame);

struct FrameRange {
    std::int32_t first = 0;
    std::int32_t last = 0;  // inclusive, >= first
};

// "A:B" with integers A <= B. False with a message otherwise.
bool parseFrameRange(const std::string& text, FrameRange& range, std::string& error);

}  // namespace vorlan::cli
