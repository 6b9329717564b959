// Registration of node types, shared by the built-in types and MFnPlugin::registerNode.
#pragma once

#include <string>

#include <maya/MPxNode.h>

#include "scene/Node.h"

namespace vorlanhost {

struct TypeSpec {
    std::string name;
    unsigned int id = 0;
    MPxNode::Type kind = MPxNode::kDependNode;
    MFn::Type apiType = MFn::kDependencyNode;
    std::string parent;  // base type name, whose attributes and relations are inherited
    std::string classification;
    std::string pluginName;
    MCreatorFunction creator = nullptr;  // null: abstract
    MInitializeFunction initialize = nullptr;
    bool dag = false, shape = false;
};

// Registers a type: a taken name or id fails with kFailure; an initialize failure drops the
// type and returns its status. *error says what went wrong.
MStatus registerNodeType(const TypeSpec& typeSpec, std::string* error);
// Fails with kNotFound for an unknown id, kFailure while nodes of the type are in the scene.
MStatus deregisterNodeType(unsigned int id, const std::string& pluginName, std::string* error);

}  // namespace vorlanhost
