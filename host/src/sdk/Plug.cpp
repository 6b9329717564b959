// MPlug: addressing, reading (evaluates), writing (dirties), connections.
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <set>

#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/NumericValue.h"
#include "session/Host.h"

using vorlanhost::AttrDef;
using vorlanhost::AttrKind;
using vorlanhost::Node;
using vorlanhost::PlugPath;
using vorlanhost::PlugStep;
using vorlanhost::Value;

// Represents a plug as a node handle plus a path of steps, where each step holds an attribute and
// an index that is negative when no array element is chosen. Navigation calls such as child() and
// elementByLogicalIndex() copy that path, change its end and return a new plug. The value getters
// go through readValue(), which evaluates the node in the current context; the setters go through
// writePlug(), which edits the stored value and then propagates dirtiness. Connection queries look
// the path up in the node's incoming and outgoing maps.
MPlug::MPlug(const MObject& node, const MObject& attribute) {
    Node* n = vorlanhost::as<Node>(node);
    const AttrDef* a = vorlanhost::as<AttrDef>(attribute);
    // A bad node, a bad attribute or an attribute the node lacks leaves the plug null. There is no
    // status argument here, so callers find out through isNull().
    if (!n || !a || !n->hasAttr(a)) return;
    node_ = node;
    path_ = vorlanhost::pathOf(a);
}

Node* MPlug::nodePtr() const {
    return vorlanhost::as<Node>(node_);
}

namespace {

// The last step decides how the plug is read, written and indexed. An empty path gives null, so
// the result needs a test before use.
const AttrDef* leafOf(const MPlug& p) {
    return p.path().empty() ? nullptr : p.path().back().attr;
}

// Evaluates the plug in the current context; null (with *st set) when it cannot be read.
Value* readValue(const MPlug& p, MStatus* st, std::shared_ptr<Value>& holder) {
    Node* n = p.nodePtr();
    if (!n || !vorlanhost::pathComplete(p.path())) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return nullptr;
    }
    Value* v = vorlanhost::evaluate(*n, p.path(), MDGContext::current().state());
    // A missing value is not an error: the attribute's default stands in and the status is still
    // success.
    if (!v) {
        holder = std::make_shared<Value>(vorlanhost::defaultFor(p.path()));
        v = holder.get();
    }
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return v;
}

double readNumber(const MPlug& p, MStatus* st) {
    std::shared_ptr<Value> holder;
    Value* v = readValue(p, st, holder);
    const AttrDef* a = leafOf(p);
    if (!v) return 0.0;
    // A value with several components has no single number to return, so it is refused and not cut
    // down to component 0.
    if (a->components() != 1) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return 0.0;
    }
    return vorlanhost::numberOf(a->numericType, *v, 0);
}

// Common path of all the setters. The edit callback gets the stored value and the leaf attribute,
// checks the type and changes the value; if it returns a failure, the write ends before anything
// is marked or announced.
template <class Edit>
MStatus writePlug(const MPlug& p, Edit&& edit) {
    Node* n = p.nodePtr();
    if (!n || !vorlanhost::pathComplete(p.path())) return MStatus::kInvalidParameter;
    Value* v = vorlanhost::locate(*n, n->values, p.path(), true);
    if (!v) return MStatus::kFailure;
    const MStatus st = edit(*v, leafOf(p));
    if (!st) return st;
    // The written plug is marked clean because its new value is already in place; only after that
    // is dirtiness propagated from it.
    vorlanhost::markClean(*n, p.path());
    vorlanhost::Host::get().sceneChanged();
    // silentEdits holds back the dirty propagation only; the scene is still reported as changed.
    if (!vorlanhost::Host::get().silentEdits) vorlanhost::propagateDirty(*n, p.path());
    return MStatus::kSuccess;
}

MStatus writeNumber(const MPlug& p, double x) {
    return writePlug(p, [&](Value& v, const AttrDef* a) {
        if (a->components() != 1) return MStatus(MStatus::kInvalidParameter);
        vorlanhost::setNumberOf(a->numericType, v, 0, x);
        return MStatus(MStatus::kSuccess);
    });
}

