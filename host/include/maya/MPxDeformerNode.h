// A geometry filter with per-vertex weights: weightList[i].weights[v] is the weight of vertex v
// of the geometry at multi index i (default 1, paintable).
#pragma once

#include <maya/MPxGeometryFilter.h>

class MPxDeformerNode : public MPxGeometryFilter {
public:
    MPxDeformerNode();
    ~MPxDeformerNode() override;
    MPxNode::Type type() const override { return kDeformerNode; }

    // weightList[multiIndex].weights[wtIndex], or 1 where no value was set.
    float weightValue(MDataBlock& mblock, unsigned int multiIndex, unsigned int wtIndex);

    static MObject weightList;
    static MObject weights;
};
