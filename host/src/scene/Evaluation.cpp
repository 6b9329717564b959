/*
 * Keeps node values up to date by pushing dirt and pulling values. A write marks everything that
 * depends on it dirty, through affects relations, connections and the DAG, without computing
 * anything. A later evaluate pulls the plug's connections, or runs the node's compute, for
 * whatever is still dirty. Without a context, values and dirty marks live in the node; with one,
 * values go to a scratch copy and the context's evaluated set replaces the marks. Plugs are
 * matched by overlaps throughout, so a mark on an array or compound also covers the parts inside
 * it.
 */
#include "scene/Evaluation.h"

#include <maya/MDataBlock.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <vector>

#include "scene/NumericValue.h"
#include "session/Host.h"

namespace vorlanhost {

// Steps run from the root down, without indices: translateX gives {translate, translateX}.
PlugPath pathOf(const AttrDef* attr) {
    PlugPath p;
    for (const AttrDef* a = attr; a; a = a->parent) p.insert(p.begin(), PlugStep{a, PlugStep::kNoIndex});
    return p;
}

bool pathComplete(const PlugPath& path) {
    for (size_t i = 0; i + 1 < path.size(); ++i)
        if (path[i].attr->array && path[i].index < 0) return false;
    return !path.empty();
}

// The first use of a node in a context copies all its stored values, so later writes there leave
// the node's own values unchanged.
Store& storeFor(Node& node, DataBlockState* ctx) {
    if (!ctx) return node.values;
    auto it = ctx->scratch.find(&node);
    if (it == ctx->scratch.end()) it = ctx->scratch.emplace(&node, node.values).first;
    return it->second;
}

// Walks the path through nested values and returns null for an empty path, a step that is not a
// child of the one before, or an array passed through without an index. The create flag governs
// array elements only; a missing top-level value is made even when it is false. A last step that
// names an array without an index returns the array value itself.
Value* locate(Node& node, Store& store, const PlugPath& path, bool create) {
    (void)node;
    if (path.empty()) return nullptr;
    auto it = store.find(path[0].attr);
    if (it == store.end()) it = store.emplace(path[0].attr, path[0].attr->makeValue()).first;
    Value* v = &it->second;
    for (size_t i = 0; i < path.size(); ++i) {
        const PlugStep& step = path[i];
        if (i > 0) {
            const AttrDef* parent = path[i - 1].attr;
            const int ci = parent->childIndex(step.attr);
            if (ci < 0) return nullptr;
            if (v->children.size() != parent->children.size()) {
                // A value made before its compound grew (dynamic attributes): fill it out.
                for (size_t k = v->children.size(); k < parent->children.size(); ++k)
                    v->children.push_back(parent->children[k]->makeValue());
            }
            v = &v->children[ci];
        }
        if (step.attr->array && step.index >= 0) {
            auto e = v->elements.find(static_cast<unsigned int>(step.index));
            if (e == v->elements.end()) {
                if (!create) return nullptr;
                e = v->elements.emplace(static_cast<unsigned int>(step.index), step.attr->makeElementValue())
                        .first;
            }
            v = &e->second;
        } else if (step.attr->array && i + 1 < path.size()) {
            return nullptr;  // a child of an array without its element index
        }
    }
    return v;
}

const Value& defaultFor(const PlugPath& path) {
    // Built per call into a thread-local slot; callers copy it before the next call.
    thread_local Value slot;
    const PlugStep& leaf = path.back();
    slot = (leaf.attr->array && leaf.index < 0) ? leaf.attr->makeValue() : leaf.attr->makeElementValue();
    return slot;
}

// True when one plug contains the other or they are the same; a missing index matches any index.
// input[2] overlaps input and input[2].x but not input[3]. The relation does not chain: input[2]
// and input[3] both overlap input, yet not each other.
bool overlaps(const PlugPath& a, const PlugPath& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i].attr != b[i].attr) return false;
        if (a[i].index >= 0 && b[i].index >= 0 && a[i].index != b[i].index) return false;
    }
    return true;
}

