/*
 * Decides whether an invocation fits its declared syntax, without running the command or changing
 * its arguments. One pass separates flags and their values from positional items; the positional
 * items are then split into declared arguments and objects, whose number is checked last. Flag
 * values and declared arguments share one conversion test, which returns the words for the
 * message. The first misfit is displayed and ends the check.
 */
#include "commands/SyntaxCheck.h"

#include <maya/MGlobal.h>

#include <cmath>

#include "commands/BuiltinCommand.h"

namespace vorlanhost {

namespace {

// Always returns false, so that a check can report and leave in one return statement.
bool fail(const std::string& command, const std::string& text) {
    MGlobal::displayError(MString((command + ": " + text).c_str()));
    return false;
}

// A lone "-" is too short to be a flag and counts as positional, as does a number such as "-5".
bool isFlag(const MArgList& args, unsigned int i) {
    const MString item = args.asString(i);
    const std::string& s = item.str();
    return !args.isQuoted(i) && s.size() > 1 && s[0] == '-' && !item.isDouble();
}

// Empty when `text` converts to `type`; else what the flag expects, in the words of the
// built-in commands' own messages.
std::string mismatch(MSyntax::MArgType type, const MString& text) {
    switch (type) {
        case MSyntax::kLong:
            return text.isInt() ? "" : "an integer";
        case MSyntax::kUnsigned:
            // The integer test comes first, so asInt only reads text that converts; "-1" passes it
            // and is then refused for its sign.
            return text.isInt() && text.asInt() >= 0 ? "" : "an unsigned integer";
        case MSyntax::kDouble:
        case MSyntax::kDistance:
        case MSyntax::kAngle:
        case MSyntax::kTime:
            // Infinity and NaN can be parsed as doubles, so the finite test has to refuse them
            // separately.
            return text.isDouble() && std::isfinite(text.asDouble()) ? "" : "a number";
        case MSyntax::kBoolean: {
            bool ignored = false;
            return parseBool(text.str(), ignored) ? "" : "true or false";
        }
        default:
            return "";
    }
}

}  // namespace

bool checkSyntax(const std::string& command, const MSyntax& syntax, const MArgList& args) {
    std::vector<unsigned int> positional;
    for (unsigned int i = 0; i < args.length(); ++i) {
        if (!isFlag(args, i)) {
            positional.push_back(i);
            continue;
        }
        const std::string item = args.asString(i).str();
        // Flags are declared as the user writes them ("-sc"); a name without its dash works too.
        const auto named = [&item](const std::string& declared) {
            return declared == item || "-" + declared == item;
        };
        const std::vector<MSyntax::MArgType>* types = nullptr;
        for (const auto& f : syntax.flags())
            if (named(f.shortName) || named(f.longName)) types = &f.args;
        if (!types) return fail(command, "Invalid flag '" + item + "'");
        for (MSyntax::MArgType type : *types) {
            // Advancing the outer index consumes the value, so it is never tested as a flag. For a
            // one-value flag at index 2, the value is item 3 and the outer loop resumes at 4.
            if (++i >= args.length()) return fail(command, "Flag '" + item + "' must be passed a value");
            const MString value = args.asString(i);
            const std::string expected = mismatch(type, value);
            if (!expected.empty())
                return fail(command,
                            "Flag '" + item + "' expects " + expected + ", got '" + value.str() + "'.");
        }
    }
    const std::vector<MSyntax::MArgType>& declared = syntax.commandArgs();
    if (positional.size() < declared.size()) return fail(command, "Not enough objects or values.");
    for (size_t k = 0; k < declared.size(); ++k) {
        const MString value = args.asString(positional[k]);
        const std::string expected = mismatch(declared[k], value);
        if (!expected.empty())
            return fail(command, "Argument " + std::to_string(k + 1) + " expects " + expected + ", got '" +
                                     value.str() + "'.");
    }
    // Cannot wrap around, because too few positional items were refused above. Three items with
    // one declared argument leave two objects.
    const size_t objects = positional.size() - declared.size();
    const bool none = syntax.objectFormat() == MSyntax::kNone;
    if (objects > (none ? 0u : syntax.maxObjects())) return fail(command, "Too many objects or values.");
    const bool fromSelection = objects == 0 && syntax.selectionAsDefault();
    if (!none && !fromSelection && objects < syntax.minObjects())
        return fail(command, "Not enough objects or values.");
    return true;
}

}  // namespace vorlanhost
