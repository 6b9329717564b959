// MFnDependencyNode.
#include <maya/MFnDependencyNode.h>
#include <maya/MPlugArray.h>
#include <functional>

#include <set>

#include "scene/Evaluation.h"
#include "scene/Graph.h"
#include "scene/PlugText.h"
#include "session/Host.h"

using vorlanhost::AttrDef;
using vorlanhost::Node;

// Both constructors pass on the result of attach() through rs. Methods that work on the node still
// resolve object_ again through nodePtr(), so a function set with nothing attached fails there
// with kInvalidParameter.
MFnDependencyNode::MFnDependencyNode(MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnDependencyNode::MFnDependencyNode(const MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}

bool MFnDependencyNode::compatible(const MObject& o) const {
    return vorlanhost::as<Node>(o) != nullptr;
}
Node* MFnDependencyNode::nodePtr() const {
    return vorlanhost::as<Node>(object_);
}

// Expands to several statements and declares n, so it must stand at the top level of a function
// body that has an rs parameter. It sets kSuccess as soon as the node is found; a method that
// fails later has to overwrite that status itself.
#define NODE_OR(fail)                                                              \
    Node* n = nodePtr();                                                           \
    VORLANHOST_SET_STATUS(rs, n ? MStatus::kSuccess : MStatus::kInvalidParameter); \
    if (!n) return fail

MObject MFnDependencyNode::create(const MString& type, MStatus* rs) {
    return create(type, MString(), rs);
}
// On success the function set moves to the new node, so later calls act on it. On failure object_
// keeps what it held before, and rs carries the status from createInScene.
MObject MFnDependencyNode::create(const MString& type, const MString& name, MStatus* rs) {
    MStatus st;
    auto node = vorlanhost::createInScene(type.str(), name.str(), nullptr, &st);
    VORLANHOST_SET_STATUS(rs, st);
    if (!node) return MObject();
    object_ = node->object();
    return object_;
}
MObject MFnDependencyNode::create(const MTypeId& id, MStatus* rs) {
    return create(id, MString(), rs);
}
// Maps the numeric id to its registered type name and goes on through the name-based overload. An
// unknown id stops here, before any node is made.
MObject MFnDependencyNode::create(const MTypeId& id, const MString& name, MStatus* rs) {
    auto type = vorlanhost::Host::get().findType(id.id());
    if (!type) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    return create(MString(type->name.c_str()), name, rs);
}

// The bool argument is unnamed and has no effect. The attribute must belong to this node: a valid
// attribute object of some other node type is refused by hasAttr().
MPlug MFnDependencyNode::findPlug(const MObject& attr, bool, MStatus* rs) const {
    NODE_OR(MPlug());
    const AttrDef* a = vorlanhost::as<AttrDef>(attr);
    if (!a || !n->hasAttr(a)) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MPlug();
    }
    return MPlug(object_, attr);
}
// The text is parsed against this node into a PlugPath, and the plug is built from that path
// instead of from a single attribute object.
MPlug MFnDependencyNode::findPlug(const MString& attrName, bool, MStatus* rs) const {
    NODE_OR(MPlug());
    vorlanhost::PlugPath path;
    if (!vorlanhost::parseAttributePath(*n, attrName.str(), path, nullptr)) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MPlug();
    }
    return MPlug(object_, path);
}
MPlug MFnDependencyNode::findPlug(const MObject& attr, MStatus* rs) const {
    return findPlug(attr, false, rs);
}
MPlug MFnDependencyNode::findPlug(const MString& attrName, MStatus* rs) const {
    return findPlug(attrName, false, rs);
}

MString MFnDependencyNode::name(MStatus* rs) const {
    NODE_OR(MString());
    return MString(n->name.c_str());
}
// Returns the name read back from the node after the change, so callers should use the result
// instead of assuming the requested text. An empty name is refused and the current name returned.
MString MFnDependencyNode::setName(const MString& name, bool, MStatus* rs) {
    NODE_OR(MString());
    if (name.length() == 0) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MString(n->name.c_str());
    }
    vorlanhost::setNodeName(*n, name.str());
    return MString(n->name.c_str());
}
MString MFnDependencyNode::absoluteName(MStatus* rs) const {
    return MString(":") + name(rs);
}
MString MFnDependencyNode::typeName(MStatus* rs) const {
    NODE_OR(MString());
    return MString(n->type->name.c_str());
}
MTypeId MFnDependencyNode::typeId(MStatus* rs) const {
    NODE_OR(MTypeId());
    return MTypeId(n->type->id);
}
MString MFnDependencyNode::pluginName(MStatus* rs) const {
    NODE_OR(MString());
    return MString(n->type->pluginName.c_str());
}