namespace {

bool isAncestorOrSelf(const AttrDef* ancestor, const AttrDef* a) {
    for (; a; a = a->parent)
        if (a == ancestor) return true;
    return false;
}

// Whether some attributeAffects relation of the node's type targets this plug's attribute
// (or an ancestor or descendant of it): such plugs are computed by the node.
bool isComputed(const Node& node, const PlugPath& path) {
    const AttrDef* leaf = path.back().attr;
    // Every DAG node computes its world matrices from its paths.
    if (node.type->dag && leaf->root()->longName == "worldMatrix") return true;
    for (const auto& rel : node.type->affects)
        if (isAncestorOrSelf(rel.second, leaf) || isAncestorOrSelf(leaf, rel.second)) return true;
    return false;
}

// Copies a source value into a destination, converting numbers between numeric kinds.
void copyConnected(const AttrDef* dstAttr, Value& dst, const AttrDef* srcAttr, const Value& src) {
    const bool srcNum = srcAttr->components() > 0, dstNum = dstAttr->components() > 0;
    if (srcNum && dstNum && srcAttr->numericType != dstAttr->numericType) {
        // Only the components both sides have are converted; any further ones in the destination
        // keep their values.
        const int n = std::min(srcAttr->components(), dstAttr->components());
        for (int c = 0; c < n; ++c)
            setNumberOf(dstAttr->numericType, dst, c, numberOf(srcAttr->numericType, src, c));
        return;
    }
    dst = src;
}

// Holds a plug in the set for the length of one evaluate call. A nested call for the same plug
// finds it there, gets inserted = false and so does not remove the outer call's entry. key must
// stay declared before inserted, whose initialiser reads it.
struct ActiveGuard {
    std::set<std::pair<Node*, PlugPath>>& set;
    std::pair<Node*, PlugPath> key;
    bool inserted;
    ActiveGuard(std::set<std::pair<Node*, PlugPath>>& s, std::pair<Node*, PlugPath> k)
        : set(s), key(std::move(k)), inserted(set.insert(key).second) {}
    ~ActiveGuard() {
        if (inserted) set.erase(key);
    }
};

// Kept per thread, so that two threads evaluating the same plug do not take each other for a
// cycle.
thread_local std::set<std::pair<Node*, PlugPath>> activeEvaluations;

}  // namespace

