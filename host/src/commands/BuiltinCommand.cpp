#include "commands/BuiltinCommand.h"

namespace vorlanhost {

bool ParsedArgs::flag(const std::string& longName, bool absent) const {
    const auto it = flags.find(longName);
    if (it == flags.end()) return absent;
    if (it->second.empty()) return true;
    const std::string& v = it->second[0];
    return !(v == "false" || v == "off" || v == "no" || v == "0");
}

bool parseArgs(const std::string& command, const MArgList& args, const std::vector<FlagSpec>& specs,
               ParsedArgs& out) {
    for (unsigned int i = 0; i < args.length(); ++i) {
        const std::string item = args.asString(i).str();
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
            values.push_back(args.asString(++i).str());
        }
        out.flags[match->longName] = values;
    }
    return true;
}

MStatus commandError(const std::string& command, const std::string& text, MStatus::MStatusCode code) {
    MGlobal::displayError(MString((command + ": " + text).c_str()));
    return code;
}

}  // namespace vorlanhost
