/*
 * Turns optional flag texts into typed bind options and deformer settings, and builds the flag
 * names, help and defaults from the same settings table. Both groups start from default records
 * and overwrite only what was given, stopping at the first refused flag. Bind values outside their
 * range are refused, while deformer values that parse are clamped. A false return can leave the
 * output record partly filled, so callers should use it only on success.
 */
#include "cli/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorlan::cli {

namespace {

// The whole text must be consumed, so "12x" and "1.5" are refused, as is a number beyond 64 bits.
// from_chars takes no leading plus sign, hence the skip. The value may already be written when
// this returns false.
bool readInteger(const std::string& text, std::int64_t& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return begin != end && ec == std::errc() && ptr == end;
}

// from_chars ignores the locale, so the decimal separator is always a point. It also accepts "inf"
// and "nan", which is why the finite check is needed.
bool readDouble(const std::string& text, double& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return begin != end && ec == std::errc() && ptr == end && std::isfinite(value);
}

// An integer bind option: > 0 when `positive`, else >= 0.
bool bindInteger(const FlagText& text, const char* flag, bool positive, std::int32_t& out,
                 std::string& error) {
    if (!text) return true;
    std::int64_t v = 0;
    // Reading in 64 bits first lets 3000000000 parse and then fail the 32-bit limit here, before
    // the narrowing cast could change it.
    if (!readInteger(*text, v) || (positive ? v <= 0 : v < 0) ||
        v > std::numeric_limits<std::int32_t>::max()) {
        error = std::string("vorlanBind: ") + flag +
                (positive ? " requires a positive integer." : " requires a non-negative integer.");
        return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
}

// The driver flag picks both the words shown in the message and the set of words accepted, so the
// two have to agree. An empty text gets its own "requires" message instead of "must be".
bool bindMode(const FlagText& text, const char* flag, bool driver, RegionMode& out, std::string& error) {
    if (!text) return true;
    const char* words = driver ? "'global' or 'localPatch'" : "'global' or 'driverPatch'";
    if (text->empty()) {
        error = std::string("vorlanBind: ") + flag + " requires " + words + ".";
        return false;
    }
    if (!regionModeFromWord(*text, driver, out)) {
        error = std::string("vorlanBind: ") + flag + " must be " + words + ".";
        return false;
    }
    return true;
}

// The envelope: not given keeps the default; the result is clamped to [0, 1].
bool envelopeSetting(const FlagText& text, double& out, std::string& error) {
    if (text && !readDouble(*text, out)) {
        error = "--envelope requires a finite number.";
        return false;
    }
    // Out-of-range numbers are not errors: 1.5 becomes 1 and -2 becomes 0.
    out = std::clamp(out, 0.0, 1.0);
    return true;
}

// The enum's field name as the tool spells it: first letter lower case.
std::string enumWord(const char* name) {
    std::string word = name;
    if (!word.empty()) word[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    return word;
}

// "'radius', 'capsule' or 'convexHull'".
std::string enumWords(const DeformerSetting& row) {
    std::string words;
    for (std::size_t i = 0; i < row.enumNames.size(); ++i) {
        // The last separator is " or " and earlier ones are commas; with three names, the comma
        // goes before the second and " or " before the third.
        if (i > 0) words += i + 1 == row.enumNames.size() ? " or " : ", ";
        words += "'" + enumWord(row.enumNames[i]) + "'";
    }
    return words;
}

// Shortest text that reads back to the same double ("0.05", "-1"), exponents without leading
// zeros ("1e-6").
std::string numberText(double value) {
    // The longest shortest-form double takes 24 characters, so 32 leave room.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string();
    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
        // Steps over the exponent's sign, then drops zeros while another digit follows: "1e-06"
        // becomes "1e-6", and the last digit always stays.
        std::size_t digits = e + 1;
        if (digits < text.size() && (text[digits] == '-' || text[digits] == '+')) ++digits;
        while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
    }
    return text;
}

// One setting from its flag text: not given keeps the record's default.
bool readSetting(const DeformerSetting& row, const FlagText& text, DeformSettings& s, std::string& error) {
    if (!text) return true;
    const std::string flag = flagName(row);
    double value = 0.0;
    // Every type ends up as a double so that one clamp and one store below serve all rows.
    switch (row.type) {
        case SettingType::Double:
            if (!readDouble(*text, value)) {
                error = flag + " requires a finite number.";
                return false;
            }
            break;
        case SettingType::Int: {
            std::int64_t v = 0;
            // Integer rows refuse "4.0" and "1e3", since text is left over after the digits.
            if (!readInteger(*text, v)) {
                error = flag + " requires an integer.";
                return false;
            }
            value = static_cast<double>(v);
            break;
        }
        case SettingType::Enum: {
            std::size_t i = 0;
            // Accepts the table's spelling or the lower-case one, as in "ConvexHull" or
            // "convexHull". The position found is the stored value, so the order of enumNames
            // matters.
            while (i < row.enumNames.size() && *text != row.enumNames[i] &&
                   *text != enumWord(row.enumNames[i]))
                ++i;
            if (i == row.enumNames.size()) {
                error = flag + " must be " + enumWords(row) + ".";
                return false;
            }
            value = static_cast<double>(i);
            break;
        }
    }
    setSettingValue(row, clampSetting(row, value), s);
    return true;
}

}  // namespace

// The && chain at the end stops at the first failure, so later options keep their defaults and the
// error text is not overwritten.
bool readBindSettings(const BindSettingsText& t, BindSettings& s, std::string& error) {
    s = BindSettings{};
    // Checked in the bind command's flag order, so the first refused flag is the one reported.
    if (!bindInteger(t.sampleCount, "--sample-count", true, s.sampleCount, error)) return false;
    if (!bindInteger(t.spacingNeighborCount, "--spacing-neighbor-count", true, s.spacingNeighborCount, error))
        return false;
    if (t.spacingNeighborRadius) {
        double r = 0.0;
        // Zero is accepted here, and a radius that was not given leaves the default alone.
        if (!readDouble(*t.spacingNeighborRadius, r) || r < 0.0) {
            error = "vorlanBind: --spacing-neighbor-radius requires a non-negative number.";
            return false;
        }
        s.spacingNeighborRadius = r;
    }
    return bindMode(t.driverRegionMode, "--driver-region-mode", true, s.driverRegionMode, error) &&
           bindInteger(t.driverRegionRings, "--driver-region-rings", false, s.driverRegionRings, error) &&
           bindMode(t.spacingRegionMode, "--spacing-region-mode", false, s.spacingRegionMode, error) &&
           bindInteger(t.spacingRegionRings, "--spacing-region-rings", false, s.spacingRegionRings, error) &&
           bindMode(t.collisionRegionMode, "--collision-region-mode", false, s.collisionRegionMode, error) &&
           bindInteger(t.collisionRegionRings, "--collision-region-rings", false, s.collisionRegionRings,
                       error);
}

// Each capital starts a new part, so "scaleX" gives "--scale-x". Error messages use this same
// function, which keeps them in step with the help.
std::string flagName(const DeformerSetting& row) {
    std::string flag = "--";
    for (const char* c = row.longName; *c != '\0'; ++c) {
        if (std::isupper(static_cast<unsigned char>(*c))) {
            flag += '-';
            flag += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        } else {
            flag += *c;
        }
    }
    return flag;
}

std::string flagHelp(const DeformerSetting& row) {
    std::string help = row.help;
    // Enum rows list their words in place of limits, as in "radius|capsule|convexHull". For
    // numbers, a bound at kNoLimit counts as absent: limits 0 and 1 print " [0, 1]", and a lone
    // minimum of 0 prints " (>= 0)".
    if (row.type == SettingType::Enum) {
        help += ": ";
        for (std::size_t i = 0; i < row.enumNames.size(); ++i)
            help += (i > 0 ? "|" : "") + enumWord(row.enumNames[i]);
    } else if (row.minimum > -kNoLimit && row.maximum < kNoLimit) {
        help += " [" + numberText(row.minimum) + ", " + numberText(row.maximum) + "]";
    } else if (row.minimum > -kNoLimit) {
        help += " (>= " + numberText(row.minimum) + ")";
    } else if (row.maximum < kNoLimit) {
        help += " (<= " + numberText(row.maximum) + ")";
    }
    return help;
}

std::string flagDefault(const DeformerSetting& row) {
    if (row.type == SettingType::Enum) {
        // An enum's default is stored as an index into its names; one past the end gives empty
        // text.
        const auto i = static_cast<std::size_t>(row.defaultValue);
        return i < row.enumNames.size() ? enumWord(row.enumNames[i]) : std::string();
    }
    return numberText(row.defaultValue);
}

bool readDeformerSettings(const DeformerSettingsText& t, DeformerSettings& s, std::string& error) {
    s = DeformerSettings{};
    // In the table's order, after the envelope, so the first refused flag is the one reported.
    if (!envelopeSetting(t.envelope, s.envelope, error)) return false;
    // Texts and table rows are paired by index alone, so both arrays must keep the same order.
    for (std::size_t i = 0; i < kDeformerSettingCount; ++i)
        if (!readSetting(kDeformerSettings[i], t.settings[i], s, error)) return false;
    return true;
}

bool readThreadCount(const FlagText& text, int& threads, std::string& error) {
    threads = 0;
    if (!text) return true;
    std::int64_t v = 0;
    // The upper bound also makes the cast to int below lossless.
    if (!readInteger(*text, v) || v < 1 || v > 4096) {
        error = "--threads requires a positive integer (at most 4096).";
        return false;
    }
    threads = static_cast<int>(v);
    return true;
}

}  // namespace vorlan::cli
