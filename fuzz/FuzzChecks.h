// What every fuzz target asks of its reader, for any byte string: an answer (the value or a
// message of the documented form), never a crash, and for what it accepts a round trip through
// the matching writer. The fuzz harnesses and the test that replays the kept corpus call the same
// checks, so a stored input fails in the ordinary test suite exactly as it failed under the
// fuzzer.
//
// Each check returns "" when the input passes and otherwise says what went wrong.
#pragma once

#include <string>
#include <string_view>

namespace vorlan::fuzz {

// Bind text reader: a text that parses is written, parsed and written again, and the two written
// texts are byte-identical (writing is a fixpoint after one round); a refused text gets a message
// of the documented form.
std::string checkBindText(std::string_view input);

// OBJ reader: an accepted file is written, read back to the same mesh (every double bit for bit)
// and written again to the same text; a refused one gets "<name>:<line>: <problem>." with a line
// that exists, or the whole-file encoding message.
std::string checkObj(std::string_view input);

// Per-vertex value map reader, asked for as many values as the text has words: accepted values
// round-trip bit-exact through their shortest text, a count one too high is refused with the
// count message, and a refused word names a line of the text.
std::string checkValueMap(std::string_view input);

// The stand-in host's command-text splitting: the words of an accepted script, each written back
// quoted, split into the same statements of the same words, each placed on a line of the text;
// a refused script is refused with a message naming a line of the text.
std::string checkCommandText(std::string_view input);

struct Target {
    const char* name;  // the folder under fuzz/seeds/ and fuzz/regressions/, the dictionary's stem
    std::string (*check)(std::string_view);
};

inline constexpr Target kTargets[] = {
    {"bindText", checkBindText},
    {"obj", checkObj},
    {"valueMap", checkValueMap},
    {"commandText", checkCommandText},
};

}  // namespace vorlan::fuzz