// Existing element indices of an array plug: stored elements and connected ones.
std::set<int> existingIndices(const MPlug& p) {
    std::set<int> out;
    Node* n = p.nodePtr();
    const AttrDef* a = leafOf(p);
    // Only an array plug without a chosen index has elements to list. An element such as a[2]
    // gives an empty set, which callers must tell apart from an empty array themselves.
    if (!n || !a || !a->array || p.path().back().index >= 0) return out;
    if (const Value* v = vorlanhost::locate(*n, n->values, p.path(), false))
        for (const auto& e : v->elements) out.insert(static_cast<int>(e.first));
    // Connection keys can run deeper than this array, so the index is taken at the array's own
    // depth. For the one-step path a, depth is 0 and the key a[4].b contributes 4, even if no
    // element 4 is stored. The set merges indices found in several places.
    const size_t depth = p.path().size() - 1;
    auto scan = [&](const PlugPath& k) {
        if (k.size() > depth && k[depth].index >= 0 && vorlanhost::overlaps(k, p.path()))
            out.insert(k[depth].index);
    };
    for (const auto& kv : n->incoming) scan(kv.first);
    for (const auto& kv : n->outgoing) scan(kv.first);
    return out;
}

std::string stepText(const PlugStep& s, bool longNames) {
    std::string t = longNames ? s.attr->longName : s.attr->shortName;
    // Index 3 gives name[3]; a negative index adds no brackets.
    if (s.index >= 0) t += "[" + std::to_string(s.index) + "]";
    return t;
}

}  // namespace

double MPlug::asDouble(MStatus* st) const {
    return readNumber(*this, st);
}
float MPlug::asFloat(MStatus* st) const {
    return static_cast<float>(readNumber(*this, st));
}
int MPlug::asInt(MStatus* st) const {
    // The cast drops the fraction toward zero, so 2.9 reads as 2 and -2.9 as -2.
    return static_cast<int>(readNumber(*this, st));
}
short MPlug::asShort(MStatus* st) const {
    return static_cast<short>(readNumber(*this, st));
}
bool MPlug::asBool(MStatus* st) const {
    // Compared as a double before any narrowing, so 0.4 is true here although asInt() gives 0.
    return readNumber(*this, st) != 0.0;
}
char MPlug::asChar(MStatus* st) const {
    return static_cast<char>(readNumber(*this, st));
}

MString MPlug::asString(MStatus* st) const {
    std::shared_ptr<Value> holder;
    Value* v = readValue(*this, st, holder);
    if (!v) return MString();
    const AttrDef* a = leafOf(*this);
    // Numeric plugs are refused, not formatted as text.
    if (a->kind != AttrKind::Typed || a->dataType != MFnData::kString) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MString();
    }
    return v->str;
}

MObject MPlug::asMObject(MStatus* st) const {
    std::shared_ptr<Value> holder;
    Value* v = readValue(*this, st, holder);
    if (!v) return MObject();
    const AttrDef* a = leafOf(*this);
    if (a->kind == AttrKind::Typed && a->dataType == MFnData::kString) {
        // Strings are held in str and not as a data object, so one is built here to carry a copy.
        auto s = std::make_shared<vorlanhost::StringData>();
        s->value = v->str;
        return MObject(s);
    }
    // Handing out a clone keeps the caller's edits away from the plug's value; setMObject() is the
    // way to store them.
    if (const auto* d = vorlanhost::as<vorlanhost::DataObject>(v->data)) return MObject(d->clone());
    // No data object was found. For typed and matrix attributes that is a valid empty result, so
    // the success set by readValue() stands; for other kinds the request itself is wrong.
    if (a->kind != AttrKind::Typed && a->kind != AttrKind::Matrix)
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
    return MObject();
}

MDataHandle MPlug::asMDataHandle(MStatus* st) const {
    std::shared_ptr<Value> holder;
    Value* v = readValue(*this, st, holder);
    if (!v) return MDataHandle();
    // The handle gets its own copy, kept alive by the shared pointer passed last, because holder
    // ends with this function. Edits made through the handle reach the plug only when it is given
    // to setMDataHandle().
    auto owned = std::make_shared<Value>(*v);
    return MDataHandle(nullptr, nullptr, owned.get(), leafOf(*this), path_, owned);
}
void MPlug::destructHandle(MDataHandle& handle) const {
    handle = MDataHandle();
}

