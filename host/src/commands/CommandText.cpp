/*
 * Splits command text in a single left-to-right pass. Each turn of the main loop consumes a
 * comment, a blank, a ';' or one whole word, while a running line count serves error messages and
 * statement positions. Words collect in the current statement, and a parallel copy of the source,
 * without comments, becomes its text. quoted is the counterpart for writing a word that splits
 * back to the same string.
 */
#include "commands/CommandText.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace vorlanhost {

namespace {

bool blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// On failure, out still holds the statements finished before the error, so callers must check the
// return value before using it.
bool splitCommands(const std::string& text, std::vector<Statement>& out, std::string* error, int* errorLine) {
    out.clear();
    Statement current;
    std::string source;  // the current statement's text, comments left out
    int line = 1;
    auto fail = [&](int at, const std::string& why) {
        if (error) *error = why;
        if (errorLine) *errorLine = at;
        return false;
    };
    auto finishStatement = [&]() {
        // Stray semicolons, as in "a;;b;", leave no words and produce no statement.
        if (!current.words.empty()) {
            const auto first = std::find_if_not(source.begin(), source.end(), blank);
            const auto last = std::find_if_not(source.rbegin(), source.rend(), blank).base();
            current.text = first < last ? std::string(first, last) : std::string();
            out.push_back(std::move(current));
        }
        current = Statement();
        source.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            // The newline itself is left for the blank branch, which counts it.
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) return fail(line, "unterminated comment");
            line += static_cast<int>(
                std::count(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(end), '\n'));
            source += ' ';
            i = end + 2;
            continue;
        }
        if (blank(c)) {
            if (c == '\n') ++line;
            source += c;
            ++i;
            continue;
        }
        if (c == ';') {
            finishStatement();
            ++i;
            continue;
        }
        Word w;
        if (current.words.empty()) current.line = line;
        const size_t start = i;
        if (c == '"') {
            const int opened = line;
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char d = text[i];
                // A backslash that is the last character of the text has nothing to escape; it is
                // kept as a plain character and the string then fails as unterminated.
                if (d == '\\' && i + 1 < text.size()) {
                    const char e = text[i + 1];
                    if (e == '\n') ++line;
                    w.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                    i += 2;
                    continue;
                }
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == '\n') ++line;
                w.text += d;
                ++i;
            }
            // Reports the line of the opening quote, as the scan has run to the end of the text by
            // now.
            if (!closed) return fail(opened, "unterminated string: " + text.substr(start, 40));
            if (i < text.size() && !blank(text[i]) && text[i] != ';')
                return fail(line, "a quoted string must be followed by a blank or ';'");
        } else {
            // A word holds at least one character, since blanks, ';', quotes and comment starts
            // were handled above; this guarantees that the main loop advances. A single slash
            // stays inside, so "a/b" is one word.
            while (i < text.size() && !blank(text[i]) && text[i] != ';') {
                if (text[i] == '"') return fail(line, "unexpected '\"' inside the word '" + w.text + "'");
                if (text[i] == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*'))
                    break;
                w.text += text[i++];
            }
        }
        // Copies the raw characters, quotes and escapes included, so the statement's text can be
        // split again into the same words.
        source.append(text, start, i - start);
        current.words.push_back(w);
    }
    // The last statement needs no ';' to be stored.
    finishStatement();
    return true;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Only these two characters need escaping, because the splitter accepts newlines and tabs
        // inside quotes as they are: a"b becomes "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace vorlanhost
