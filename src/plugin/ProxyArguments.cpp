/*
 * Walks the argument list once, left to right, and fills a ProxyArguments. Each known flag
 * consumes the argument after it; a remaining argument without a leading dash is the target. For
 * "-s 2 body -mv 8" the loop visits positions 0, 2 and 3, giving scale 2, target "body" and a
 * budget of 8. On failure `out` keeps what was read up to then.
 */
#include "plugin/ProxyArguments.h"

#include <cmath>

#include <maya/MGlobal.h>

namespace vorlan {

namespace {

MStatus refuse(const MString& message) {
    MGlobal::displayError(message);
    return MStatus::kFailure;
}

}  // namespace

MStatus parseProxyArguments(const MArgList& args, ProxyArguments& out) {
    // Flags that are not given keep their defaults, and nothing survives from an earlier parse.
    out = ProxyArguments{};
    MStatus status;
    const unsigned int count = args.length(&status);
    if (!status) return status;
    for (unsigned int i = 0; i < count; ++i) {
        const MString argument = args.asString(i, &status);
        if (!status) return status;
        const auto is = [&argument](const char* shortName, const char* longName) {
            return argument == shortName || argument == longName;
        };
        const bool hasValue = i + 1 < count;
        if (is("-s", "-scale")) {
            MStatus read;
            const double value = hasValue ? args.asDouble(i + 1, &read) : 0.0;
            // Without a value `read` stays at its initial success, so a missing value needs its
            // own test.
            if (!hasValue || !read || !std::isfinite(value) || !(value > 0.0))
                return refuse("vorlanCreateProxy: -scale requires a positive number.");
            out.scale = value;
            ++i;
        } else if (is("-n", "-name")) {
            if (!hasValue) return refuse("vorlanCreateProxy: -name requires a node name.");
            // The next argument is taken whatever it looks like: "-n -s" gives the name "-s".
            out.name = args.asString(++i, &status);
            if (!status) return status;
            if (out.name.length() == 0)
                return refuse("vorlanCreateProxy: -name requires a non-empty node name.");
        } else if (is("-mv", "-maxVertices")) {
            MStatus read;
            const int value = hasValue ? args.asInt(i + 1, &read) : 0;
            if (!hasValue || !read || value < 3)
                return refuse("vorlanCreateProxy: -maxVertices requires an integer of at least 3.");
            out.maxVertices = value;
            ++i;
        } else if (argument.length() > 0 && argument.asChar()[0] == '-') {
            return refuse(MString("vorlanCreateProxy: unknown flag ") + argument + ".");
        } else if (out.hasTarget) {
            // The flag decides, not the text, so an empty target argument also counts as the one
            // allowed.
            return refuse("vorlanCreateProxy accepts at most one vorlan node argument.");
        } else {
            out.target = argument;
            out.hasTarget = true;
        }
    }
    return MStatus::kSuccess;
}

}  // namespace vorlan