// Tries in turn a connection on the plug itself, one on an enclosing plug, those on plugs below
// it, and last the node's compute. The path must not be empty. The result points into the store in
// use and is null when the plug has no value there.
Value* evaluate(Node& node, const PlugPath& path, const std::shared_ptr<DataBlockState>& ctx) {
    Store& store = storeFor(node, ctx.get());
    std::pair<Node*, PlugPath> key{&node, path};
    ActiveGuard guard(activeEvaluations, key);
    // A plug already being evaluated (a cycle, or compute reading its own output) reads as stored.
    if (!guard.inserted) return locate(node, store, path, false);

    auto needs = [&](const PlugPath& p) {
        return ctx ? ctx->evaluated.count({&node, p}) == 0 : isDirty(node, p);
    };
    auto done = [&](const PlugPath& p) {
        if (ctx)
            ctx->evaluated.insert({&node, p});
        else
            markClean(node, p);
    };

    const auto in = node.incoming.find(path);
    if (in != node.incoming.end()) {
        if (needs(path) || !locate(node, store, path, false)) {
            // Marked before the pull, so that dirt arriving while upstream nodes compute is not
            // wiped out afterwards.
            done(path);
            const PlugRef src = in->second;
            Value* from = evaluate(*src.node, src.path, ctx);
            // Copied before locate runs: that call may add to the very store the pointer leads
            // into when both plugs are on one node.
            Value copy = from ? *from : defaultFor(src.path);
            Value* to = locate(node, store, path, true);
            if (to) copyConnected(path.back().attr, *to, src.path.back().attr, copy);
        }
        return locate(node, store, path, true);
    }

    // A plug inside a connected compound or element follows that connection.
    for (size_t n = path.size() - 1; n > 0; --n) {
        // The longest ancestor is tried first, so the nearest enclosing connection wins.
        const PlugPath ancestor(path.begin(), path.begin() + static_cast<long>(n));
        if (node.incoming.count(ancestor)) {
            evaluate(node, ancestor, ctx);
            return locate(node, store, path, true);
        }
    }

    // Connected children or elements below this plug are pulled first.
    std::vector<PlugPath> below;
    // Paths of equal length count too, so reading x[2] also pulls a connection made to the whole
    // array x. They are listed first because evaluating them can run plug-in code while this map
    // is being walked.
    for (const auto& kv : node.incoming)
        if (kv.first.size() >= path.size() && kv.first != path && overlaps(kv.first, path))
            below.push_back(kv.first);
    for (const PlugPath& p : below) evaluate(node, p, ctx);

    if (node.user && isComputed(node, path) && needs(path)) {
        done(path);
        MPlug plug(node.object(), path);
        MDataBlock block(&node, ctx ? MDGContext(ctx) : MDGContext());
        // preEvaluation runs once per batch of changes: it receives the plugs modified since the
        // last batch, and propagate clears the flag when something changes again.
        if (Host::get().parallelEvaluation && !node.preEvaluated) {
            const std::vector<PlugPath> dirtied(node.modified.begin(), node.modified.end());
            node.modified.clear();
            node.preEvaluated = true;
            node.user->preEvaluation(block.context(), MEvaluationNode(node.object(), dirtied));
        }
        node.user->compute(plug, block);
    }
    return locate(node, store, path, false);
}

// The written plug itself ends up clean while its dependents become dirty; marking it dirty too
// would have the next read pull or compute over the new value.
void writeValue(Node& node, const PlugPath& path, const Value& value) {
    Host::get().sceneChanged();
    Value* v = locate(node, node.values, path, true);
    if (!v) return;
    copyConnected(path.back().attr, *v, path.back().attr, value);
    markClean(node, path);
    propagateDirty(node, path);
}

// For a value already changed in place: the dependents become dirty, and the plug's own mark stays
// as it was.
void valueChanged(Node& node, const PlugPath& path) {
    propagateDirty(node, path);
}

bool isDirty(const Node& node, const PlugPath& path) {
    for (const PlugPath& k : node.dirty)
        if (overlaps(k, path)) return true;
    return false;
}

// Removes the marks that overlap the path but splits a mark that covers a whole array. If input is
// dirty and has elements 0, 2 and 5, cleaning input[2] leaves input[0] and input[5] dirty.
void markClean(Node& node, const PlugPath& path) {
    std::vector<PlugPath> expand;
    for (auto it = node.dirty.begin(); it != node.dirty.end();) {
        if (!overlaps(*it, path)) {
            ++it;
            continue;
        }
        // A dirty whole array (or an unindexed ancestor) stays dirty for its other elements.
        const PlugPath& k = *it;
        // The first step where the mark has no index but the cleaned path has one; k.size() means
        // there is none and the mark simply goes.
        size_t wildcard = k.size();
        for (size_t i = 0; i < k.size() && i < path.size(); ++i)
            if (k[i].index < 0 && path[i].index >= 0) {
                wildcard = i;
                break;
            }
        if (wildcard < k.size()) {
            PlugPath prefix(path.begin(), path.begin() + static_cast<long>(wildcard) + 1);
            prefix.back().index = PlugStep::kNoIndex;
            std::set<int> indices;
            if (const Value* arr = locate(node, node.values, prefix, false))
                for (const auto& e : arr->elements) indices.insert(static_cast<int>(e.first));
            // An element can be connected downstream before it has a stored value, so the
            // connections add their indices to those found in the array.
            for (const auto& kv : node.outgoing)
                if (kv.first.size() > wildcard && overlaps(kv.first, prefix))
                    indices.insert(kv.first[wildcard].index);
            for (int idx : indices) {
                if (idx < 0 || idx == path[wildcard].index) continue;
                PlugPath keep = k;
                keep[wildcard].index = idx;
                expand.push_back(keep);
            }
        }
        it = node.dirty.erase(it);
    }
    for (auto& p : expand) node.dirty.insert(p);
}

