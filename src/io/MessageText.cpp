/*
 * Makes file text printable for messages; the cut comes before escaping, so the result can be
 * longer than the limit.
 */
#include "io/MessageText.h"

namespace vorlan::io {

std::string quotedToken(std::string_view token) {
    static constexpr char kHex[] = "0123456789abcdef";
    const bool cut = token.size() > kMessageTokenBytes;
    if (cut) token = token.substr(0, kMessageTokenBytes);
    std::string out = "'";
    for (const char c : token) {
        // Where char is signed, bytes from 0x80 up would otherwise give negative indices into
        // kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out + (cut ? "...'" : "'");
}

}  // namespace vorlan::io
