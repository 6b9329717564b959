// The host's view of a node during a scheduled evaluation. This host evaluates by pull only; an
// evaluation node reports the plugs of its node that are dirty at the time it is made.
#pragma once

#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

class MEvaluationNode {
public:
    explicit MEvaluationNode(const MObject& node) : node_(node) {}
    bool dirtyPlugExists(const MObject& attribute, MStatus* ReturnStatus = nullptr) const;
    MPlug dirtyPlug(const MObject& attribute, MStatus* ReturnStatus = nullptr) const;
    MObject dependencyNode(MStatus* ReturnStatus = nullptr) const;
    MDataBlock datablock(MStatus* ReturnStatus = nullptr) const;

private:
    MObject node_;
};
