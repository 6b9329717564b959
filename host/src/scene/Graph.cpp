/*
 * Keeps the scene's node list, name map, DAG links and plug connections in step while nodes are
 * made, named, parented, wired, deleted and restored. A relation is held at both ends (children
 * and parents, incoming and outgoing), so the paired functions here edit both sides together. A
 * node is made first, joins through insertNode, and can be connected only after that, because
 * canConnect turns away nodes outside the scene. Parenting and wiring also mark plugs dirty, so
 * later reads pull fresh values. Deletion is composed of the same steps and leaves a record that
 * restoreNodes plays back in reverse.
 */
#include "scene/Graph.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "scene/Evaluation.h"
#include "session/Host.h"

namespace vorlanhost {

// The result is free only at the time of the call; nothing is reserved. A name held by self counts
// as free, so a node can be given the name it already has.
std::string uniqueName(const std::string& requested, const Node* self) {
    Host& host = Host::get();
    auto taken = [&](const std::string& n) {
        const Node* owner = host.findNode(n);
        return owner && owner != self;
    };
    std::string base = requested;
    const bool hash = !base.empty() && base.back() == '#';
    if (hash) base.pop_back();
    if (!hash && !base.empty() && !taken(base)) return base;
    while (!hash && !base.empty() && std::isdigit(static_cast<unsigned char>(base.back()))) base.pop_back();
    if (base.empty()) base = "node";
    // Counting starts at 1, not at the number that was stripped: if "arm7" is taken and "arm1" is
    // free, the result is "arm1". A taken name made only of digits is stripped to nothing and
    // becomes "node1", "node2" and so on.
    for (unsigned long n = 1;; ++n) {
        const std::string candidate = base + std::to_string(n);
        if (!taken(candidate)) return candidate;
    }
}

// The user object is attached before postConstructor runs, so that callback already sees a named
// node with its dirty set filled. The name is provisional: until insertNode puts it into byName, a
// second node can be made with the same one.
std::shared_ptr<Node> makeNode(const std::shared_ptr<NodeType>& type, const std::string& requestedName,
                               MStatus* st) {
    if (!type || type->abstract || !type->creator) {
        if (st) *st = MStatus::kInvalidParameter;
        return nullptr;
    }
    void* made = type->creator();
    if (!made) {
        if (st) *st = MStatus::kFailure;
        return nullptr;
    }
    auto node = std::make_shared<Node>();
    node->type = type;
    node->name = uniqueName(requestedName.empty() ? type->name + "1" : requestedName);
    node->attachUser(static_cast<MPxNode*>(made));
    Host::get().allNodes.push_back(node);
    // Computed plugs start dirty: nothing was computed yet.
    for (const auto& rel : type->affects) node->dirty.insert(pathOf(rel.second));
    // worldMatrix starts dirty even when no affects relation of the type names it.
    if (type->dag)
        if (const AttrDef* wm = node->findAttr("worldMatrix")) node->dirty.insert(pathOf(wm));
    node->user->postConstructor();
    if (st) *st = MStatus::kSuccess;
    return node;
}

void insertNode(const std::shared_ptr<Node>& node) {
    Host::get().sceneChanged();
    Host& host = Host::get();
    // A second insert leaves the lists alone, so a node never appears twice in host.nodes.
    if (node->inScene) return;
    node->name = uniqueName(node->name, node.get());
    host.nodes.push_back(node);
    host.byName[node->name] = node.get();
    node->inScene = true;
}

// Dropping the entry from host.nodes releases the scene's shared_ptr. A caller that goes on using
// the node must hold its own, as deleteNodes does through its record entry.
void removeFromScene(Node& node) {
    Host::get().sceneChanged();
    Host& host = Host::get();
    if (!node.inScene) return;
    host.byName.erase(node.name);
    auto& v = host.nodes;
    v.erase(
        std::remove_if(v.begin(), v.end(), [&](const std::shared_ptr<Node>& n) { return n.get() == &node; }),
        v.end());
    node.inScene = false;
}

void setNodeName(Node& node, const std::string& requested) {
    Host& host = Host::get();
    const std::string name = uniqueName(requested, &node);
    // A node outside the scene only gets the new name; byName learns it on insertion. The old key
    // is erased before the new one is written, so renaming to the current name keeps the entry.
    if (node.inScene) {
        host.byName.erase(node.name);
        host.byName[name] = &node;
    }
    node.name = name;
}

// Empty parts are skipped, so "a||b" resolves like "a|b". Each part is looked up by name alone,
// and the parent links are then checked against the path.
Node* resolveNode(const std::string& text) {
    Host& host = Host::get();
    if (text.find('|') == std::string::npos) return host.findNode(text);
    // A path: every name must exist and each must be a child of the one before.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c == '|') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    if (parts.empty()) return nullptr;
    Node* prev = nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        Node* n = host.findNode(parts[i]);
        if (!n || !n->type->dag) return nullptr;
        // A leading '|' anchors the path at the top level, so its first node must have no parent.
        // Without it the path may start anywhere in the hierarchy.
        if (i == 0 && text[0] == '|' && !n->parents.empty()) return nullptr;
        if (prev && std::find(prev->children.begin(), prev->children.end(), n) == prev->children.end())
            return nullptr;
        prev = n;
    }
    return prev;
}

