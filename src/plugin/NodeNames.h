// Names the plug-in gives the nodes it creates, made from names the user chose.
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

// A name every node accepts: each character that is not an ASCII letter, digit or underscore
// becomes an underscore ("my:deformer 1" -> "my_deformer_1"), and a name that would be empty or
// start with a digit gets an underscore in front ("1abc" -> "_1abc", "" -> "_"). A multi-byte
// character becomes one underscore per byte.
std::string sanitizeNodeName(std::string_view text);

}  // namespace vorlan
