// MFnGeometryFilter and MFnWeightGeometryFilter: a deformer's place in the histories of the
// shapes it drives, and its per-vertex weights.
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnWeightGeometryFilter.h>
#include <maya/MPxDeformerNode.h>

#include <set>

#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "session/Host.h"

using vorlanhost::AttrDef;
using vorlanhost::Node;
using vorlanhost::PlugPath;

namespace {

// Path steps hold AttrDef pointers, so attributes are matched by comparing the pointer this
// returns.
const AttrDef* attr(const MObject& o) {
    return vorlanhost::as<AttrDef>(o);
}

// Deformer chains are short; this bound only stops a malformed cycle.
constexpr int kMaxChain = 1000;

// Logical indices of outputGeom elements with a connection downstream, ascending.
std::vector<unsigned int> connectedOutputs(const Node& n) {
    // The set sorts the indices and counts an index once even if several paths share it: 3, 0, 3
    // becomes 0, 3. The test for index >= 0 drops steps without an element index and makes the
    // cast to unsigned valid.
    std::set<unsigned int> out;
    for (const auto& kv : n.outgoing)
        if (kv.first[0].attr == attr(MPxGeometryFilter::outputGeom) && kv.first[0].index >= 0)
            out.insert(static_cast<unsigned int>(kv.first[0].index));
    return {out.begin(), out.end()};
}

// Follows outputGeom[index] downstream through stacked geometry filters to a shape.
Node* downstreamShape(Node* n, unsigned int index) {
    // Each turn crosses one connection. With A.outputGeom[0] feeding B.input[2], and
    // B.outputGeom[2] feeding a shape, the first turn sets index to 2 and n to B, and the second
    // returns the shape. A missing connection, another kind of node or the step limit gives null.
    for (int step = 0; n && step < kMaxChain; ++step) {
        const PlugPath from{{attr(MPxGeometryFilter::outputGeom), static_cast<int>(index)}};
        const auto it = n->outgoing.find(from);
        if (it == n->outgoing.end()) return nullptr;
        Node* next = it->second.node;
        if (next->type->shape) return next;
        if (!next->type->isA("geometryFilter") || it->second.path[0].attr != attr(MPxGeometryFilter::input))
            return nullptr;
        // A filter passes input[i] on to outputGeom[i], so the element entered on the next node is
        // also the output to follow from there.
        index = static_cast<unsigned int>(it->second.path[0].index);
        n = next;
    }
    return nullptr;
}

// Follows input[index].inputGeom upstream through stacked geometry filters to a shape.
Node* upstreamShape(Node* n, unsigned int index) {
    // Mirror image of downstreamShape: it looks up the source feeding input[index].inputGeom, and
    // the outputGeom element found there becomes the input index on the previous filter.
    for (int step = 0; n && step < kMaxChain; ++step) {
        // The key must spell out both steps, an indexed input and an unindexed inputGeom, since
        // the map is searched for the full path.
        const PlugPath to{{attr(MPxGeometryFilter::input), static_cast<int>(index)},
                          {attr(MPxGeometryFilter::inputGeom), vorlanhost::PlugStep::kNoIndex}};
        const auto it = n->incoming.find(to);
        if (it == n->incoming.end()) return nullptr;
        Node* prev = it->second.node;
        if (prev->type->shape) return prev;
        if (!prev->type->isA("geometryFilter") ||
            it->second.path[0].attr != attr(MPxGeometryFilter::outputGeom))
            return nullptr;
        index = static_cast<unsigned int>(it->second.path[0].index);
        n = prev;
    }
    return nullptr;
}

// Addresses input[index].groupId; both group id lookups below go through it.
MPlug groupIdPlug(const MObject& node, unsigned int index) {
    return MPlug(node, PlugPath{{attr(MPxGeometryFilter::input), static_cast<int>(index)},
                                {attr(MPxGeometryFilter::groupId), vorlanhost::PlugStep::kNoIndex}});
}

}  // namespace

