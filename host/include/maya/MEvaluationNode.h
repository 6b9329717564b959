// The host's view of a node during a scheduled evaluation. This host evaluates by pull; an
// evaluation node made by the parallel evaluation mode reports the plugs of its node dirtied
// since the node's previous evaluation (set values included), one made from a node alone the
// plugs that are dirty at the time it is made.
#pragma once

#include <vector>

#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

class MEvaluationNode {
public:
    // Only the host makes evaluation nodes; a plug-in gets them and may copy them.
    MEvaluationNode(const MEvaluationNode&) = default;
    MEvaluationNode& operator=(const MEvaluationNode&) = default;

    bool dirtyPlugExists(const MObject& attribute, MStatus* ReturnStatus = nullptr) const;
    MPlug dirtyPlug(const MObject& attribute, MStatus* ReturnStatus = nullptr) const;
    MObject dependencyNode(MStatus* ReturnStatus = nullptr) const;
    MDataBlock datablock(MStatus* ReturnStatus = nullptr) const;

#ifdef VORLAN_HOST_INTERNALS
    explicit MEvaluationNode(const MObject& node) : node_(node) {}
    // An evaluation node with the dirtied plugs of its evaluation.
    MEvaluationNode(const MObject& node, std::vector<std::vector<vorlanhost::PlugStep>> dirtied)
        : node_(node), dirtied_(std::move(dirtied)), scheduled_(true) {}
#endif

private:
    MObject node_;
    std::vector<std::vector<vorlanhost::PlugStep>> dirtied_;
    bool scheduled_ = false;
};
