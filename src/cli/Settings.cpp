#include "cli/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorlan::cli {

namespace {

// The smallest collision thickness the deformer's attribute accepts.
constexpr double kMinCollisionThickness = 1e-6;
constexpr double kInf = std::numeric_limits<double>::infinity();

bool readInteger(const std::string& text, std::int64_t& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return begin != end && ec == std::errc() && ptr == end;
}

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
    if (!readInteger(*text, v) || (positive ? v <= 0 : v < 0) ||
        v > std::numeric_limits<std::int32_t>::max()) {
        error = std::string("vorlanBind: ") + flag +
                (positive ? " requires a positive integer." : " requires a non-negative integer.");
        return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
}

bool bindMode(const FlagText& text, const char* flag, bool driver, RegionMode& out, std::string& error) {
    if (!text) return true;
    const char* words = driver ? "'global' or 'localPatch'" : "'global' or 'driverPatch'";
    const std::string& t = *text;
    if (t.empty()) {
        error = std::string("vorlanBind: ") + flag + " requires " + words + ".";
        return false;
    }
    if (t == "global" || t == "Global") {
        out = RegionMode::Global;
        return true;
    }
    const bool patch = driver ? (t == "localPatch" || t == "local" || t == "LocalPatch")
                              : (t == "driverPatch" || t == "DriverPatch" || t == "patch");
    if (!patch) {
        error = std::string("vorlanBind: ") + flag + " must be " + words + ".";
        return false;
    }
    out = RegionMode::Patch;
    return true;
}

// A double setting: not given keeps the default; the result is clamped to [lo, hi].
bool setting(const FlagText& text, const char* flag, double lo, double hi, double& out, std::string& error) {
    if (text) {
        double v = 0.0;
        if (!readDouble(*text, v)) {
            error = std::string(flag) + " requires a finite number.";
            return false;
        }
        out = v;
    }
    out = std::clamp(out, lo, hi);
    return true;
}

bool integerSetting(const FlagText& text, const char* flag, std::int32_t lo, std::int32_t hi,
                    std::int32_t& out, std::string& error) {
    if (text) {
        std::int64_t v = 0;
        if (!readInteger(*text, v)) {
            error = std::string(flag) + " requires an integer.";
            return false;
        }
        out = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, lo, hi));
    }
    return true;
}

bool modeSetting(const FlagText& text, CollisionMode& out, std::string& error) {
    if (!text) return true;
    const std::string& t = *text;
    if (t == "radius" || t == "Radius") {
        out = CollisionMode::Radius;
    } else if (t == "capsule" || t == "Capsule") {
        out = CollisionMode::Capsule;
    } else if (t == "convexHull" || t == "ConvexHull") {
        out = CollisionMode::ConvexHull;
    } else {
        error = "--collision-mode must be 'radius', 'capsule' or 'convexHull'.";
        return false;
    }
    return true;
}

}  // namespace

bool readBindSettings(const BindSettingsText& t, BindSettings& s, std::string& error) {
    s = BindSettings{};
    // Checked in the bind command's flag order, so the first refused flag is the one reported.
    if (!bindInteger(t.sampleCount, "--sample-count", true, s.sampleCount, error)) return false;
    if (!bindInteger(t.spacingNeighborCount, "--spacing-neighbor-count", true, s.spacingNeighborCount, error))
        return false;
    if (t.spacingNeighborRadius) {
        double r = 0.0;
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

std::string bindSummary(const std::string& output, std::uint32_t islandCount, const BindSettings& s) {
    std::string line =
        "vorlanBind: created " + output + " with " + std::to_string(islandCount) +
        " rigid islands using up to " + std::to_string(static_cast<std::uint32_t>(s.sampleCount)) +
        " automatic samples per island and " +
        std::to_string(static_cast<std::uint32_t>(s.spacingNeighborCount)) + " spacing neighbors";
    if (s.spacingNeighborRadius > 0.0) {
        char radius[64];
        std::snprintf(radius, sizeof radius, "%g", s.spacingNeighborRadius);
        line += " within radius ";
        line += radius;
    }
    if (s.driverRegionMode == RegionMode::Patch)
        line += ", local driver patch " + std::to_string(static_cast<std::uint32_t>(s.driverRegionRings)) +
                " rings";
    if (s.spacingRegionMode == RegionMode::Patch)
        line += ", driver-patch spacing region " +
                std::to_string(static_cast<std::uint32_t>(s.spacingRegionRings)) + " rings";
    if (s.collisionRegionMode == RegionMode::Patch)
        line += ", driver-patch collision region " +
                std::to_string(static_cast<std::uint32_t>(s.collisionRegionRings)) + " rings";
    return line + ".";
}

bool readDeformerSettings(const DeformerSettingsText& t, DeformerSettings& s, std::string& error) {
    s = DeformerSettings{};
    // Limits are the attribute's (what the node can hold) intersected with the deformer's read
    // clamps, so every value lands where the node would use it.
    return setting(t.envelope, "--envelope", 0.0, 1.0, s.envelope, error) &&
           setting(t.normalOffset, "--normal-offset", -kInf, kInf, s.normalOffset, error) &&
           setting(t.rotationStrength, "--rotation-strength", 0.0, 1.0, s.rotationStrength, error) &&
           setting(t.rotationStability, "--rotation-stability", 0.0, 1.0, s.rotationStability, error) &&
           setting(t.relaxation, "--relaxation", 0.0, 1.0, s.relaxation, error) &&
           integerSetting(t.relaxationIterations, "--relaxation-iterations", 1, 32, s.relaxationIterations,
                          error) &&
           setting(t.tangentBlend, "--tangent-blend", 0.0, 1.0, s.tangentBlend, error) &&
           setting(t.collisionScale, "--collision-scale", 0.0, 10.0, s.collisionScale, error) &&
           setting(t.collisionStrength, "--collision-strength", 0.0, 1.0, s.collisionStrength, error) &&
           integerSetting(t.collisionIterations, "--collision-iterations", 1, 32, s.collisionIterations,
                          error) &&
           setting(t.collisionLift, "--collision-lift", 0.0, 1.0, s.collisionLift, error) &&
           setting(t.collisionSlideBias, "--collision-slide-bias", 0.0, 1.0, s.collisionSlideBias, error) &&
           setting(t.collisionSoftness, "--collision-softness", 0.0, 1.0, s.collisionSoftness, error) &&
           setting(t.collisionThickness, "--collision-thickness", kMinCollisionThickness, kInf,
                   s.collisionThickness, error) &&
           setting(t.maxSlide, "--max-slide", -1.0, kInf, s.maxSlide, error) &&
           setting(t.maxLift, "--max-lift", -1.0, kInf, s.maxLift, error) &&
           setting(t.attachmentStrength, "--attachment-strength", 0.0, 1.0, s.attachmentStrength, error) &&
           modeSetting(t.collisionMode, s.collisionMode, error) &&
           setting(t.scaleX, "--scale-x", -kInf, kInf, s.scaleX, error) &&
           setting(t.scaleY, "--scale-y", -kInf, kInf, s.scaleY, error) &&
           setting(t.scaleZ, "--scale-z", -kInf, kInf, s.scaleZ, error);
}

bool readThreadCount(const FlagText& text, int& threads, std::string& error) {
    threads = 0;
    if (!text) return true;
    std::int64_t v = 0;
    if (!readInteger(*text, v) || v < 1 || v > 4096) {
        error = "--threads requires a positive integer (at most 4096).";
        return false;
    }
    threads = static_cast<int>(v);
    return true;
}

}  // namespace vorlan::cli
