// How the readers show a piece of a file in a message: a message must stay one readable line of
// text whatever the file held (binary garbage, a terminal escape, a megabyte-long word).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlan::io {

// Longest part of a token a message shows; a longer token is cut there and "..." follows.
constexpr std::size_t kMessageTokenBytes = 64;

// The token in single quotes, every byte outside printable ASCII written as \xNN and the
// backslash doubled; cut after kMessageTokenBytes bytes of the token ("'abc...'").
std::string quotedToken(std::string_view token);

}  // namespace vorlan::io
