#include "plugin/DebugDrawGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorlan {

namespace {

constexpr double kXrayDiscPixels = 14.0;
// An x-ray disc this small (in pixels) would not show.
constexpr double kXrayDiscMin = 0.5;

}  // namespace

// Made once for the life of the process and never changed after.
const DiscDirections& discDirections() {
    static const DiscDirections directions = [] {
        DiscDirections d{};
        for (std::size_t k = 0; k < d.size(); ++k) {
            const double angle = 2.0 * M_PI * static_cast<double>(k) / static_cast<double>(kDiscSegments);
            d[k] = {std::cos(angle), std::sin(angle)};
        }
        return d;
    }();
    return directions;
}

LineWidths lineWidths(float lineWidth) {
    const float w = std::max(lineWidth, 0.5f);
    return {std::max(0.55f * w, 0.5f), std::max(0.75f * w, 0.5f), std::max(w, 0.75f),
            std::max(1.15f * w, 1.0f)};
}

float listAlpha(float factor, float opacity) {
    return std::clamp(factor * opacity, 0.0f, 1.0f);
}

double xrayDiscRadius(double centerSize) {
    const double r = std::min(kXrayDiscPixels * centerSize, kXrayDiscPixels);
    return r > kXrayDiscMin ? r : 0.0;
}

}  // namespace vorlan
