/*
 * Adds node types to the host's list and takes them off again. Registration checks the name and
 * id, copies what the base type offers, then runs the initialize callback with host.initializing
 * pointing at the unfinished type; the type is listed only if that succeeds. A base type must
 * therefore be registered before the types derived from it. Removal refuses while nodes in the
 * scene still use the type.
 */
#include "scene/NodeRegistry.h"

#include <algorithm>

#include "session/Host.h"

namespace vorlanhost {

MStatus registerNodeType(const TypeSpec& typeSpec, std::string* error) {
    Host& host = Host::get();
    if (typeSpec.name.empty()) {
        if (error) *error = "a node type needs a name";
        return MStatus::kInvalidParameter;
    }
    if (host.findType(typeSpec.name)) {
        if (error) *error = "node type name '" + typeSpec.name + "' is already registered";
        return MStatus::kFailure;
    }
    // Types without a creator are abstract and skip the id check, so several may keep the default
    // id 0.
    if (typeSpec.creator && host.findType(typeSpec.id)) {
        if (error) *error = "node type id " + std::to_string(typeSpec.id) + " is already registered";
        return MStatus::kFailure;
    }
    auto type = std::make_shared<NodeType>();
    type->name = typeSpec.name;
    type->id = typeSpec.id;
    type->kind = typeSpec.kind;
    type->apiType = typeSpec.apiType;
    type->classification = typeSpec.classification;
    type->pluginName = typeSpec.pluginName;
    type->creator = typeSpec.creator;
    type->abstract = typeSpec.creator == nullptr;
    if (!typeSpec.parent.empty()) {
        type->parent = host.findType(typeSpec.parent);
        if (!type->parent) {
            if (error) *error = "base type '" + typeSpec.parent + "' is unknown";
            return MStatus::kFailure;
        }
        // Copies the lists but shares the attribute definitions, so the pointers in affects stay
        // valid for the derived type.
        type->attributes = type->parent->attributes;
        type->affects = type->parent->affects;
        type->dag = type->parent->dag;
        type->shape = type->parent->shape;
    }
    type->dag = type->dag || typeSpec.dag;
    type->shape = type->shape || typeSpec.shape;

    // Saved and put back rather than cleared, so a registration made inside another type's
    // initialize leaves the outer type current again.
    NodeType* previous = host.initializing;
    host.initializing = type.get();
    const MStatus st = typeSpec.initialize ? typeSpec.initialize() : MStatus(MStatus::kSuccess);
    host.initializing = previous;
    if (!st) {
        if (error) *error = "initialize function of '" + typeSpec.name + "' failed";
        return st;
    }
    host.types.push_back(type);
    return MStatus::kSuccess;
}

MStatus deregisterNodeType(unsigned int id, const std::string& pluginName, std::string* error) {
    Host& host = Host::get();
    // Abstract types are passed over, since their ids need not be unique.
    auto it = std::find_if(host.types.begin(), host.types.end(), [&](const std::shared_ptr<NodeType>& t) {
        return t->id == id && !t->abstract && t->pluginName == pluginName;
    });
    if (it == host.types.end()) {
        if (error) *error = "no node type with id " + std::to_string(id) + " is registered by this plug-in";
        return MStatus::kNotFound;
    }
    for (const auto& n : host.nodes)
        if (n->type == *it) {
            if (error) *error = "nodes of type '" + (*it)->name + "' are still in the scene";
            return MStatus::kFailure;
        }
    host.types.erase(it);
    return MStatus::kSuccess;
}

}  // namespace vorlanhost
