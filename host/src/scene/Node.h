// Node types and nodes.
//
// A node keeps its data block (one value tree per top-level attribute), the set of its dirty
// plugs, its connections in both directions, and, for DAG nodes, its parents and children.
// A deleted node leaves the scene but keeps all of that, so undoing the deletion puts the very
// same node back with its name, values and connections.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <maya/MPxNode.h>

#include <vorlanhost/PlugStep.h>
#include "scene/AttrDef.h"
#include "scene/HostObject.h"
#include "scene/Value.h"

namespace vorlanhost {

using PlugPath = std::vector<PlugStep>;

// Orders paths by attribute creation order, then index: a stable, readable order.
struct PathLess {
    bool operator()(const PlugPath& a, const PlugPath& b) const;
};

struct NodeType {
    std::string name;
    unsigned int id = 0;
    MPxNode::Type kind = MPxNode::kDependNode;
    std::string classification;
    MCreatorFunction creator = nullptr;
    MFn::Type apiType = MFn::kDependencyNode;
    std::shared_ptr<NodeType> parent;
    bool dag = false, shape = false, abstract = false;
    std::string pluginName;  // empty for built-in types
    // Top-level static attributes in order (inherited ones first).
    std::vector<std::shared_ptr<AttrDef>> attributes;
    // attributeAffects relations: (whenChanges, isAffected).
    std::vector<std::pair<const AttrDef*, const AttrDef*>> affects;

    bool isA(const std::string& typeName) const;
};

struct Node;
struct PlugRef {
    Node* node = nullptr;
    PlugPath path;
};

struct Node : HostObject {
    ~Node() override;
    MFn::Type apiType() const override { return type->apiType; }
    bool hasFn(MFn::Type t) const override;

    std::shared_ptr<NodeType> type;
    std::string name;
    std::unique_ptr<MPxNode> user;
    std::vector<std::shared_ptr<AttrDef>> dynamicAttrs;
    Store values;
    std::set<PlugPath, PathLess> dirty;
    std::map<PlugPath, PlugRef, PathLess> incoming;       // destination path -> its source
    std::multimap<PlugPath, PlugRef, PathLess> outgoing;  // source path -> each destination
    std::vector<Node*> parents, children;                 // DAG only
    bool inScene = false;
    // Parallel evaluation: the plugs dirtied since the node's last preEvaluation, and whether
    // preEvaluation ran since the node was last dirtied.
    std::set<PlugPath, PathLess> modified;
    bool preEvaluated = false;
    // GPU evaluation: the plugs dirtied (set values included) since the node's GPU override last
    // evaluated, which the override's evaluation node reports.
    std::set<PlugPath, PathLess> gpuModified;

    void attachUser(MPxNode* node);
    // A static or dynamic attribute by long or short name, children included.
    const AttrDef* findAttr(const std::string& name) const;
    // Top-level attributes, static then dynamic.
    std::vector<const AttrDef*> topAttributes() const;
    // Whether a is one of this node's attributes (or a descendant of one).
    bool hasAttr(const AttrDef* a) const;
};

}  // namespace vorlanhost
