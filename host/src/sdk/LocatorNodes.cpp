// MPxLocatorNode's drawing-related defaults (the locator base type itself is registered with the
// geometry filter types).
#include <maya/MPxLocatorNode.h>

void MPxLocatorNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}

unsigned int MPxLocatorNode::color(M3dView::DisplayStatus status) {
    return static_cast<unsigned int>(status);
}

MColor MPxLocatorNode::colorRGB(M3dView::DisplayStatus status) {
    // This host's wire colours: selected objects light green, the lead white, templates grey,
    // everything else dark blue.
    switch (status) {
        case M3dView::kActive:
        case M3dView::kActiveAffected:
            return MColor(0.26f, 1.0f, 0.64f);
        case M3dView::kLead:
            return MColor(1.0f, 1.0f, 1.0f);
        case M3dView::kTemplate:
        case M3dView::kActiveTemplate:
            return MColor(0.47f, 0.47f, 0.47f);
        case M3dView::kHilite:
            return MColor(1.0f, 0.25f, 0.0f);
        default:
            return MColor(0.0f, 0.016f, 0.376f);
    }
}
