// Deleting a deformer splices it out of the geometry's history, as the host does: for every
// geometry it drives, whatever fed its input (an intermediate original shape, an earlier
// deformer) is connected to whatever its output fed (the shape's inMesh, a later deformer), so
// the shape shows its geometry without this deformer and keeps the rest of its history. Undo
// takes those connections away before the deformer's own come back.
#include <maya/MPxGeometryFilter.h>

#include <set>

#include "scene/Graph.h"

namespace vorlanhost {

namespace {

const AttrDef* attr(const MObject& o) {
    return as<AttrDef>(o);
}

bool isDeformer(const Node& n) {
    return n.type->isA("geometryFilter");
}

// What feeds input[index].inputGeom of a deformer, looking through deformers that are deleted
// with it; null when nothing outside the deleted set does.
const PlugRef* upstreamOf(const Node& deformer, int index, const std::set<const Node*>& doomed) {
    const Node* node = &deformer;
    for (;;) {
        const PlugPath input{{attr(MPxGeometryFilter::input), index},
                             {attr(MPxGeometryFilter::inputGeom), PlugStep::kNoIndex}};
        const auto in = node->incoming.find(input);
        if (in == node->incoming.end()) return nullptr;
        const PlugRef& source = in->second;
        if (!doomed.count(source.node)) return &source;
        // A deleted deformer upstream: continue from its own input of the same geometry.
        if (!isDeformer(*source.node) || source.path.size() != 1 ||
            source.path[0].attr != attr(MPxGeometryFilter::outputGeom))
            return nullptr;
        node = source.node;
        index = source.path[0].index;
    }
}

}  // namespace

std::vector<std::pair<PlugRef, PlugRef>> historyBridges(const std::vector<Node*>& deleted) {
    const std::set<const Node*> doomed(deleted.begin(), deleted.end());
    std::vector<std::pair<PlugRef, PlugRef>> bridges;
    for (const Node* n : deleted) {
        if (!isDeformer(*n)) continue;
        for (const auto& out : n->outgoing) {
            const PlugPath& from = out.first;
            const PlugRef& to = out.second;
            if (from.size() != 1 || from[0].attr != attr(MPxGeometryFilter::outputGeom)) continue;
            if (doomed.count(to.node)) continue;
            if (const PlugRef* source = upstreamOf(*n, from[0].index, doomed))
                bridges.push_back({*source, to});
        }
    }
    return bridges;
}

}  // namespace vorlanhost
