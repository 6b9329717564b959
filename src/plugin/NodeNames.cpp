#include "plugin/NodeNames.h"

namespace vorlan {

namespace {

// Locale-free on purpose: a node name must not depend on the user's locale.
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string sanitizeNodeName(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 1);
    for (const char c : text) out += isAsciiLetter(c) || isAsciiDigit(c) || c == '_' ? c : '_';
    if (out.empty() || isAsciiDigit(out.front())) out.insert(out.begin(), '_');
    return out;
}

}  // namespace vorlan
