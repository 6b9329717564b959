/*
 * Builds the quoted argument in one pass over the characters, so `a"b` comes out as `"a\"b"` and
 * an empty text as a pair of quotes.
 */
#include "plugin/CommandText.h"

#include <string>

namespace vorlan {

MString quoteCommandArgument(const MString& text) {
    int length = 0;
    const char* chars = text.asChar(length);
    std::string out;
    out.reserve(static_cast<std::size_t>(length) + 2);
    out += '"';
    for (int i = 0; i < length; ++i) {
        if (chars[i] == '"' || chars[i] == '\\') out += '\\';
        out += chars[i];
    }
    out += '"';
    return MString(out.c_str(), static_cast<int>(out.size()));
}

}  // namespace vorlan
