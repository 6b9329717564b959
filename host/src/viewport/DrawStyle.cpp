/*
 * Answers the viewport's questions about how to draw: whether a DAG path is visible, which dashes
 * a line has, where a circle's points lie and in which order points are used.
 */
#include "viewport/DrawStyle.h"

#include <maya/MPlug.h>

#include <algorithm>
#include <cmath>

#include "scene/BuiltinNodes.h"

namespace vorlanhost {

namespace {

// The fallback covers both a node without the attribute and a failed read.
bool plugBool(Node& node, const MObject& attr, bool fallback) {
    if (!node.hasAttr(as<AttrDef>(attr))) return fallback;
    MStatus st;
    const bool v = MPlug(node.object(), attr).asBool(&st);
    return st ? v : fallback;
}

}  // namespace

// One hidden node hides the whole path, but only the last node is tested for being an intermediate
// object. An empty path counts as visible.
bool pathVisible(const std::vector<Node*>& path) {
    for (Node* n : path)
        if (!plugBool(*n, BuiltinAttrs::visibility, true)) return false;
    return path.empty() || !plugBool(*path.back(), BuiltinAttrs::intermediateObject, false);
}

// Lengths alternate between dash and gap, starting with a dash; an empty list means a solid line.
// A positive patternFactor overrides the line style. Pattern 0x0FF0 with factor 2 gives 0, 8, 16,
// 8.
std::vector<double> dashLengths(const DrawState& s) {
    using MHWRender::MUIDrawManager;
    if (s.patternFactor > 0) {
        if (s.pattern == 0xFFFF) return {};
        if (s.pattern == 0) return {0.0, 16.0 * s.patternFactor};
        // Runs of equal bits; a pattern starting with a gap gets a zero-length first dash.
        std::vector<double> out;
        if (!(s.pattern & 1)) out.push_back(0.0);
        int bit = 0;
        while (bit < 16) {
            const bool value = (s.pattern >> bit) & 1;
            int run = 0;
            while (bit < 16 && (((s.pattern >> bit) & 1) != 0) == value) ++bit, ++run;
            out.push_back(static_cast<double>(run) * s.patternFactor);
        }
        return out;
    }
    // Widths below 1 count as 1. A dashed line of width 3 gets dashes of 24 and gaps of 12.
    const double w = std::max(1.0f, s.lineWidth);
    switch (s.lineStyle) {
        case MUIDrawManager::kShortDotted:
            return {1 * w, 2 * w};
        case MUIDrawManager::kShortDashed:
            return {4 * w, 2 * w};
        case MUIDrawManager::kDashed:
            return {8 * w, 4 * w};
        case MUIDrawManager::kDotted:
            return {2 * w, 4 * w};
        default:
            return {};
    }
}

std::vector<MPoint> circlePoints(const MPoint& center, const MVector& normal, double radius) {
    const MVector n = normal.normal();
    // The helper axis must not be nearly parallel to the normal, or the cross product would shrink
    // towards zero.
    MVector u = (std::fabs(n.x) < 0.9 ? MVector(1, 0, 0) : MVector(0, 1, 0)) ^ n;
    u.normalize();
    const MVector v = n ^ u;
    std::vector<MPoint> out;
    // Stops one step short of the full turn, so the first point is not repeated.
    for (int k = 0; k < kCircleSegments; ++k) {
        const double t = 2.0 * M_PI * k / kCircleSegments;
        out.push_back(center + (u * std::cos(t) + v * std::sin(t)) * radius);
    }
    return out;
}

std::vector<unsigned int> drawOrder(const DrawCall& call) {
    std::vector<unsigned int> order = call.indices;
    // Without indices the points are taken as stored: three points give 0, 1, 2.
    if (order.empty())
        for (unsigned int i = 0; i < call.points.size(); ++i) order.push_back(i);
    return order;
}

}  // namespace vorlanhost
