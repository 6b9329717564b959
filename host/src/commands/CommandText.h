// Splitting command text into statements and words, as the host's command language does for
// plain command calls: words are separated by blanks (newlines included: a statement may run over
// several lines); a word in double quotes may hold blanks and ';' and resolves the escapes \",
// \\, \n, \t and \r (any other \x stands for x); ';' outside quotes ends a statement; "//"
// starts a comment to the end of the line and "/*" one up to the next "*/", both outside quotes.
// Expressions, variables and procedures are not modelled.
#pragma once

#include <string>
#include <vector>

namespace vorlanhost {

struct Word {
    std::string text;
    bool quoted = false;
};

struct Statement {
    std::vector<Word> words;  // words[0] is the command name
    std::string text;         // the statement's source text
    int line = 1;             // the line (from 1) its first word is on
};

// False (with *error and the line it is on in *errorLine) on an unterminated quote or comment,
// or a quote glued to other characters.
bool splitCommands(const std::string& text, std::vector<Statement>& out, std::string* error,
                   int* errorLine = nullptr);

// Wraps text in double quotes, with a backslash before every '"' and '\'.
std::string quoted(const std::string& text);

}  // namespace vorlanhost