MStatus MPlug::setDouble(double x) {
    // The numeric setters all widen to double first; writeNumber() then stores the number
    // according to the attribute's numeric type.
    return writeNumber(*this, x);
}
MStatus MPlug::setFloat(float x) {
    return writeNumber(*this, x);
}
MStatus MPlug::setInt(int x) {
    return writeNumber(*this, x);
}
MStatus MPlug::setShort(short x) {
    return writeNumber(*this, x);
}
MStatus MPlug::setBool(bool x) {
    return writeNumber(*this, x ? 1.0 : 0.0);
}
MStatus MPlug::setChar(char x) {
    return writeNumber(*this, x);
}
MStatus MPlug::setString(const MString& s) {
    return writePlug(*this, [&](Value& v, const AttrDef* a) {
        if (a->kind != AttrKind::Typed || a->dataType != MFnData::kString)
            return MStatus(MStatus::kInvalidParameter);
        v.str = s;
        return MStatus(MStatus::kSuccess);
    });
}
MStatus MPlug::setMObject(const MObject& data) {
    return writePlug(*this, [&](Value& v, const AttrDef* a) {
        // String data comes first because its text goes into str, while other data objects go into
        // v.data.
        if (const auto* s = vorlanhost::as<vorlanhost::StringData>(data)) {
            if (a->dataType != MFnData::kString) return MStatus(MStatus::kInvalidParameter);
            v.str = s->value;
            return MStatus(MStatus::kSuccess);
        }
        const auto* d = vorlanhost::as<vorlanhost::DataObject>(data);
        // Null empties v.data on a typed attribute. This must be tested before the check on d,
        // which would reject it.
        if (data.isNull() && a->kind == AttrKind::Typed) {
            v.data = MObject();
            return MStatus(MStatus::kSuccess);
        }
        if (!d) return MStatus(MStatus::kInvalidParameter);
        // A typed attribute takes data of its own type, or of any type when declared kAny; a
        // matrix attribute takes only kMatrix data.
        const bool fits =
            (a->kind == AttrKind::Typed && (a->dataType == d->dataType() || a->dataType == MFnData::kAny)) ||
            (a->kind == AttrKind::Matrix && d->dataType() == MFnData::kMatrix);
        if (!fits) return MStatus(MStatus::kInvalidParameter);
        v.data = MObject(d->clone());
        return MStatus(MStatus::kSuccess);
    });
}
MStatus MPlug::setMDataHandle(const MDataHandle& h) {
    // A handle without a value is turned away before the node is touched, since the edit below
    // dereferences it.
    if (!h.value()) return MStatus::kInvalidParameter;
    return writePlug(*this, [&](Value& v, const AttrDef*) {
        v = *h.value();
        return MStatus(MStatus::kSuccess);
    });
}

MPlug MPlug::elementByLogicalIndex(unsigned int index, MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    // The index is kept as an int whose negative values mean no element, so anything above
    // 0x7fffffff is refused. The element need not exist yet: this only builds an address.
    if (!a || !a->array || path_.back().index >= 0 || index > 0x7fffffffu) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MPlug();
    }
    PlugPath p = path_;
    p.back().index = static_cast<int>(index);
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return MPlug(node_, p);
}

MPlug MPlug::elementByPhysicalIndex(unsigned int position, MStatus* st) const {
    const std::set<int> indices = existingIndices(*this);
    if (position >= indices.size()) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MPlug();
    }
    // Positions count through the ascending existing indices: with elements 2, 5 and 9, position 1
    // gives the plug at logical index 5. A plug that is not an array has an empty set, so every
    // position has already failed above.
    auto it = indices.begin();
    std::advance(it, position);
    return elementByLogicalIndex(static_cast<unsigned int>(*it), st);
}

MStatus MPlug::selectAncestorLogicalIndex(unsigned int index, const MObject& attribute) {
    const AttrDef* target = vorlanhost::as<AttrDef>(attribute);
    // Walks from the leaf toward the root, so the nearest match wins, and changes this plug in
    // place. With an attribute given, the leaf step may match too; without one, the leaf is
    // skipped. On a[1].b[2].c with no attribute, index 7 gives a[1].b[7].c.
    for (size_t i = path_.size(); i-- > 0;) {
        const bool match = target ? path_[i].attr == target : (path_[i].attr->array && i + 1 < path_.size());
        if (match && path_[i].attr->array) {
            path_[i].index = static_cast<int>(index);
            return MStatus::kSuccess;
        }
    }
    return MStatus::kInvalidParameter;
}