namespace {

PlugPath affectedPath(const PlugPath& cause, const AttrDef* target) {
    PlugPath p = pathOf(target);
    // Keep the cause's element indices on ancestors the two plugs share (input[2].x -> input[2].y).
    for (size_t i = 0; i < p.size() && i < cause.size(); ++i) {
        if (p[i].attr != cause[i].attr) break;
        // The target's own step stays without an index, so an array target is dirtied whole: a
        // change to input[2].inputGeom dirties all of outputGeom.
        if (i + 1 < p.size()) p[i].index = cause[i].index;
    }
    return p;
}

void propagate(Node& node, const PlugPath& path, std::set<std::pair<Node*, PlugPath>>& visited);

void dirtyAndPropagate(Node& node, const PlugPath& path, std::set<std::pair<Node*, PlugPath>>& visited) {
    node.dirty.insert(path);
    propagate(node, path, visited);
}

void propagate(Node& node, const PlugPath& path, std::set<std::pair<Node*, PlugPath>>& visited) {
    // Each plug is handled once per walk, which ends the recursion on cyclic connections and on
    // plugs reached by several routes.
    if (!visited.insert({&node, path}).second) return;
    Host::get().sceneChanged();
    const AttrDef* leaf = path.back().attr;
    node.modified.insert(path);
    node.gpuModified.insert(path);
    node.preEvaluated = false;
    const bool parallel = Host::get().parallelEvaluation;

    std::vector<PlugPath> affected;
    // Relations match in both directions along the compound, so setting translateX triggers what
    // is declared for translate.
    for (const auto& rel : node.type->affects)
        if (isAncestorOrSelf(rel.first, leaf) || isAncestorOrSelf(leaf, rel.first))
            affected.push_back(affectedPath(path, rel.second));
    // The parallel mode works from the static affects relations alone.
    if (node.user && pathComplete(path) && !parallel) {
        MPlugArray extra;
        // The node may name further plugs that depend on this one; those belonging to other nodes
        // are ignored.
        node.user->setDependentsDirty(MPlug(node.object(), path), extra);
        for (unsigned int i = 0; i < extra.length(); ++i)
            if (extra[i].nodePtr() == &node && !extra[i].path().empty()) affected.push_back(extra[i].path());
    }
    for (const PlugPath& p : affected) dirtyAndPropagate(node, p, visited);

    // Copied out before recursing, since the walk can reach plug-in code while the connection map
    // would still be iterated.
    std::vector<PlugRef> downstream;
    for (const auto& kv : node.outgoing)
        if (overlaps(kv.first, path)) downstream.push_back(kv.second);
    for (const PlugRef& d : downstream) dirtyAndPropagate(*d.node, d.path, visited);

    // Parenting is not a connection, so child nodes are reached here. The path has no index and
    // therefore covers all instances, and the recursion goes on to the whole subtree.
    if (node.type->dag && leaf->longName == "worldMatrix")
        for (Node* child : node.children)
            if (const AttrDef* wm = child->findAttr("worldMatrix"))
                dirtyAndPropagate(*child, pathOf(wm), visited);
}

}  // namespace

// Unlike propagateDirty, this marks the plug itself as well, so its next read pulls or computes it
// again.
void dirtyPlug(Node& node, const PlugPath& path) {
    std::set<std::pair<Node*, PlugPath>> visited;
    dirtyAndPropagate(node, path, visited);
}

void propagateDirty(Node& node, const PlugPath& path) {
    std::set<std::pair<Node*, PlugPath>> visited;
    propagate(node, path, visited);
}

}  // namespace vorlanhost
