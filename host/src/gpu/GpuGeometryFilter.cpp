// A geometry filter's output through its GPU override: the host's side of the standard inputs.
// The mesh's points become the input positions, the component group of the input element the
// affect map (identity when it covers every vertex), the painted weights of the element (a
// deformer's weightList) the weights, and the envelope the envelope. Output positions are
// written back into the output mesh as doubles.
#include <maya/MPxDeformerNode.h>

#include <utility>

#include "gpu/GpuDeformers.h"
#include "scene/DataObjects.h"
#include "session/Host.h"

namespace vorlanhost {

GpuOutcome evaluateGeometryFilterOnGpu(MPxGeometryFilter& filter, MDataBlock& block, MDataHandle& output,
                                       int groupId, const MMatrix& world, unsigned int multiIndex) {
    if (!gpuEvaluation()) return GpuOutcome::NotOverridden;
    Node* node = block.node();
    auto mesh = output.value() ? asShared<MeshData>(output.value()->data) : nullptr;
    if (!node || !mesh) return GpuOutcome::NotOverridden;
    // Read through the const view: reading must not copy a mesh shared with the input.
    const std::vector<MPoint>& points = std::as_const(*mesh).geometry().points;

    GpuDeformInputs in;
    in.positions.reserve(points.size() * 3);
    for (const MPoint& p : points)
        in.positions.insert(in.positions.end(),
                            {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    const auto& groups = Host::get().componentGroups;
    const auto group = groups.find(groupId);
    if (group != groups.end()) {
        in.identity = false;
        for (int v : group->second)
            if (v >= 0 && static_cast<size_t>(v) < points.size())
                in.affectMap.push_back(static_cast<unsigned int>(v));
    }
    in.envelope = block.inputValue(MPxGeometryFilter::envelope).asFloat();
    in.geometryMatrix = world;
    if (auto* deformer = dynamic_cast<MPxDeformerNode*>(&filter)) {
        // Weights only when something differs from the default of 1: no weights buffer otherwise.
        const size_t count = in.identity ? points.size() : in.affectMap.size();
        std::vector<float> weights(count);
        bool painted = false;
        for (size_t a = 0; a < count; ++a) {
            const unsigned int v = in.identity ? static_cast<unsigned int>(a) : in.affectMap[a];
            weights[a] = deformer->weightValue(block, multiIndex, v);
            painted = painted || weights[a] != 1.0f;
        }
        if (painted) in.weights.swap(weights);
    }

    const MPlug outputPlug =
        MPlug(filter.thisMObject(), MPxGeometryFilter::outputGeom).elementByLogicalIndex(multiIndex);
    MPlugArray inputPlugs;
    inputPlugs.append(
        MPlug(filter.thisMObject(), MPxGeometryFilter::input).elementByLogicalIndex(multiIndex));
    // The override hears what changed since its own last evaluation, as the host's evaluation
    // manager tells it: set values too (a set plug is clean, but it was modified).
    const MEvaluationNode evaluationNode(
        node->object(), std::vector<PlugPath>(node->gpuModified.begin(), node->gpuModified.end()));
    std::vector<float> out;
    const GpuOutcome outcome = evaluateOnGpu(*node, block, evaluationNode, outputPlug, inputPlugs, in, out);
    if (outcome == GpuOutcome::Evaluated) {
        std::vector<MPoint>& target = mesh->geometry().points;
        for (size_t v = 0; v < target.size(); ++v)
            target[v] = MPoint(out[3 * v], out[3 * v + 1], out[3 * v + 2], target[v].w);
        mesh->geometry().pointsChanged();
    }
    return outcome;
}

}  // namespace vorlanhost
