// Base of locator node types: DAG shapes that draw but have no geometry. This host does not
// draw; the queries below keep their SDK defaults.
#pragma once

#include <maya/MBoundingBox.h>
#include <maya/MPxNode.h>

class MPxLocatorNode : public MPxNode {
public:
    MPxLocatorNode();
    ~MPxLocatorNode() override;
    MPxNode::Type type() const override { return kLocatorNode; }
    virtual bool isBounded() const { return false; }
    virtual MBoundingBox boundingBox() const { return MBoundingBox(); }
    virtual bool excludeAsLocator() const { return true; }
    virtual bool isTransparent() const { return false; }
    virtual bool drawLast() const { return false; }
};
