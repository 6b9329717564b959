// Scene edits below the undo layer: node creation and naming, DAG parenting, connections and
// deletion with an exact restore. Modifiers and commands build undo on top of these.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <maya/MStatus.h>

#include "scene/Node.h"

namespace vorlanhost {

// The requested name if free; a trailing '#' becomes the lowest free number; a taken name gets
// its trailing digits replaced by the lowest free number ("pCube1" -> "pCube2", "foo" -> "foo1").
std::string uniqueName(const std::string& requested, const Node* self = nullptr);

// A new node of the type (creator, postConstructor, computed plugs dirty); not yet in the scene.
// kInvalidParameter for an abstract type or a creator returning null.
std::shared_ptr<Node> makeNode(const std::shared_ptr<NodeType>& type, const std::string& requestedName,
                               MStatus* st);
// Joins the scene; the name is made unique at that moment.
void insertNode(const std::shared_ptr<Node>& node);
// Leaves the scene (connections and DAG links are the caller's business).
void removeFromScene(Node& node);
void setNodeName(Node& node, const std::string& requested);

// The node of a name: "name", a full path "|a|b" or a partial path "a|b".
Node* resolveNode(const std::string& name);

// DAG links. index < 0 appends. Refuses cycles, non-DAG nodes and a second link to one parent.
MStatus dagAddChild(Node& parent, Node& child, int index = -1);
void dagRemoveChild(Node& parent, Node& child);
// Every path to the node, each listed from the top-level node down, in parent order.
std::vector<std::vector<Node*>> dagPaths(Node& node);

// Creates a node in the scene outside the undo queue (function-set creation). A shape type
// without parent gets a new transform ("<name>" for the transform when the shape name ends in
// "Shape"); *created lists every node made, the outermost first.
std::shared_ptr<Node> createInScene(const std::string& type, const std::string& name, Node* parent,
                                    MStatus* st, std::vector<std::shared_ptr<Node>>* created = nullptr);

// Connections. On failure *error says why (for the caller's message). canConnect checks
// everything but an existing incoming connection.
MStatus canConnect(const PlugRef& src, const PlugRef& dst, std::string* error);
MStatus connectPlugs(const PlugRef& src, const PlugRef& dst, std::string* error);
bool disconnectPlugs(const PlugRef& src, const PlugRef& dst);
// Every connection touching the node as (source, destination), incoming first, in plug order.
std::vector<std::pair<PlugRef, PlugRef>> connectionsOf(const Node& node);

// Deletion of nodes together with their DAG descendants that have no other parent.
struct DeleteRecord {
    struct Entry {
        std::shared_ptr<Node> node;
        std::vector<std::pair<Node*, int>> parentSlots;  // parent and position among its children
    };
    std::vector<Entry> nodes;  // in deletion order (children before parents)
    std::vector<std::pair<PlugRef, PlugRef>> connections;
    std::vector<std::pair<PlugRef, PlugRef>> bridges;  // made around deleted deformers
};
DeleteRecord deleteNodes(const std::vector<Node*>& nodes);
// Puts everything back as it was: nodes (same objects, same names unless taken meanwhile), DAG
// places and connections.
void restoreNodes(const DeleteRecord& record);

// The connections that splice deleted deformers out of the history of the geometry they drove
// (DeformerDeletion.cpp): upstream of each driven input to what its output fed.
std::vector<std::pair<PlugRef, PlugRef>> historyBridges(const std::vector<Node*>& deleted);

}  // namespace vorlanhost
