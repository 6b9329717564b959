/*
 * Turns a command's argument list into flags and objects, then reads typed values back out.
 * parseArgs stores raw strings under each flag's long name; flagNumber, flagInt and flagBool
 * convert one of them on request and leave the caller's output untouched when they report an
 * error. Those errors go through commandError, so the caller only has to return a status. The
 * angle pair stands apart from parsing.
 */
#include "commands/BuiltinCommand.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorlanhost {

bool ParsedArgs::flag(const std::string& longName, bool absent) const {
    const auto it = flags.find(longName);
    if (it == flags.end()) return absent;
    if (it->second.empty()) return true;
    const std::string& v = it->second[0];
    // Any text outside these four words counts as true, where flagBool would report an error.
    return !(v == "false" || v == "off" || v == "no" || v == "0");
}

bool parseBool(const std::string& text, bool& out) {
    for (const char* word : {"true", "on", "yes", "1"})
        if (text == word) return out = true, true;
    for (const char* word : {"false", "off", "no", "0"})
        if (text == word) return out = false, true;
    return false;
}

bool flagNumber(const std::string& command, const ParsedArgs& a, const std::string& longName, size_t i,
                double& out) {
    const std::string v = a.value(longName, i);
    const MString s(v.c_str());
    if (s.isDouble() && std::isfinite(s.asDouble())) return out = s.asDouble(), true;
    commandError(command, "Flag '-" + longName + "' expects a number, got '" + v + "'.");
    return false;
}

bool flagInt(const std::string& command, const ParsedArgs& a, const std::string& longName, size_t i,
             int& out) {
    const std::string v = a.value(longName, i);
    const MString s(v.c_str());
    if (s.isInt()) return out = s.asInt(), true;
    commandError(command, "Flag '-" + longName + "' expects an integer, got '" + v + "'.");
    return false;
}

bool flagBool(const std::string& command, const ParsedArgs& a, const std::string& longName, bool& out) {
    const auto it = a.flags.find(longName);
    if (it != a.flags.end() && it->second.empty()) return out = true, true;
    // An absent flag yields an empty string, which is no boolean word and ends in the error below,
    // so optional flags need a has() test first.
    const std::string v = a.value(longName);
    if (parseBool(v, out)) return true;
    commandError(command, "Flag '-" + longName + "' expects true or false, got '" + v + "'.");
    return false;
}

double toRadians(double degrees) {
    return degrees * (M_PI / 180.0);
}

double toDegrees(double radians) {
    const double exact = radians * (180.0 / M_PI);
    if (!std::isfinite(exact)) return exact;
    char text[40];
    // Tries ever longer decimal forms until one converts back to the same bits. For the radians of
    // 45, one digit gives 40 or 50, which fails, and two digits give 45, which matches. Seventeen
    // digits identify a double exactly, so going further could not find a new candidate.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, exact);
        const double candidate = std::strtod(text, nullptr);
        if (toRadians(candidate) == radians) return candidate;
    }
    return exact;
}

bool parseArgs(const std::string& command, const MArgList& args, const std::vector<FlagSpec>& specs,
               ParsedArgs& out) {
    for (unsigned int i = 0; i < args.length(); ++i) {
        const std::string item = args.asString(i).str();
        // A quoted item, a lone '-' and a negative number such as -5 all stay objects.
        const bool isFlag =
            !args.isQuoted(i) && item.size() > 1 && item[0] == '-' && !MString(item.c_str()).isDouble();
        if (!isFlag) {
            out.objects.push_back(item);
            continue;
        }
        const std::string name = item.substr(1);
        const FlagSpec* match = nullptr;
        for (const FlagSpec& s : specs)
            if (name == s.shortName || name == s.longName) match = &s;
        if (!match) {
            commandError(command, "Invalid flag '" + item + "'");
            return false;
        }
        std::vector<std::string> values;
        if (match->values < 0) {
            // An optional boolean value.
            if (i + 1 < args.length()) {
                // The next item is consumed only if it is one of these words: in "-q node1" the
                // flag keeps an empty list and node1 becomes an object on the next pass.
                const std::string next = args.asString(i + 1).str();
                for (const char* word : {"true", "false", "on", "off", "yes", "no", "1", "0"})
                    if (next == word) {
                        values.push_back(next);
                        ++i;
                        break;
                    }
            }
            out.flags[match->longName] = values;
            continue;
        }
        for (int k = 0; k < match->values; ++k) {
            if (i + 1 >= args.length()) {
                commandError(command, "Flag '" + item + "' must be passed a value");
                return false;
            }
            // Taken as it stands, even with a leading dash, so "-5" can be a value.
            values.push_back(args.asString(++i).str());
        }
        if (match->multiUse) {
            auto& all = out.flags[match->longName];
            all.insert(all.end(), values.begin(), values.end());
        } else {
            // A flag declared with 0 values stores an empty list here, which is what makes has()
            // true for it.
            out.flags[match->longName] = values;
        }
    }
    return true;
}

MStatus commandError(const std::string& command, const std::string& text, MStatus::MStatusCode code) {
    MGlobal::displayError(MString((command + ": " + text).c_str()));
    return code;
}

}  // namespace vorlanhost
