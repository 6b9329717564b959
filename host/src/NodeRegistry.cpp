/*
 * Adds node types to the host's type list and takes them out again. Registration checks the spec,
 * builds a NodeType that starts from its parent's attributes and affects, and runs the spec's
 * initialize function while host.initializing points at the new type. The type joins host.types
 * only after that succeeds, so a parent has to be registered before the types based on it. Removal
 * goes by id and plug-in name and is refused while a node in the scene still has the type.
 */
#include "NodeRegistry.h"

#include <algorithm>

#include "Host.h"

namespace vorlanhost {

MStatus registerNodeType(const TypeSpec& spec, std::string* error) {
    Host& host = Host::get();
    if (spec.name.empty()) {
        if (error) *error = "a node type needs a name";
        return MStatus::kInvalidParameter;
    }
    if (host.findType(spec.name)) {
        if (error) *error = "node type name '" + spec.name + "' is already registered";
        return MStatus::kFailure;
    }
    // Only a type with a creator has its id checked; one without becomes abstract, so abstract
    // types may share an id.
    if (spec.creator && host.findType(spec.id)) {
        if (error) *error = "node type id " + std::to_string(spec.id) + " is already registered";
        return MStatus::kFailure;
    }
    auto type = std::make_shared<NodeType>();
    type->name = spec.name;
    type->id = spec.id;
    type->kind = spec.kind;
    type->apiType = spec.apiType;
    type->classification = spec.classification;
    type->pluginName = spec.pluginName;
    type->creator = spec.creator;
    type->abstract = spec.creator == nullptr;
    if (!spec.parent.empty()) {
        type->parent = host.findType(spec.parent);
        if (!type->parent) {
            if (error) *error = "base type '" + spec.parent + "' is unknown";
            return MStatus::kFailure;
        }
        type->attributes = type->parent->attributes;
        type->affects = type->parent->affects;
        type->dag = type->parent->dag;
        type->shape = type->parent->shape;
    }
    // A parent that is a DAG or shape type makes this one so too, even when the spec leaves the
    // flag off.
    type->dag = type->dag || spec.dag;
    type->shape = type->shape || spec.shape;

    // The earlier value is kept and put back, on failure as well, so a registration nested in an
    // initialize function does not lose the outer type.
    NodeType* previous = host.initializing;
    host.initializing = type.get();
    const MStatus st = spec.initialize ? spec.initialize() : MStatus(MStatus::kSuccess);
    host.initializing = previous;
    if (!st) {
        if (error) *error = "initialize function of '" + spec.name + "' failed";
        return st;
    }
    host.types.push_back(type);
    return MStatus::kSuccess;
}

MStatus deregisterNodeType(unsigned int id, const std::string& pluginName, std::string* error) {
    Host& host = Host::get();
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
