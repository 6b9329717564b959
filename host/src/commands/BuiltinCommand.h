// Shared parsing for the built-in commands: flags with a fixed number of values, and objects.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <maya/MArgList.h>
#include <maya/MGlobal.h>
#include <maya/MPxCommand.h>

#include "session/Host.h"

namespace vorlanhost {

struct FlagSpec {
    const char* shortName;
    const char* longName;
    int values;  // how many values follow the flag; -1: an optional boolean value
};

struct ParsedArgs {
    std::map<std::string, std::vector<std::string>> flags;  // by long name; values of the last use
    std::vector<std::string> objects;
    bool has(const std::string& longName) const { return flags.count(longName) > 0; }
    std::string value(const std::string& longName, size_t i = 0) const {
        const auto it = flags.find(longName);
        return it == flags.end() || i >= it->second.size() ? std::string() : it->second[i];
    }
    // A boolean flag value ("true", "on", "1" ...); a flag given without a value means true.
    bool flag(const std::string& longName, bool absent) const;
};

// On an unknown flag or a missing value, shows "<command>: ..." and returns false.
bool parseArgs(const std::string& command, const MArgList& args, const std::vector<FlagSpec>& specs,
               ParsedArgs& out);

// Shows "<command>: <text>" as an error and returns kFailure (or the given code).
MStatus commandError(const std::string& command, const std::string& text,
                     MStatus::MStatusCode code = MStatus::kFailure);

}  // namespace vorlanhost
