// Function set for the per-vertex weights of a deformer (weightList[index].weights[vertex]).
// components is a vertex component; a complete component covers every vertex of the geometry.
// Writes go straight to the node, outside the undo queue.
#pragma once

#include <maya/MFloatArray.h>
#include <maya/MFnGeometryFilter.h>

class MFnWeightGeometryFilter : public MFnGeometryFilter {
public:
    MFnWeightGeometryFilter() = default;
    MFnWeightGeometryFilter(MObject& object, MStatus* ReturnStatus = NULL);
    MFnWeightGeometryFilter(const MObject& object, MStatus* ReturnStatus = NULL);

    MStatus getWeights(unsigned int index, const MObject& components, MFloatArray& weights) const;
    MStatus getWeights(const MDagPath& path, const MObject& components, MFloatArray& weights) const;
    MStatus setWeight(const MDagPath& path, unsigned int index, const MObject& components, float weight,
                      MFloatArray* oldValues = NULL);
    MStatus setWeight(const MDagPath& path, const MObject& components, float weight,
                      MFloatArray* oldValues = NULL);
    MStatus setWeight(const MDagPath& path, unsigned int index, const MObject& components,
                      MFloatArray& values);
    MStatus setWeight(const MDagPath& path, const MObject& components, MFloatArray& values);

protected:
    bool compatible(const MObject& o) const override;
};