// All checks come before the first edit to the links, so a refused call leaves both nodes' lists
// as they were.
MStatus dagAddChild(Node& parent, Node& child, int index) {
    Host::get().sceneChanged();
    if (!parent.type->dag || !child.type->dag || parent.type->shape) return MStatus::kInvalidParameter;
    if (std::find(child.parents.begin(), child.parents.end(), &parent) != child.parents.end())
        return MStatus::kInvalidParameter;
    // Refuse cycles: the parent must not be below the child.
    std::vector<Node*> stack{&parent};
    // Walks up from the parent through every instance parent. The parent itself is tested first,
    // which also refuses parenting a node to itself.
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n == &child) return MStatus::kInvalidParameter;
        for (Node* p : n->parents) stack.push_back(p);
    }
    auto& kids = parent.children;
    // An index past the end appends: with 2 children, index 5 becomes 2.
    if (index < 0 || index > static_cast<int>(kids.size())) index = static_cast<int>(kids.size());
    kids.insert(kids.begin() + index, &child);
    child.parents.push_back(&parent);
    // The world matrix depends on the parents, so a new link makes the stored one stale.
    if (const AttrDef* wm = child.findAttr("worldMatrix")) dirtyPlug(child, pathOf(wm));
    return MStatus::kSuccess;
}

void dagRemoveChild(Node& parent, Node& child) {
    Host::get().sceneChanged();
    auto& kids = parent.children;
    kids.erase(std::remove(kids.begin(), kids.end(), &child), kids.end());
    auto& ps = child.parents;
    ps.erase(std::remove(ps.begin(), ps.end(), &parent), ps.end());
    if (const AttrDef* wm = child.findAttr("worldMatrix")) dirtyPlug(child, pathOf(wm));
}

// Recurses to the top-level nodes and appends this node to each parent's paths. A node under both
// A and B, each without parents, gives {A, node} and {B, node}; a node without parents gives one
// path holding just itself.
std::vector<std::vector<Node*>> dagPaths(Node& node) {
    if (node.parents.empty()) return {{&node}};
    std::vector<std::vector<Node*>> out;
    for (Node* p : node.parents)
        for (auto& path : dagPaths(*p)) {
            path.push_back(&node);
            out.push_back(std::move(path));
        }
    return out;
}

std::shared_ptr<Node> createInScene(const std::string& typeName, const std::string& name, Node* parent,
                                    MStatus* st, std::vector<std::shared_ptr<Node>>* created) {
    Host& host = Host::get();
    auto type = host.findType(typeName);
    if (!type || type->abstract) {
        if (st) *st = MStatus::kInvalidParameter;
        return nullptr;
    }
    std::shared_ptr<Node> transform;
    if (type->shape && !parent) {
        std::string tname = "transform1";
        if (!name.empty()) {
            const size_t p = name.rfind("Shape");
            // Cuts the last "Shape" out and keeps what follows: "ballShape1" gives "ball" + "1" =
            // "ball1". A name that starts with its only "Shape", or has none, falls back to
            // "transform1".
            tname = p != std::string::npos && p > 0 ? name.substr(0, p) + name.substr(p + 5) : "transform1";
        }
        transform = makeNode(host.findType("transform"), tname, st);
        if (!transform) return nullptr;
        insertNode(transform);
        parent = transform.get();
        if (created) created->push_back(transform);
    }
    auto node = makeNode(type, name, st);
    if (!node) return nullptr;
    insertNode(node);
    if (parent) {
        const MStatus s = dagAddChild(*parent, *node);
        if (!s) {
            // The node was inserted before parenting was tried, so a refused parent has to take it
            // out again.
            removeFromScene(*node);
            if (st) *st = s;
            return nullptr;
        }
    }
    if (created) created->push_back(node);
    if (st) *st = MStatus::kSuccess;
    return node;
}

