/*
 * Walks the argument list once, left to right, trying each argument against the two flag tables
 * and the one radius flag before taking it as a mesh name. A matching row writes its value through
 * a member pointer into `out.options` and moves the index past that value. With `-sc 8 a b`, index
 * 0 consumes `8`, and `a` and `b` become mesh names. The first bad argument ends the parse, so
 * after a failure `out` may be partly filled.
 */
#include "plugin/BindArguments.h"

#include <cmath>
#include <cstdint>

#include <maya/MGlobal.h>

#include "core/bind/BindOptionsText.h"
#include "plugin/StatusCheck.h"

namespace vorlan {

namespace {

MStatus refuse(const char* message) {
    MGlobal::displayError(message);
    return MStatus::kFailure;
}

// The flags of one kind of value: a count (> 0), a ring count (>= 0) or a region mode.
struct IntegerFlag {
    // Both spellings are compared whole and case-sensitively.
    const char* shortName;
    const char* longName;
    std::int32_t BindOptions::*field;
    // True refuses 0 as well as negatives; false lets 0 through.
    bool positive;
    const char* message;
};
constexpr IntegerFlag kIntegerFlags[] = {
    {"-sc", "-sampleCount", &BindOptions::sampleCount, true,
     "vorlanBind: -sampleCount requires a positive integer."},
    {"-snc", "-spacingNeighborCount", &BindOptions::spacingNeighborCount, true,
     "vorlanBind: -spacingNeighborCount requires a positive integer."},
    {"-drr", "-driverRegionRings", &BindOptions::driverRegionRings, false,
     "vorlanBind: -driverRegionRings requires a non-negative integer."},
    {"-srr", "-spacingRegionRings", &BindOptions::spacingRegionRings, false,
     "vorlanBind: -spacingRegionRings requires a non-negative integer."},
    {"-crr", "-collisionRegionRings", &BindOptions::collisionRegionRings, false,
     "vorlanBind: -collisionRegionRings requires a non-negative integer."},
};

struct ModeFlag {
    const char* shortName;
    const char* longName;
    RegionMode BindOptions::*field;
    // Passed to regionModeFromWord with the word; set only in the row whose messages offer
    // 'localPatch' rather than 'driverPatch'.
    bool driverRegion;
    const char* missing;  // no value follows
    const char* refused;  // the value is not one of the mode's words
};
constexpr ModeFlag kModeFlags[] = {
    {"-drm", "-driverRegionMode", &BindOptions::driverRegionMode, true,
     "vorlanBind: -driverRegionMode requires 'global' or 'localPatch'.",
     "vorlanBind: -driverRegionMode must be 'global' or 'localPatch'."},
    {"-srm", "-spacingRegionMode", &BindOptions::spacingRegionMode, false,
     "vorlanBind: -spacingRegionMode requires 'global' or 'driverPatch'.",
     "vorlanBind: -spacingRegionMode must be 'global' or 'driverPatch'."},
    {"-crm", "-collisionRegionMode", &BindOptions::collisionRegionMode, false,
     "vorlanBind: -collisionRegionMode requires 'global' or 'driverPatch'.",
     "vorlanBind: -collisionRegionMode must be 'global' or 'driverPatch'."},
};

}  // namespace

MStatus parseBindArguments(const MArgList& args, BindArguments& out) {
    // Drops results of an earlier call, so flags not given here keep the BindOptions defaults.
    out = BindArguments{};
    MStatus status;
    const unsigned int count = args.length(&status);
    VORLAN_CHECK(status);
    for (unsigned int i = 0; i < count; ++i) {
        const MString argument = args.asString(i, &status);
        VORLAN_CHECK(status);
        const auto is = [&argument](const char* shortName, const char* longName) {
            return argument == shortName || argument == longName;
        };
        bool matched = false;
        for (const IntegerFlag& flag : kIntegerFlags) {
            if (!is(flag.shortName, flag.longName)) continue;
            matched = true;
            MStatus read;
            const int value = i + 1 < count ? args.asInt(i + 1, &read) : 0;
            // The missing-value test is needed on its own: with nothing after the flag, `read` is
            // still success and `value` is 0, which a ring count would accept.
            if (i + 1 >= count || !read || (flag.positive ? value <= 0 : value < 0))
                return refuse(flag.message);
            out.options.*flag.field = value;
            // Skips the value; the remaining rows still compare against the unchanged `argument`,
            // so no second row matches.
            ++i;
        }
        if (is("-snr", "-spacingNeighborRadius")) {
            matched = true;
            MStatus read;
            const double value = i + 1 < count ? args.asDouble(i + 1, &read) : 0.0;
            // NaN compares false with `< 0.0`, and infinity is not negative, so isfinite has to
            // refuse both.
            if (i + 1 >= count || !read || !std::isfinite(value) || value < 0.0)
                return refuse("vorlanBind: -spacingNeighborRadius requires a non-negative number.");
            out.options.spacingNeighborRadius = value;
            ++i;
        }
        for (const ModeFlag& flag : kModeFlags) {
            if (!is(flag.shortName, flag.longName)) continue;
            matched = true;
            if (i + 1 >= count) return refuse(flag.missing);
            // Steps onto the word here, so the outer loop resumes after it.
            const MString word = args.asString(++i, &status);
            VORLAN_CHECK(status);
            if (!regionModeFromWord(word.asChar(), flag.driverRegion, out.options.*flag.field))
                return refuse(flag.refused);
        }
        if (matched) continue;
        // The length test keeps an empty argument from being indexed; it goes on to be counted as
        // a mesh name.
        if (argument.length() > 0 && argument.asChar()[0] == '-') {
            MGlobal::displayError(MString("vorlanBind: unknown flag ") + argument + ".");
            return MStatus::kFailure;
        }
        out.meshNames.push_back(argument);
    }
    // Zero names is valid because resolveBindMeshes then takes the selection.
    if (out.meshNames.size() != 0 && out.meshNames.size() != 2)
        return refuse(
            "vorlanBind requires either no mesh arguments or exactly two meshes: scales first, body second.");
    return MStatus::kSuccess;
}

}  // namespace vorlan