namespace {
// Flattens the attribute trees into one list. attribute(index) and attributeCount() both build on
// it, which keeps 0 to count - 1 the valid index range.
std::vector<const AttrDef*> flatAttributes(const Node& n) {
    std::vector<const AttrDef*> all;
    for (const AttrDef* a : n.topAttributes()) a->collect(all);
    return all;
}
}  // namespace

bool MFnDependencyNode::hasAttribute(const MString& name, MStatus* rs) const {
    NODE_OR(false);
    return n->findAttr(name.str()) != nullptr;
}
MObject MFnDependencyNode::attribute(const MString& attrName, MStatus* rs) const {
    NODE_OR(MObject());
    const AttrDef* a = n->findAttr(attrName.str());
    if (!a) VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
    return a ? const_cast<AttrDef*>(a)->object() : MObject();
}
MObject MFnDependencyNode::attribute(unsigned int index, MStatus* rs) const {
    NODE_OR(MObject());
    const auto all = flatAttributes(*n);
    if (index >= all.size()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    return const_cast<AttrDef*>(all[index])->object();
}
unsigned int MFnDependencyNode::attributeCount(MStatus* rs) const {
    NODE_OR(0);
    return static_cast<unsigned int>(flatAttributes(*n).size());
}

// Adds a whole attribute tree. Only its root may be passed, and only if it has not been added yet.
MStatus MFnDependencyNode::addAttribute(const MObject& attr) {
    Node* n = nodePtr();
    auto a = vorlanhost::asShared<AttrDef>(attr);
    if (!n || !a || a->parent || a->added) return MStatus::kInvalidParameter;
    std::vector<const AttrDef*> incoming;
    a->collect(incoming);
    // Names are checked across the whole tree before anything is marked, so a refusal leaves both
    // node and attribute unchanged. If the node already has "sizeX", a compound "size" with a
    // child "sizeX" is refused altogether.
    for (const AttrDef* x : incoming)
        if (n->findAttr(x->longName) || n->findAttr(x->shortName)) return MStatus::kInvalidParameter;
    // A std::function, because the lambda has to call itself to reach nested children.
    std::function<void(AttrDef*)> mark = [&](AttrDef* x) {
        x->added = true;
        x->dynamic = true;
        for (auto& c : x->children) mark(c.get());
    };
    mark(a.get());
    n->dynamicAttrs.push_back(a);
    return MStatus::kSuccess;
}
// Looks only among the top-level dynamic attributes and compares by pointer, so built-in
// attributes and children of a compound end in kInvalidParameter.
MStatus MFnDependencyNode::removeAttribute(const MObject& attr) {
    Node* n = nodePtr();
    const AttrDef* a = vorlanhost::as<AttrDef>(attr);
    if (!n || !a) return MStatus::kInvalidParameter;
    for (auto it = n->dynamicAttrs.begin(); it != n->dynamicAttrs.end(); ++it)
        if (it->get() == a) {
            // Connections go first, while the attribute is still in place. Testing path[0] catches
            // plugs on elements and children below the attribute too, and both ends are tested
            // because this node may be source or destination.
            for (auto& c : vorlanhost::connectionsOf(*n))
                if ((c.first.node == n && c.first.path[0].attr == a) ||
                    (c.second.node == n && c.second.path[0].attr == a))
                    vorlanhost::disconnectPlugs(c.first, c.second);
            n->values.erase(a);
            n->dynamicAttrs.erase(it);
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}
// A null result with kSuccess means the node is valid but its type has no plug-in name. The
// pointer is borrowed from the node.
MPxNode* MFnDependencyNode::userNode(MStatus* rs) const {
    NODE_OR(nullptr);
    // Only plug-in nodes expose their implementation.
    return n->type->pluginName.empty() ? nullptr : n->user.get();
}
MStatus MFnDependencyNode::getConnections(MPlugArray& out) const {
    out.clear();
    Node* n = nodePtr();
    if (!n) return MStatus::kInvalidParameter;
    // The set merges both directions, so a plug that is both a destination and a source is listed
    // once, in PathLess order.
    std::set<vorlanhost::PlugPath, vorlanhost::PathLess> seen;
    for (const auto& kv : n->incoming) seen.insert(kv.first);
    for (const auto& kv : n->outgoing) seen.insert(kv.first);
    for (const auto& p : seen) out.append(MPlug(object_, p));
    return MStatus::kSuccess;
}
