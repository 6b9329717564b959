// Shared parsing for the built-in commands: flags with a fixed number of values, and objects.
// Boolean flags take an optional value ("true", "false", "on", "off", "yes", "no", "1", "0"),
// as the host's command language lets "-q" or "-q true" both be written.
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
    // Whether the flag may be given several times (its values then accumulate, as "-type mesh
    // -type transform"); otherwise the last use counts.
    bool multiUse = false;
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

// A boolean word ("true", "on", "yes", "1" and their opposites).
bool parseBool(const std::string& text, bool& out);

// The i-th value of a flag as a number (finite) or an integer; on anything else shows
// "<command>: Flag '-<flag>' expects a number, got '<value>'." and returns false.
bool flagNumber(const std::string& command, const ParsedArgs& a, const std::string& longName, size_t i,
                double& out);
bool flagInt(const std::string& command, const ParsedArgs& a, const std::string& longName, size_t i,
             int& out);
// A flag's value as a boolean, "true"/"false" style; the message names the flag on anything else.
bool flagBool(const std::string& command, const ParsedArgs& a, const std::string& longName, bool& out);

// Angles: commands take and show degrees, nodes keep radians. toDegrees gives the degrees with
// the fewest significant digits that toRadians turns back into exactly `radians`, so an angle set
// as 30 reads back as 30.
double toRadians(double degrees);
double toDegrees(double radians);

// On an unknown flag or a missing value, shows "<command>: ..." and returns false.
bool parseArgs(const std::string& command, const MArgList& args, const std::vector<FlagSpec>& specs,
               ParsedArgs& out);

// Shows "<command>: <text>" as an error and returns kFailure (or the given code).
MStatus commandError(const std::string& command, const std::string& text,
                     MStatus::MStatusCode code = MStatus::kFailure);

}  // namespace vorlanhost
