// Splitting command text into statements and words, as the host's command language does for
// plain command calls: words are separated by blanks; a word in double quotes may hold blanks
// and ';' and resolves the escapes \" \\ \n \t \r (any other \x stands for x); ';' outside quotes
// ends a statement. Expressions, variables and procedures are not modelled.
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
};

// False (with *error) on an unterminated quote or a quote glued to other characters.
bool splitCommands(const std::string& text, std::vector<Statement>& out, std::string* error);

// Wraps text in double quotes, with a backslash before every '"' and '\'.
std::string quoted(const std::string& text);

}  // namespace vorlanhost
