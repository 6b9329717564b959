// Plug names as text: "node.attr[2].child". Attribute names may be long or short; the first
// name may be a child attribute given on its own when none of its ancestors is an array.
#pragma once

#include <string>

#include "scene/Node.h"

namespace vorlanhost {

bool parseAttributePath(const Node& node, const std::string& text, PlugPath& out, std::string* error);
// The node part may be a DAG path ("|grp|shape.attr").
bool parsePlug(const std::string& text, PlugRef& out, std::string* error);
// As the host's commands show a plug: "node.longName[2].child", a compound parent without an
// index left out ("pCube1.translateX").
std::string plugName(const Node& node, const PlugPath& path);

}  // namespace vorlanhost
