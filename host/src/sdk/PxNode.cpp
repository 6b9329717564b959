// MPxNode: the base behaviour of nodes and the static registration calls of initialize
// functions.
#include <maya/MPxNode.h>

#include <set>

#include "session/Host.h"

MObject MPxNode::message;
MObject MPxNode::isHistoricallyInteresting;
MObject MPxNode::caching;
MObject MPxNode::state;
MObject MPxNode::frozen;

MPxNode::~MPxNode() = default;

// The base handles no plug and answers kUnknownParameter, which tells the caller that nothing was
// computed; a derived node overrides this for the plugs it produces.
MStatus MPxNode::compute(const MPlug&, MDataBlock&) {
    return MStatus::kUnknownParameter;
}
MStatus MPxNode::setDependentsDirty(const MPlug&, MPlugArray&) {
    return MStatus::kSuccess;
}
MStatus MPxNode::preEvaluation(const MDGContext&, const MEvaluationNode&) {
    return MStatus::kSuccess;
}
MStatus MPxNode::postEvaluation(const MDGContext&, const MEvaluationNode&, PostEvaluationType) {
    return MStatus::kSuccess;
}

MTypeId MPxNode::typeId() const {
    // Until node_ is set, this and the two name getters below return default-constructed values
    // and thisMObject() a null object, so they can be called on an unattached instance.
    return node_ ? MTypeId(node_->type->id) : MTypeId();
}
MString MPxNode::typeName() const {
    return node_ ? MString(node_->type->name.c_str()) : MString();
}
MString MPxNode::name() const {
    return node_ ? MString(node_->name.c_str()) : MString();
}
MObject MPxNode::thisMObject() const {
    return node_ ? node_->object() : MObject();
}

namespace {

using vorlanhost::AttrDef;

// Gathers long and short names of the whole subtree into one set, so a clash between one
// attribute's short name and another's long name is also found.
void namesOf(const AttrDef* a, std::set<std::string>& out) {
    out.insert(a->longName);
    out.insert(a->shortName);
    for (const auto& c : a->children) namesOf(c.get(), out);
}

void markAdded(AttrDef* a) {
    a->added = true;
    for (auto& c : a->children) markAdded(c.get());
}

bool typeHas(const vorlanhost::NodeType& t, const AttrDef* a) {
    if (!a) return false;
    // Membership is tested on the root, because a type lists top-level attributes; a child of a
    // registered compound therefore counts as belonging to the type.
    const AttrDef* root = a->root();
    for (const auto& x : t.attributes)
        if (x.get() == root) return true;
    return false;
}

}  // namespace

MStatus MPxNode::addAttribute(const MObject& attr) {
    // Host::initializing is the type being set up. When it is null, this call and the other
    // registration calls below fail with kInvalidParameter.
    vorlanhost::NodeType* type = vorlanhost::Host::get().initializing;
    auto a = vorlanhost::asShared<AttrDef>(attr);
    if (!type || !a) return MStatus::kInvalidParameter;
    // Children join through their compound; an attribute joins a type once.
    if (a->parent || typeHas(*type, a.get())) return MStatus::kInvalidParameter;
    std::set<std::string> existing, incoming;
    // All names are compared before anything is changed, so a rejected attribute leaves both the
    // type and the attribute's added flags as they were.
    for (const auto& x : type->attributes) namesOf(x.get(), existing);
    namesOf(a.get(), incoming);
    for (const auto& n : incoming)
        if (existing.count(n)) return MStatus::kInvalidParameter;
    markAdded(a.get());
    type->attributes.push_back(a);
    return MStatus::kSuccess;
}

MStatus MPxNode::attributeAffects(const MObject& whenChanges, const MObject& isAffected) {
    vorlanhost::NodeType* type = vorlanhost::Host::get().initializing;
    const AttrDef* from = vorlanhost::as<AttrDef>(whenChanges);
    const AttrDef* to = vorlanhost::as<AttrDef>(isAffected);
    // Both ends must already be registered, so addAttribute or inheritAttributesFrom has to run
    // before the relation is declared.
    if (!type || !typeHas(*type, from) || !typeHas(*type, to)) return MStatus::kInvalidParameter;
    type->affects.emplace_back(from, to);
    return MStatus::kSuccess;
}

MStatus MPxNode::attributeAffects(const MObject& whenChanges, const MObject& isAffected, bool) {
    // Topology-affecting relations are not distinguished by this host.
    return attributeAffects(whenChanges, isAffected);
}

MStatus MPxNode::inheritAttributesFrom(const MString& parentClassName) {
    vorlanhost::Host& host = vorlanhost::Host::get();
    vorlanhost::NodeType* type = host.initializing;
    auto parent = host.findType(parentClassName.str());
    if (!type || !parent) return MStatus::kInvalidParameter;
    // The parent's own definitions are shared, not cloned. The relations copied next refer to
    // attributes by pointer, so they stay valid for this type because the same AttrDef objects are
    // in its list.
    for (const auto& a : parent->attributes)
        if (!typeHas(*type, a.get())) type->attributes.push_back(a);
    for (const auto& r : parent->affects) type->affects.push_back(r);
    type->parent = parent;
    return MStatus::kSuccess;
}
