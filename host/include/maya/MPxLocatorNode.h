// Base of a plug-in locator: a DAG shape that draws in the viewport and renders nothing. Created
// with createNode it gets a transform parent, like any shape. Its drawing comes from a draw
// override registered for its draw classification (MDrawRegistry); this host has no legacy
// viewport, so the legacy draw is never called.
#pragma once

#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MPxNode.h>

class MPxLocatorNode : public MPxNode {
public:
    MPxLocatorNode();
    ~MPxLocatorNode() override;
    MPxNode::Type type() const override { return kLocatorNode; }

    virtual void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                      M3dView::DisplayStatus status);
    // Defaults of the SDK: unbounded with an empty box, excluded with the other locators,
    // opaque, not drawn last.
    virtual bool isBounded() const { return false; }
    virtual MBoundingBox boundingBox() const { return MBoundingBox(); }
    virtual bool excludeAsLocator() const { return true; }
    virtual bool isTransparent() const { return false; }
    virtual bool drawLast() const { return false; }

    // The host's wire colour for a display status: an index into its colour table and its RGB.
    unsigned int color(M3dView::DisplayStatus status);
    MColor colorRGB(M3dView::DisplayStatus status);
};
