#include "commands/CommandText.h"

#include <cctype>

namespace vorlanhost {

bool splitCommands(const std::string& text, std::vector<Statement>& out, std::string* error) {
    out.clear();
    Statement current;
    size_t statementStart = 0;
    auto finishStatement = [&](size_t end) {
        if (!current.words.empty()) {
            size_t b = statementStart;
            while (b < end && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
            current.text = text.substr(b, end - b);
            while (!current.text.empty() && std::isspace(static_cast<unsigned char>(current.text.back())))
                current.text.pop_back();
            out.push_back(current);
        }
        current = Statement();
        statementStart = end + 1;
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == ';') {
            finishStatement(i);
            ++i;
            continue;
        }
        Word w;
        if (c == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char d = text[i];
                if (d == '\\' && i + 1 < text.size()) {
                    const char e = text[i + 1];
                    w.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                    i += 2;
                    continue;
                }
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                w.text += d;
                ++i;
            }
            if (!closed) {
                if (error) *error = "unterminated string: " + text.substr(text.rfind('"'));
                return false;
            }
            if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ';') {
                if (error) *error = "a quoted string must be followed by a blank or ';'";
                return false;
            }
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ';') {
                if (text[i] == '"') {
                    if (error) *error = "unexpected '\"' inside the word '" + w.text + "'";
                    return false;
                }
                w.text += text[i++];
            }
        }
        current.words.push_back(w);
    }
    finishStatement(text.size());
    return true;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace vorlanhost