MFnGeometryFilter::MFnGeometryFilter(MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnGeometryFilter::MFnGeometryFilter(const MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
// Accepts any type derived from geometryFilter, not just deformers with weights.
bool MFnGeometryFilter::compatible(const MObject& o) const {
    const Node* n = vorlanhost::as<Node>(o);
    return n && n->type->isA("geometryFilter");
}

// Declares node and sets kSuccess early, so it needs function scope and an rs parameter, and later
// failures must set the status again.
#define FILTER_OR(fail)                                                               \
    Node* node = vorlanhost::as<Node>(object_);                                       \
    VORLANHOST_SET_STATUS(rs, node ? MStatus::kSuccess : MStatus::kInvalidParameter); \
    if (!node) return fail

// Counts connected outputGeom elements, not connections: one element feeding two nodes counts
// once.
unsigned int MFnGeometryFilter::numOutputConnections(MStatus* rs) const {
    FILTER_OR(0);
    return static_cast<unsigned int>(connectedOutputs(*node).size());
}
// Turns a position among the connected outputs into a logical index. With outputs 0 and 3
// connected, position 1 gives 3 and position 2 fails. Since 0 is also a valid index, callers must
// look at rs to tell a failure.
unsigned int MFnGeometryFilter::indexForOutputConnection(unsigned int connectionIndex, MStatus* rs) const {
    FILTER_OR(0);
    const auto outs = connectedOutputs(*node);
    if (connectionIndex >= outs.size()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return 0;
    }
    return outs[connectionIndex];
}
// Walks the connected outputs in ascending order, so the lowest index wins if several lead to the
// same shape. An object that is not a node matches nothing and ends in kInvalidParameter.
unsigned int MFnGeometryFilter::indexForOutputShape(const MObject& shape, MStatus* rs) const {
    FILTER_OR(0);
    const Node* target = vorlanhost::as<Node>(shape);
    for (const unsigned int i : connectedOutputs(*node))
        if (target && downstreamShape(node, i) == target) return i;
    VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
    return 0;
}
MObject MFnGeometryFilter::inputShapeAtIndex(unsigned int index, MStatus* rs) const {
    FILTER_OR(MObject());
    Node* s = upstreamShape(node, index);
    // Replaces the kSuccess set by FILTER_OR, because a valid filter may still have no shape
    // upstream of this input.
    VORLANHOST_SET_STATUS(rs, s ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return s ? s->object() : MObject();
}
MObject MFnGeometryFilter::outputShapeAtIndex(unsigned int index, MStatus* rs) const {
    FILTER_OR(MObject());
    Node* s = downstreamShape(node, index);
    VORLANHOST_SET_STATUS(rs, s ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return s ? s->object() : MObject();
}
// Leaves path alone when no shape is found and returns the status of that lookup. For an instanced
// shape, getAPathTo picks one of its paths.
MStatus MFnGeometryFilter::getPathAtIndex(unsigned int index, MDagPath& path) const {
    MStatus st;
    const MObject shape = outputShapeAtIndex(index, &st);
    if (!st) return st;
    return MDagPath::getAPathTo(shape, path);
}
// Array elements may be sparse, so the existing logical indices are fetched first. Inputs that
// lead to no shape are skipped, which means positions in objects need not equal input indices:
// with inputs 0, 2 and 5 where 2 is unconnected, objects[1] belongs to input 5.
MStatus MFnGeometryFilter::getInputGeometry(MObjectArray& objects) const {
    Node* node = vorlanhost::as<Node>(object_);
    if (!node) return MStatus::kInvalidParameter;
    objects.clear();
    MIntArray indices;
    MPlug(object_, MPxGeometryFilter::input).getExistingArrayAttributeIndices(indices);
    for (unsigned int k = 0; k < indices.length(); ++k)
        if (Node* s = upstreamShape(node, static_cast<unsigned int>(indices[k]))) objects.append(s->object());
    return MStatus::kSuccess;
}
// Works in ascending output index and also skips outputs that reach no shape. A shape reached from
// two outputs is listed twice.
MStatus MFnGeometryFilter::getOutputGeometry(MObjectArray& objects) const {
    Node* node = vorlanhost::as<Node>(object_);
    if (!node) return MStatus::kInvalidParameter;
    objects.clear();
    for (const unsigned int i : connectedOutputs(*node))
        if (Node* s = downstreamShape(node, i)) objects.append(s->object());
    return MStatus::kSuccess;
}
// Linear search over the existing input elements; the first one with the id wins. The stored int
// is cast to unsigned so both sides compare in the same type.
unsigned int MFnGeometryFilter::indexForGroupId(unsigned int groupId, MStatus* rs) const {
    FILTER_OR(0);
    MIntArray indices;
    MPlug(object_, MPxGeometryFilter::input).getExistingArrayAttributeIndices(indices);
    for (unsigned int k = 0; k < indices.length(); ++k) {
        const unsigned int i = static_cast<unsigned int>(indices[k]);
        if (static_cast<unsigned int>(groupIdPlug(object_, i).asInt()) == groupId) return i;
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
    return 0;
}
unsigned int MFnGeometryFilter::groupIdAtIndex(unsigned int index, MStatus* rs) const {
    FILTER_OR(0);
    return static_cast<unsigned int>(groupIdPlug(object_, index).asInt());
}
MObject MFnGeometryFilter::deformerSet(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, MStatus::kNotImplemented);
    return MObject();
}
float MFnGeometryFilter::envelope(MStatus* rs) const {
    FILTER_OR(0.0f);
    return MPlug(object_, MPxGeometryFilter::envelope).asFloat();
}
// The value goes to the plug without clamping, and the caller gets the plug's own status.
MStatus MFnGeometryFilter::setEnvelope(float value) {
    if (!vorlanhost::as<Node>(object_)) return MStatus::kInvalidParameter;
    return MPlug(object_, MPxGeometryFilter::envelope).setFloat(value);
}

// --- weights ------------------------------------------------------------------------------------------

MFnWeightGeometryFilter::MFnWeightGeometryFilter(MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnWeightGeometryFilter::MFnWeightGeometryFilter(const MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
// Stricter than the base check: the weight plugs used below belong to weightGeometryFilter types.
bool MFnWeightGeometryFilter::compatible(const MObject& o) const {
    const Node* n = vorlanhost::as<Node>(o);
    return n && n->type->isA("weightGeometryFilter");
}

namespace {

// The vertices a component names; null for something that is not a vertex component.
const vorlanhost::ComponentObject* vertexComponent(const MObject& components) {
    const auto* c = vorlanhost::as<vorlanhost::ComponentObject>(components);
    return c && c->kind == MFn::kMeshVertComponent ? c : nullptr;
}

// Addresses weightList[index].weights[vertex], where index is the geometry's logical index on the
// deformer and vertex the mesh vertex number.
MPlug weightPlug(const MObject& node, unsigned int index, int vertex) {
    return MPlug(node, PlugPath{{attr(MPxDeformerNode::weightList), static_cast<int>(index)},
                                {attr(MPxDeformerNode::weights), vertex}});
}

}  // namespace

// Weights come back in the order of the component's indices, so weights[k] belongs to the k-th
// listed vertex, not to vertex k. Bad arguments leave the array untouched, while a negative vertex
// ends the loop with the weights read so far.
MStatus MFnWeightGeometryFilter::getWeights(unsigned int index, const MObject& components,
                                            MFloatArray& weights) const {
    const auto* c = vertexComponent(components);
    if (!vorlanhost::as<Node>(object_) || !c) return MStatus::kInvalidParameter;
    weights.clear();
    for (const int v : c->indices()) {
        if (v < 0) return MStatus::kInvalidParameter;
        weights.append(weightPlug(object_, index, v).asFloat());
    }
    return MStatus::kSuccess;
}
// Finds the geometry index from the shape. The path has to end at the shape itself, as
// indexForOutputShape compares nodes, and st must be tested because 0 is a usable index.
MStatus MFnWeightGeometryFilter::getWeights(const MDagPath& path, const MObject& components,
                                            MFloatArray& weights) const {
    MStatus st;
    const unsigned int index = indexForOutputShape(path.node(), &st);
    if (!st) return st;
    return getWeights(index, components, weights);
}
// Gives one weight to all listed vertices. The path is not used here, since index already selects
// the geometry. A failure part way through keeps the weights already written.
MStatus MFnWeightGeometryFilter::setWeight(const MDagPath&, unsigned int index, const MObject& components,
                                           float weight, MFloatArray* oldValues) {
    const auto* c = vertexComponent(components);
    if (!vorlanhost::as<Node>(object_) || !c) return MStatus::kInvalidParameter;
    if (oldValues) oldValues->clear();
    for (const int v : c->indices()) {
        if (v < 0) return MStatus::kInvalidParameter;
        MPlug p = weightPlug(object_, index, v);
        // Has to come before setFloat, otherwise the new weight would be recorded as the old one.
        // The result lines up with the component's order.
        if (oldValues) oldValues->append(p.asFloat());
        const MStatus st = p.setFloat(weight);
        if (!st) return st;
    }
    return MStatus::kSuccess;
}
MStatus MFnWeightGeometryFilter::setWeight(const MDagPath& path, const MObject& components, float weight,
                                           MFloatArray* oldValues) {
    MStatus st;
    const unsigned int index = indexForOutputShape(path.node(), &st);
    if (!st) return st;
    return setWeight(path, index, components, weight, oldValues);
}
// Takes one value per vertex, paired by position: for vertices 2, 5, 7 and values 0.1, 0.5, 1.0,
// vertex 5 gets 0.5. A length mismatch is refused before the first write.
MStatus MFnWeightGeometryFilter::setWeight(const MDagPath&, unsigned int index, const MObject& components,
                                           MFloatArray& values) {
    const auto* c = vertexComponent(components);
    if (!vorlanhost::as<Node>(object_) || !c) return MStatus::kInvalidParameter;
    const std::vector<int> vertices = c->indices();
    if (values.length() != vertices.size()) return MStatus::kInvalidParameter;
    for (size_t k = 0; k < vertices.size(); ++k) {
        if (vertices[k] < 0) return MStatus::kInvalidParameter;
        const MStatus st =
            weightPlug(object_, index, vertices[k]).setFloat(values[static_cast<unsigned int>(k)]);
        if (!st) return st;
    }
    return MStatus::kSuccess;
}
// Like the other path overloads, resolves the index once and leaves component checks and writes to
// the index-based version.
MStatus MFnWeightGeometryFilter::setWeight(const MDagPath& path, const MObject& components,
                                           MFloatArray& values) {
    MStatus st;
    const unsigned int index = indexForOutputShape(path.node(), &st);
    if (!st) return st;
    return setWeight(path, index, components, values);
}