namespace {

bool compatibleKinds(const AttrDef* s, const AttrDef* d) {
    // A message destination reads no value, so it takes any source (set membership connects
    // instObjGroups elements to dagSetMembers); a message source feeds only message plugs.
    if (d->kind == AttrKind::Message) return true;
    if (s->kind == AttrKind::Message) return false;
    // Attributes that both report components may connect even if their kinds or component counts
    // differ.
    if (s->components() > 0 && d->components() > 0) return true;
    if (s->kind != d->kind) return false;
    if (s->kind == AttrKind::Typed)
        return s->dataType == d->dataType || s->dataType == MFnData::kAny || d->dataType == MFnData::kAny;
    // Only the number of children is compared, not their kinds.
    if (s->kind == AttrKind::Compound) return s->children.size() == d->children.size();
    return true;
}

// Builds the text used in error messages, such as "node.weightList[2].weights[5]"; a step without
// an index gets no brackets.
std::string plugText(const PlugRef& p) {
    std::string s = p.node->name;
    for (const PlugStep& step : p.path) {
        s += "." + step.attr->longName;
        if (step.index >= 0) s += "[" + std::to_string(step.index) + "]";
    }
    return s;
}

}  // namespace

MStatus canConnect(const PlugRef& src, const PlugRef& dst, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return MStatus(MStatus::kInvalidParameter);
    };
    if (!src.node || !dst.node || src.path.empty() || dst.path.empty()) return fail("missing plug");
    if (!src.node->inScene || !dst.node->inScene) return fail("node is not in the scene");
    if (!pathComplete(src.path) || !pathComplete(dst.path)) return fail("plug needs an element index");
    const AttrDef* s = src.path.back().attr;
    const AttrDef* d = dst.path.back().attr;
    if (src.node == dst.node && overlaps(src.path, dst.path)) return fail("cannot connect a plug to itself");
    if (!s->readable) return fail("'" + plugText(src) + "' is not readable");
    if (!d->writable) return fail("'" + plugText(dst) + "' is not writable");
    if (!s->connectable || !d->connectable) return fail("attribute is not connectable");
    // A plug counts as a whole array only when its last step has no index. Whole arrays connect
    // only to whole arrays, while an element may feed a plain attribute or another element.
    const bool sArray = s->array && src.path.back().index < 0, dArray = d->array && dst.path.back().index < 0;
    if (sArray != dArray || !compatibleKinds(s, d))
        return fail("the attributes '" + plugText(src) + "' and '" + plugText(dst) + "' are not compatible");
    return MStatus::kSuccess;
}

MStatus connectPlugs(const PlugRef& src, const PlugRef& dst, std::string* error) {
    const MStatus ok = canConnect(src, dst, error);
    if (!ok) return ok;
    // A destination has at most one source. An existing connection is not replaced; the caller
    // must disconnect it first.
    if (dst.node->incoming.count(dst.path)) {
        if (error) *error = "'" + plugText(dst) + "' already has an incoming connection";
        return MStatus::kInvalidParameter;
    }
    // Creates any missing array elements along both paths, so the connected plugs exist in the
    // stored values.
    locate(*dst.node, dst.node->values, dst.path, true);
    locate(*src.node, src.node->values, src.path, true);
    dst.node->incoming[dst.path] = src;
    src.node->outgoing.emplace(src.path, dst);
    dirtyPlug(*dst.node, dst.path);
    return MStatus::kSuccess;
}

