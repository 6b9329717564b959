// Dirty propagation and pull evaluation.
//
// Dirty: writing a plug leaves it clean and dirties, on its node, every plug its attribute
// affects (attributeAffects, plus what the node's setDependentsDirty adds), then every plug
// connected downstream of a dirtied plug, recursively. A DAG node whose worldMatrix is dirtied
// dirties its children's worldMatrix. Evaluation is lazy: nothing computes until read.
//
// Pull: reading a plug that is the destination of a connection copies the (evaluated) source
// value when the plug is dirty, and a plug inside a connected compound or element reads through
// that connection; reading a dirty plug of a node calls the node's compute with
// that plug, after which the plug counts as clean whether or not compute called setClean (so a
// compute that reports kUnknownParameter leaves the stored value). Reading a compound or array
// plug pulls its connected children and elements first.
//
// Contexts: the normal context works on the nodes' own data. Another context (DataBlockState)
// works on scratch copies and evaluates every connected or computed plug once per context.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>

#include <maya/MStatus.h>
#include <maya/MTime.h>

#include "scene/Node.h"

namespace vorlanhost {

struct DataBlockState {
    MTime time;
    std::map<Node*, Store> scratch;
    std::set<std::pair<Node*, PlugPath>> evaluated;
};

// The path of an attribute with no indices (ancestor arrays unresolved).
PlugPath pathOf(const AttrDef* attr);
// Whether every array step above the leaf has an index.
bool pathComplete(const PlugPath& path);
// The data block a context reads and writes.
Store& storeFor(Node& node, DataBlockState* ctx);
// The value at a path; null when an array element along it does not exist (and create is false).
Value* locate(Node& node, Store& store, const PlugPath& path, bool create);
// A default value for the path's attribute (one element for an indexed array step).
const Value& defaultFor(const PlugPath& path);

// Evaluates and returns the value (a shared default when an element does not exist).
Value* evaluate(Node& node, const PlugPath& path, const std::shared_ptr<DataBlockState>& ctx);

// Stores a value at the path in the normal data block and propagates dirtiness.
void writeValue(Node& node, const PlugPath& path, const Value& value);
// Called after the stored value at path was edited in place.
void valueChanged(Node& node, const PlugPath& path);

bool isDirty(const Node& node, const PlugPath& path);
void markClean(Node& node, const PlugPath& path);
// Marks the plug dirty and propagates from it.
void dirtyPlug(Node& node, const PlugPath& path);
// Propagates from a plug whose value changed (the plug itself is left as it is).
void propagateDirty(Node& node, const PlugPath& path);

// Whether a and b name the same plug or one contains the other.
bool overlaps(const PlugPath& a, const PlugPath& b);

}  // namespace vorlanhost