unsigned int MPlug::numElements(MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    if (!a || !a->array || path_.back().index >= 0) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return 0;
    }
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    // Counts stored or connected elements, not the highest index plus one: indices 2, 5 and 9 give
    // 3.
    return static_cast<unsigned int>(existingIndices(*this).size());
}
unsigned int MPlug::evaluateNumElements(MStatus* st) {
    MStatus s;
    std::shared_ptr<Value> holder;
    // Made for the evaluation alone: the value and s are dropped, and st reports what
    // numElements() finds.
    readValue(*this, &s, holder);
    return numElements(st);
}
unsigned int MPlug::getExistingArrayAttributeIndices(MIntArray& out, MStatus* st) {
    // Cleared before the checks, so a refused call leaves no old indices behind.
    out.clear();
    const AttrDef* a = leafOf(*this);
    if (!a || !a->array || path_.back().index >= 0) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return 0;
    }
    // The set hands the indices over in ascending order without duplicates.
    for (int i : existingIndices(*this)) out.append(i);
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return out.length();
}
unsigned int MPlug::numChildren(MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    VORLANHOST_SET_STATUS(st, a ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a ? static_cast<unsigned int>(a->children.size()) : 0;
}
unsigned int MPlug::numConnectedElements(MStatus* st) const {
    Node* n = nodePtr();
    const AttrDef* a = leafOf(*this);
    if (!n || !a || !a->array || path_.back().index >= 0) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return 0;
    }
    // Uses the depth rule of existingIndices() but leaves out elements that are merely stored. An
    // element with both an incoming and an outgoing connection counts once.
    std::set<int> connected;
    const size_t depth = path_.size() - 1;
    auto scan = [&](const PlugPath& k) {
        if (k.size() > depth && k[depth].index >= 0 && vorlanhost::overlaps(k, path_))
            connected.insert(k[depth].index);
    };
    for (const auto& kv : n->incoming) scan(kv.first);
    for (const auto& kv : n->outgoing) scan(kv.first);
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return static_cast<unsigned int>(connected.size());
}
unsigned int MPlug::numConnectedChildren(MStatus* st) const {
    unsigned int count = 0;
    // Each child is tested on its own exact path, so a connection deeper inside a child does not
    // count. On an array plug with no index chosen, child() refuses each one and the count is 0.
    for (unsigned int i = 0; i < numChildren(st); ++i)
        if (child(i).isConnected()) ++count;
    return count;
}

MPlug MPlug::child(MObject& attr, MStatus* st) const {
    // The cast selects the const overload; without it this function would call itself without end.
    return child(static_cast<const MObject&>(attr), st);
}
MPlug MPlug::child(const MObject& attr, MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    const AttrDef* c = vorlanhost::as<AttrDef>(attr);
    // Only direct children are accepted, and an array needs an element chosen first, because a.b
    // says nothing about which element of a is meant.
    if (!a || !c || a->childIndex(c) < 0 || (a->array && path_.back().index < 0)) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MPlug();
    }
    PlugPath p = path_;
    p.push_back(PlugStep{c, PlugStep::kNoIndex});
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return MPlug(node_, p);
}
MPlug MPlug::child(unsigned int index, MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    if (!a || index >= a->children.size()) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MPlug();
    }
    // Going through the attribute overload applies its check for an unindexed array here too.
    return child(a->children[index]->object(), st);
}
MPlug MPlug::parent(MStatus* st) const {
    if (path_.size() < 2) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MPlug();
    }
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    // Drops the last step and keeps the index of the one above, so a[2].b gives a[2]. A top-level
    // element a[2] has no parent here; array() is what leads from a[2] to a.
    return MPlug(node_, PlugPath(path_.begin(), path_.end() - 1));
}
MPlug MPlug::array(MStatus* st) const {
    if (path_.empty() || path_.back().index < 0) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MPlug();
    }
    PlugPath p = path_;
    p.back().index = PlugStep::kNoIndex;
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return MPlug(node_, p);
}