// src and dst are still read after the map entries are erased, so they must not refer into
// incoming or outgoing. A pair that is not connected changes nothing and returns false.
bool disconnectPlugs(const PlugRef& src, const PlugRef& dst) {
    auto in = dst.node->incoming.find(dst.path);
    if (in == dst.node->incoming.end() || in->second.node != src.node || in->second.path != src.path)
        return false;
    dst.node->incoming.erase(in);
    // One source plug can feed several destinations, so the matching entry is searched among those
    // with the same key. The loop must stop after the erase, which invalidates the iterator.
    auto range = src.node->outgoing.equal_range(src.path);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.node == dst.node && it->second.path == dst.path) {
            src.node->outgoing.erase(it);
            break;
        }
    // The destination keeps the last value it received.
    propagateDirty(*dst.node, dst.path);
    return true;
}

// A connection from a node to itself is listed twice, once from each map; deleteNodes filters such
// repeats.
std::vector<std::pair<PlugRef, PlugRef>> connectionsOf(const Node& node) {
    std::vector<std::pair<PlugRef, PlugRef>> out;
    for (const auto& kv : node.incoming)
        out.push_back({kv.second, PlugRef{const_cast<Node*>(&node), kv.first}});
    for (const auto& kv : node.outgoing)
        out.push_back({PlugRef{const_cast<Node*>(&node), kv.first}, kv.second});
    return out;
}

DeleteRecord deleteNodes(const std::vector<Node*>& requested) {
    DeleteRecord record;
    // Expand to DAG descendants that would be left without a parent; children come first.
    std::vector<Node*> order;
    std::set<Node*> doomed;
    // A node is marked doomed before its children are looked at, because the orphan test counts
    // it. A child under A and B is passed over while only A is doomed and picked up once B is
    // doomed too.
    std::function<void(Node*)> visit = [&](Node* n) {
        if (doomed.count(n)) return;
        doomed.insert(n);
        for (Node* c : n->children) {
            const bool orphaned = std::all_of(c->parents.begin(), c->parents.end(),
                                              [&](Node* p) { return doomed.count(p) > 0; });
            if (orphaned) visit(c);
        }
        order.push_back(n);
    };
    for (Node* n : requested)
        if (n && n->inScene) visit(n);

    // A connection between two doomed nodes turns up from both ends. The destination alone
    // identifies it, since a destination has only one source.
    std::set<std::pair<const Node*, PlugPath>> seen;
    for (Node* n : order)
        for (auto& c : connectionsOf(*n))
            if (seen.insert({c.second.node, c.second.path}).second) record.connections.push_back(c);
    // The bridges are worked out while the old connections still exist, but made only after those
    // are cut, since connectPlugs refuses an occupied destination. Only bridges that succeed are
    // recorded, so a restore removes just those.
    const std::vector<std::pair<PlugRef, PlugRef>> bridges = historyBridges(order);
    for (auto& c : record.connections) disconnectPlugs(c.first, c.second);
    for (const auto& b : bridges)
        if (connectPlugs(b.first, b.second, nullptr)) record.bridges.push_back(b);

    for (Node* n : order) {
        DeleteRecord::Entry e;
        e.node = std::static_pointer_cast<Node>(n->shared_from_this());
        // Iterates over a copy because dagRemoveChild edits n->parents. The slot is read before
        // the link is removed.
        for (Node* p : std::vector<Node*>(n->parents)) {
            const int at =
                static_cast<int>(std::find(p->children.begin(), p->children.end(), n) - p->children.begin());
            e.parentSlots.push_back({p, at});
            dagRemoveChild(*p, *n);
        }
        removeFromScene(*n);
        record.nodes.push_back(std::move(e));
    }
    Host::get().activeSelection.pruneDeleted();
    return record;
}

void restoreNodes(const DeleteRecord& record) {
    // Bridges occupy destinations that the original connections need, so they go first.
    for (const auto& b : record.bridges) disconnectPlugs(b.first, b.second);
    // Slots were recorded as the lists shrank, so they fit only in reverse. Deleting x then y from
    // [x, y, z] records 0 for both; putting y back at 0 gives [y, z], then x at 0 gives [x, y, z].
    for (auto it = record.nodes.rbegin(); it != record.nodes.rend(); ++it) {
        insertNode(it->node);
        for (const auto& slot : it->parentSlots) dagAddChild(*slot.first, *it->node, slot.second);
    }
    // Connections wait until every node is back, because canConnect needs both ends in the scene.
    for (auto it = record.connections.rbegin(); it != record.connections.rend(); ++it)
        connectPlugs(it->first, it->second, nullptr);
}

}  // namespace vorlanhost
