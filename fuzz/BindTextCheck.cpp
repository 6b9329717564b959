/*
 * Feeds one input to parseBindText and checks that it keeps its promises either way. A refusal
 * must carry a message in one of the accepted forms. An acceptance must leave the message empty
 * and the vertex count in step with the scale ids, and then the parsed data goes through
 * writeBindText, the parser and writeBindText again.
 */
#include "FuzzChecks.h"

#include "core/record/BindText.h"

namespace vorlan::fuzz {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string checkBindText(std::string_view input) {
    BindData bind;
    std::string error;
    if (!parseBindText(input, bind, error)) {
        // The empty test comes first because back() needs at least one character.
        if (error.empty() || error.back() != '.' ||
            !(startsWith(error, "bindData") || startsWith(error, "unsupported bindData version")))
            return "refused with a message not of the documented form: '" + error + "'";
        return "";
    }
    if (!error.empty()) return "accepted, yet a message was left: '" + error + "'";
    // A negative vertexCount turns into a huge size_t in the cast, so it fails here too.
    if (static_cast<std::size_t>(bind.vertexCount) != bind.scaleIds.size())
        return "accepted with vertexCount " + std::to_string(bind.vertexCount) + " but " +
               std::to_string(bind.scaleIds.size()) + " scale ids";

    const std::string first = writeBindText(bind);
    BindData again;
    if (!parseBindText(first, again, error)) return "its written form is refused: " + error;
    const std::string second = writeBindText(again);
    // The first written text is the reference, not the input, so an input may be laid out
    // differently from what the writer produces.
    if (second != first) {
        std::size_t at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
        // When one text is a prefix of the other, the index equals the shorter length. substr
        // accepts that and gives an empty string.
        return "written twice, the texts differ from byte " + std::to_string(at) + ": '" +
               first.substr(at, 60) + "' then '" + second.substr(at, 60) + "'";
    }
    return "";
}

}  // namespace vorlan::fuzz
