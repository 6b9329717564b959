/*
 * Runs the command splitter on one input, then rebuilds a script from the words it returned and
 * splits that again. A refusal is judged by its message and line number. An acceptance is judged
 * first by the shape and line order of its statements, then by whether the quoted rebuild gives
 * the same words.
 */
#include <algorithm>
#include <vector>

#include "FuzzChecks.h"
#include "commands/CommandText.h"

namespace vorlan::fuzz {

std::string checkCommandText(std::string_view input) {
    const std::string text(input);
    // Counts the line after the last newline too: "a\nb" and "a\n" both have 2 lines.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    // Starts with one wordless statement in the vector. If the splitter kept it instead of
    // replacing the contents, the empty statement test below would report it.
    std::vector<vorlanhost::Statement> statements(1);
    std::string error;
    int errorLine = 0;
    if (!vorlanhost::splitCommands(text, statements, &error, &errorLine)) {
        if (error.empty()) return "refused without a message";
        if (errorLine < 1 || errorLine > lines)
            return "refused at line " + std::to_string(errorLine) + " of " + std::to_string(lines);
        return "";
    }
    std::string rewritten;
    int previousLine = 1;
    for (const vorlanhost::Statement& s : statements) {
        if (s.words.empty()) return "accepted an empty statement";
        if (s.line < previousLine || s.line > lines)
            return "a statement placed at line " + std::to_string(s.line) + " of " + std::to_string(lines);
        previousLine = s.line;
        for (const vorlanhost::Word& w : s.words) rewritten += vorlanhost::quoted(w.text) + ' ';
        // One statement goes on each line, closed by its own semicolon. A script without
        // statements gives an empty text, which must split into no statements again.
        rewritten += ";\n";
    }
    std::vector<vorlanhost::Statement> again;
    if (!vorlanhost::splitCommands(rewritten, again, &error, &errorLine))
        return "its words written back quoted are refused: " + error;
    if (again.size() != statements.size())
        return "its words written back quoted give another statement count";
    for (std::size_t i = 0; i < again.size(); ++i) {
        if (again[i].words.size() != statements[i].words.size())
            return "statement " + std::to_string(i) + " written back quoted has another word count";
        // The word counts were found equal just above, so k is in range for both statements. The
        // quoted flag must be set in the second split even where the first input had the word
        // bare.
        for (std::size_t k = 0; k < again[i].words.size(); ++k)
            if (again[i].words[k].text != statements[i].words[k].text || !again[i].words[k].quoted)
                return "statement " + std::to_string(i) + " written back quoted has another word " +
                       std::to_string(k);
    }
    return "";
}

}  // namespace vorlan::fuzz
