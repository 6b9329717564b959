/*
 * Answers which kinds a node counts as and which attributes a name or pointer refers to. Static
 * attributes live in the type and are shared by its nodes, dynamic ones in the node itself, and
 * lookups try them in that order. The path ordering backs the node's dirty sets and connection
 * maps.
 */
#include "scene/Node.h"

#include <functional>

namespace vorlanhost {

bool PathLess::operator()(const PlugPath& a, const PlugPath& b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i].attr != b[i].attr) {
            // Serials are unique; null sorts first.
            const unsigned long sa = a[i].attr ? a[i].attr->serial : 0,
                                sb = b[i].attr ? b[i].attr->serial : 0;
            return sa < sb;
        }
        if (a[i].index != b[i].index) return a[i].index < b[i].index;
    }
    // When all shared steps are equal the shorter path comes first, so {a} sorts before {a, b}.
    return a.size() < b.size();
}

bool NodeType::isA(const std::string& typeName) const {
    for (const NodeType* t = this; t; t = t->parent.get())
        if (t->name == typeName) return true;
    return false;
}

Node::~Node() = default;

bool Node::hasFn(MFn::Type t) const {
    if (fnIsA(type->apiType, t)) return true;
    // A plug-in node is also what its base kind says (a deformer is a weight geometry filter).
    for (const NodeType* p = type->parent.get(); p; p = p->parent.get())
        if (fnIsA(p->apiType, t)) return true;
    return false;
}

void Node::attachUser(MPxNode* node) {
    // Takes ownership: a previous user node is deleted here, and the new one gets a pointer back
    // to this node.
    user.reset(node);
    if (node) node->node_ = this;
}

namespace {
// Depth first, parent before children, so the first match in declaration order wins.
const AttrDef* findIn(const std::shared_ptr<AttrDef>& a, const std::string& name) {
    if (a->longName == name || a->shortName == name) return a.get();
    for (const auto& c : a->children)
        if (const AttrDef* f = findIn(c, name)) return f;
    return nullptr;
}
}  // namespace

const AttrDef* Node::findAttr(const std::string& name) const {
    for (const auto& a : type->attributes)
        if (const AttrDef* f = findIn(a, name)) return f;
    for (const auto& a : dynamicAttrs)
        if (const AttrDef* f = findIn(a, name)) return f;
    return nullptr;
}

std::vector<const AttrDef*> Node::topAttributes() const {
    std::vector<const AttrDef*> out;
    for (const auto& a : type->attributes) out.push_back(a.get());
    for (const auto& a : dynamicAttrs) out.push_back(a.get());
    return out;
}

bool Node::hasAttr(const AttrDef* a) const {
    if (!a) return false;
    // Compared by pointer, not name; inherited attributes match because derived types share the
    // parent's definitions.
    const AttrDef* r = a->root();
    for (const auto& t : type->attributes)
        if (t.get() == r) return true;
    for (const auto& t : dynamicAttrs)
        if (t.get() == r) return true;
    return false;
}

}  // namespace vorlanhost