bool MPlug::connectedTo(MPlugArray& out, bool asDst, bool asSrc, MStatus* st) const {
    out.clear();
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(st, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (!n) return false;
    if (asDst) {
        // Lookup is by exact path, so a connection on a child or element is not reported for the
        // plug that contains it. At most one source is appended, while the outgoing side can list
        // many destinations.
        const auto it = n->incoming.find(path_);
        if (it != n->incoming.end()) out.append(MPlug(it->second.node->object(), it->second.path));
    }
    if (asSrc) {
        const auto range = n->outgoing.equal_range(path_);
        for (auto it = range.first; it != range.second; ++it)
            out.append(MPlug(it->second.node->object(), it->second.path));
    }
    return out.length() > 0;
}
MPlug MPlug::source(MStatus* st) const {
    MPlugArray a;
    connectedTo(a, true, false, st);
    // An unconnected plug gives a null plug with a success status, so test the result and not just
    // the status.
    return a.length() ? a[0] : MPlug();
}
MPlug MPlug::sourceWithConversion(MStatus* st) const {
    return source(st);
}
bool MPlug::destinations(MPlugArray& out, MStatus* st) const {
    return connectedTo(out, false, true, st);
}
bool MPlug::isConnected(MStatus* st) const {
    MPlugArray a;
    return connectedTo(a, true, true, st);
}
bool MPlug::isSource(MStatus* st) const {
    MPlugArray a;
    return connectedTo(a, false, true, st);
}
bool MPlug::isDestination(MStatus* st) const {
    MPlugArray a;
    return connectedTo(a, true, false, st);
}

bool MPlug::isNull(MStatus* st) const {
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return node_.isNull() || path_.empty();
}
bool MPlug::isArray(MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    VORLANHOST_SET_STATUS(st, a ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // The attribute remains an array even when an element is chosen, so the index is checked as
    // well: a is an array, a[2] is not.
    return a && a->array && path_.back().index < 0;
}
bool MPlug::isElement(MStatus* st) const {
    VORLANHOST_SET_STATUS(st, path_.empty() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return !path_.empty() && path_.back().index >= 0;
}
bool MPlug::isCompound(MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    VORLANHOST_SET_STATUS(st, a ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a && a->kind == AttrKind::Compound;
}
bool MPlug::isChild(MStatus* st) const {
    VORLANHOST_SET_STATUS(st, path_.empty() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    // Goes by the number of steps, so an element of a top-level array is not a child.
    return path_.size() > 1;
}
bool MPlug::isDynamic(MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    VORLANHOST_SET_STATUS(st, a ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // The flag is read from the root attribute, so a nested child answers as its outermost
    // compound does.
    return a && a->root()->dynamic;
}
bool MPlug::isNetworked(MStatus* st) const {
    return isConnected(st);
}
bool MPlug::isKeyable(MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    VORLANHOST_SET_STATUS(st, a ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a && a->keyable;
}

MString MPlug::name(MStatus* st) const {
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(st, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (!n) return MString();
    std::string s = n->name;
    // A node n with steps a[2] and b gives n.a[2].b, in long attribute names.
    for (const PlugStep& step : path_) s += "." + stepText(step, true);
    return MString(s.c_str());
}
MString MPlug::partialName(bool includeNodeName, bool, bool, bool, bool useFullAttributePath,
                           bool useLongNames, MStatus* st) const {
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(st, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (!n || path_.empty()) return MString();
    std::string s;
    const size_t first = useFullAttributePath ? 0 : path_.size() - 1;
    for (size_t i = 0; i < path_.size(); ++i) {
        // Indices of ancestors are always shown; their names only with the full path.
        if (i < first) {
            if (path_[i].index >= 0 && !useFullAttributePath) continue;
        }
        if (i >= first || useFullAttributePath)
            s += (s.empty() ? "" : ".") + stepText(path_[i], useLongNames);
    }
    return MString(((includeNodeName ? n->name + "." : std::string()) + s).c_str());
}
MString MPlug::info(MStatus* st) const {
    return name(st);
}
unsigned int MPlug::logicalIndex(MStatus* st) const {
    if (path_.empty() || path_.back().index < 0) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        // Lies above the range elementByLogicalIndex() accepts, so it cannot be confused with a
        // real index.
        return 0xffffffffu;
    }
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return static_cast<unsigned int>(path_.back().index);
}
MObject MPlug::node(MStatus* st) const {
    VORLANHOST_SET_STATUS(st, node_.isNull() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return node_;
}
MObject MPlug::attribute(MStatus* st) const {
    const AttrDef* a = leafOf(*this);
    VORLANHOST_SET_STATUS(st, a ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return a ? const_cast<AttrDef*>(a)->object() : MObject();
}

bool MPlug::operator==(const MPlug& o) const {
    return node_ == o.node_ && path_ == o.path_;
}
bool MPlug::operator==(const MObject& attr) const {
    const AttrDef* a = leafOf(*this);
    // Node, ancestors and indices play no part: both a[1] and a[2] equal the attribute a.
    return a && a == vorlanhost::as<AttrDef>(attr);
}
