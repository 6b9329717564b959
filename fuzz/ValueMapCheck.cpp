/*
 * Counts the words of a value map on its own, then asks parseValueMap for exactly that many
 * values. Because the count is right, a refusal has to be about a word and name its line. Accepted
 * values must be finite, survive being written and read again, and the same input must then be
 * refused when one more value is asked for.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "FuzzChecks.h"
#include "cli/ValueMap.h"

namespace vorlan::fuzz {

namespace {

constexpr const char* kName = "map.txt";

// A fixed set of blanks, independent of the locale, unlike std::isspace.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Words outside comments: what the file would have to hold one number per.
std::size_t wordCount(std::string_view text) {
    std::size_t words = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // The comment loop stops at the newline, which the blank branch then takes. A # also ends
        // a word it touches: "1.5#x 2\n3" counts 2 words, 1.5 and 3.
        if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (isBlank(text[i])) {
            ++i;
        } else {
            ++words;
            while (i < text.size() && !isBlank(text[i]) && text[i] != '#') ++i;
        }
    }
    return words;
}

}  // namespace

std::string checkValueMap(std::string_view input) {
    const std::size_t words = wordCount(input);
    std::vector<double> values;
    std::string error;
    if (!cli::parseValueMap(input, kName, words, values, error)) {
        if (!values.empty()) return "refused, yet values were left";
        // The colon in the prefix matters: the count message starts with "map.txt holds", so it
        // would be rejected here, as it should be when the requested count equals the word count.
        const std::string prefix = std::string(kName) + ":";
        if (error.compare(0, prefix.size(), prefix) != 0 || error.back() != '.')
            return "refused with a message not of the documented form: '" + error + "'";
        // Stays 0 if no digit follows the prefix, and the range test below then rejects the
        // message.
        std::size_t line = 0;
        std::size_t i = prefix.size();
        while (i < error.size() && error[i] >= '0' && error[i] <= '9')
            line = line * 10 + static_cast<std::size_t>(error[i++] - '0');
        const auto lines = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
        if (line < 1 || line > lines) return "refused naming no line of the text: '" + error + "'";
        return "";
    }
    if (values.size() != words) return "accepted with a value count other than the word count";
    std::string written;
    for (double v : values) {
        if (!std::isfinite(v)) return "accepted a value that is not finite";
        char buffer[32];
        // Without a precision, to_chars writes the shortest text that reads back to the same
        // double. That takes at most 24 characters, so 32 are enough and the result needs no error
        // test.
        written.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
        written += '\n';
    }
    std::vector<double> again;
    if (!cli::parseValueMap(written, kName, words, again, error))
        return "its written form is refused: " + error;
    // Comparing bytes tells -0.0 from 0.0. The empty test keeps null pointers away from memcmp.
    if (again.size() != values.size() ||
        (!values.empty() && std::memcmp(again.data(), values.data(), values.size() * sizeof(double)) != 0))
        return "read back from its written form, the values differ";
    // For a map of 3 words this is "map.txt holds 3 values but the scales mesh has 4 vertices."
    // The comparison is exact, so a change to the reader's wording must be made here too.
    const std::string expected = std::string(kName) + " holds " + std::to_string(words) +
                                 " values but the scales mesh has " + std::to_string(words + 1) +
                                 " vertices.";
    // The vector still holds the values of the previous read, so requiring it to be empty also
    // tests that a refusal clears old results.
    if (cli::parseValueMap(input, kName, words + 1, again, error) || error != expected || !again.empty())
        return "one value short, it was not refused with the count message: '" + error + "'";
    return "";
}

}  // namespace vorlan::fuzz
