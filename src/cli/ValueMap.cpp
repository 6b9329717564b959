/*
 * Reads a value file in one pass, skipping blanks and comments and turning every other run of
 * characters into a number, then compares the total with the expected count. Any failure leaves
 * the list empty, so no partial map reaches the caller.
 */
#include "cli/ValueMap.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "io/MessageText.h"

namespace vorlan::cli {

bool parseValueMap(std::string_view text, const std::string& name, std::size_t expectedCount,
                   std::vector<double>& values, std::string& error) {
    values.clear();
    values.reserve(expectedCount);
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            // Only '\n' advances the line number, so "\r\n" counts once. A comment stops before
            // its newline for the same reason.
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            // '#' ends a word even without a space, so "0.5#left" reads as 0.5.
            std::size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' &&
                   text[end] != '\r' && text[end] != '\f' && text[end] != '\v' && text[end] != '#')
                ++end;
            std::string_view token = text.substr(i, end - i);
            // from_chars refuses a plus sign, so one is dropped, but "+-1" keeps its plus and
            // fails.
            if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
            double value = 0.0;
            const char* tokenEnd = token.data() + token.size();
            const auto [ptr, ec] = std::from_chars(token.data(), tokenEnd, value);
            if (ec != std::errc() || ptr != tokenEnd || !std::isfinite(value)) {
                error = name + ":" + std::to_string(line) + ": " + io::quotedToken(text.substr(i, end - i)) +
                        " is not a finite number.";
                values.clear();
                return false;
            }
            values.push_back(value);
            i = end;
        }
    }
    if (values.size() != expectedCount) {
        error = name + " holds " + std::to_string(values.size()) + " values but the scales mesh has " +
                std::to_string(expectedCount) + " vertices.";
        values.clear();
        return false;
    }
    return true;
}

}  // namespace vorlan::cli
