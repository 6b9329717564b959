// MDGModifier and MDagModifier: each edit is an operation that can be done and undone any
// number of times, in order.
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MFnDependencyNode.h>

#include <algorithm>

#include "commands/CommandEngine.h"
#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/Graph.h"
#include "scene/NumericValue.h"
#include "session/Host.h"

namespace vorlanhost {

// Edits are queued as operation objects and take effect in the scene when the modifier's doIt runs
// them in queue order; undoIt walks back in reverse. The modifier owns the operations and counts
// how many are currently done, so a later doIt continues with those still pending. An operation
// captures old state while it runs, not when it is queued, because earlier operations in the queue
// may change that state. New nodes are built at queue time, so callers can refer to them in
// further edits before they enter the scene.
struct ModifierOp {
    virtual ~ModifierOp() = default;
    virtual MStatus doIt() = 0;
    virtual MStatus undoIt() = 0;
};

namespace {

// Creation: the first doIt inserts the node; undo deletes it (keeping it for redo).
struct CreateOp : ModifierOp {
    // Shared ownership keeps the node alive while it is outside the scene, before the first doIt
    // and after an undo.
    std::shared_ptr<Node> node;
    // Null when the node goes in without a parent. It may point at a node made by an earlier
    // operation of the same modifier, which must therefore run first.
    Node* parent = nullptr;
    DeleteRecord removed;
    // Tells a first run from a redo: a redo restores what undo recorded instead of inserting the
    // node afresh.
    bool everDone = false;
    MStatus doIt() override {
        if (everDone) {
            restoreNodes(removed);
            return MStatus::kSuccess;
        }
        insertNode(node);
        if (parent) {
            const MStatus st = dagAddChild(*parent, *node);
            if (!st) {
                // A node that cannot be parented is taken out again, so a failed step leaves
                // nothing behind in the scene.
                removeFromScene(*node);
                return st;
            }
        }
        everDone = true;
        return MStatus::kSuccess;
    }
    MStatus undoIt() override {
        // Recorded anew at each undo, since the node may have changed between one redo and the
        // next undo.
        removed = deleteNodes({node.get()});
        return MStatus::kSuccess;
    }
};

struct DeleteOp : ModifierOp {
    std::shared_ptr<Node> node;
    DeleteRecord record;
    MStatus doIt() override {
        // The node may have left the scene since the edit was queued, for instance through an
        // earlier operation, so this is tested when the step runs.
        if (!node->inScene) return MStatus::kInvalidParameter;
        record = deleteNodes({node.get()});
        return MStatus::kSuccess;
    }
    MStatus undoIt() override {
        restoreNodes(record);
        // The record has served its purpose; the next doIt makes a new one.
        record = DeleteRecord();
        return MStatus::kSuccess;
    }
};

struct RenameOp : ModifierOp {
    std::shared_ptr<Node> node;
    std::string to, from;
    MStatus doIt() override {
        // Read at run time so that chained renames undo properly. For a node "a" with renames to
        // "b" and then "c" queued, the second saves "b", and undoing both gives "b" and then "a".
        from = node->name;
        setNodeName(*node, to);
        return MStatus::kSuccess;
    }
    MStatus undoIt() override {
        setNodeName(*node, from);
        return MStatus::kSuccess;
    }
};

PlugRef refOf(const MPlug& p) {
    return PlugRef{p.nodePtr(), p.path()};
}

// Serves both connecting and disconnecting: with connect false, doIt breaks the link and undoIt
// makes it again.
struct ConnectOp : ModifierOp {
    MPlug src, dst;
    bool connect = true;
    MStatus doIt() override {
        if (connect) {
            // The text is dropped; callers of the modifier get the status alone.
            std::string error;
            const MStatus st = connectPlugs(refOf(src), refOf(dst), &error);
            return st;
        }
        return disconnectPlugs(refOf(src), refOf(dst)) ? MStatus::kSuccess : MStatus::kInvalidParameter;
    }
    MStatus undoIt() override {
        if (connect) {
            disconnectPlugs(refOf(src), refOf(dst));
            return MStatus::kSuccess;
        }
        return connectPlugs(refOf(src), refOf(dst), nullptr);
    }
};

// A new plug value; undo restores the old one, or removes an array element that did not exist.
struct SetValueOp : ModifierOp {
    MPlug plug;
    // value is what doIt writes; old is meaningful only when existed is true.
    Value value, old;
    bool existed = false;
    MStatus doIt() override {
        Node* n = plug.nodePtr();
        if (!n || !pathComplete(plug.path())) return MStatus::kInvalidParameter;
        // The lookup has to precede writeValue, because afterwards the old value would be gone and
        // a new element could not be told from an existing one.
        const Value* current = locate(*n, n->values, plug.path(), false);
        existed = current != nullptr;
        if (current) old = *current;
        writeValue(*n, plug.path(), value);
        return MStatus::kSuccess;
    }
    MStatus undoIt() override {
        Node* n = plug.nodePtr();
        if (existed) {
            writeValue(*n, plug.path(), old);
            return MStatus::kSuccess;
        }
        // Remove the element the edit made.
        PlugPath arrayPath = plug.path();
        // The index is saved before it is cleared, as the path without it names the whole array.
        // For element 7 the array is located first and then entry 7 is erased from it.
        const int index = arrayPath.back().index;
        arrayPath.back().index = PlugStep::kNoIndex;
        if (Value* arr = locate(*n, n->values, arrayPath, false))
            arr->elements.erase(static_cast<unsigned int>(index));
        // The erase works on the stored elements directly, so dependents of the plug have to be
        // told separately that it changed.
        propagateDirty(*n, plug.path());
        return MStatus::kSuccess;
    }
};

struct CommandOp : ModifierOp {
    std::string text;
    // The undoable commands the text ran, in execution order.
    std::vector<UndoRecord> records;
    bool everDone = false;
    MStatus doIt() override {
        // A redo replays the captured commands and does not execute the text again, which might do
        // something different the second time.
        if (everDone) {
            for (auto& r : records) {
                const MStatus st = r.command->redoIt();
                if (!st) return st;
            }
            return MStatus::kSuccess;
        }
        ExecuteOptions options;
        // Collects the commands' undo records here, so that this operation can undo and redo them
        // itself.
        options.capture = &records;
        const MStatus st = executeText(text, options, nullptr);
        everDone = true;
        return st;
    }
    MStatus undoIt() override {
        // Backwards, because later commands may depend on the results of earlier ones. The first
        // failure stops the walk.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            const MStatus st = it->command->undoIt();
            if (!st) return st;
        }
        return MStatus::kSuccess;
    }
};

// One type covers adding and removing an attribute; the add flag selects which call doIt makes,
// and undoIt makes the opposite one.
struct AddAttributeOp : ModifierOp {
    MObject node, attribute;
    bool add = true;
    MStatus doIt() override {
        MFnDependencyNode fn(node);
        return add ? fn.addAttribute(attribute) : fn.removeAttribute(attribute);
    }
    MStatus undoIt() override {
        MFnDependencyNode fn(node);
        if (auto a = asShared<AttrDef>(attribute)) a->added = false;
        return add ? fn.removeAttribute(attribute) : fn.addAttribute(attribute);
    }
};

struct ReparentOp : ModifierOp {
    std::shared_ptr<Node> node;
    Node* newParent = nullptr;
    // Each former parent with the node's position among its children, so undo can restore sibling
    // order as well as parentage.
    std::vector<std::pair<Node*, int>> oldSlots;
    MStatus doIt() override {
        oldSlots.clear();
        // Iterates over a copy, since dagRemoveChild alters the node's own parent list. The
        // position must be found before the removal; with children a, b, c, node b is stored as
        // slot 1.
        for (Node* p : std::vector<Node*>(node->parents)) {
            const int at = static_cast<int>(std::find(p->children.begin(), p->children.end(), node.get()) -
                                            p->children.begin());
            oldSlots.push_back({p, at});
            dagRemoveChild(*p, *node);
        }
        // No new parent means the node stays at the top level.
        if (!newParent) return MStatus::kSuccess;
        const MStatus st = dagAddChild(*newParent, *node);
        // Puts the node back under its old parents, so a refused parent leaves the hierarchy as it
        // was.
        if (!st) undoIt();
        return st;
    }
    MStatus undoIt() override {
        // Detaches the node from wherever doIt placed it before the old slots are filled again.
        for (Node* p : std::vector<Node*>(node->parents)) dagRemoveChild(*p, *node);
        for (const auto& s : oldSlots) dagAddChild(*s.first, *node, s.second);
        return MStatus::kSuccess;
    }
};

std::shared_ptr<Node> sharedNode(const MObject& o) {
    return asShared<Node>(o);
}

}  // namespace
}  // namespace vorlanhost

using namespace vorlanhost;

MDGModifier::MDGModifier() = default;
MDGModifier::~MDGModifier() = default;

// Takes ownership of op; callers must not delete it after this.
void MDGModifier::add(ModifierOp* op) {
    ops_.emplace_back(op);
}

// The node exists on return but is not in the scene until doIt. The returned object can already be
// used to queue renames or connections.
MObject MDGModifier::createNode(const MString& type, MStatus* rs) {
    auto t = Host::get().findType(type.str());
    // DAG nodes need a parent decision: MDagModifier makes them.
    if (!t || t->abstract || t->dag) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    MStatus st;
    auto node = makeNode(t, "", &st);
    VORLANHOST_SET_STATUS(rs, st);
    if (!node) return MObject();
    auto* op = new CreateOp;
    op->node = node;
    add(op);
    return node->object();
}
MObject MDGModifier::createNode(const MTypeId& id, MStatus* rs) {
    auto t = Host::get().findType(id.id());
    if (!t) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    return createNode(MString(t->name.c_str()), rs);
}
MStatus MDGModifier::deleteNode(const MObject& node) {
    auto n = sharedNode(node);
    if (!n) return MStatus::kInvalidParameter;
    auto* op = new DeleteOp;
    op->node = n;
    add(op);
    return MStatus::kSuccess;
}
// Child counts are read now, while the node is still in place, so a count of 1 means this node is
// the only child. Just the direct parents are considered, and their deletions are queued after the
// node's own.
MStatus MDGModifier::deleteNode(const MObject& node, bool includeParents) {
    const MStatus st = deleteNode(node);
    if (!st || !includeParents) return st;
    // Parents left without other children go too.
    if (auto n = sharedNode(node))
        for (Node* p : n->parents)
            if (p->children.size() == 1) deleteNode(p->object());
    return MStatus::kSuccess;
}
MStatus MDGModifier::renameNode(const MObject& node, const MString& newName) {
    auto n = sharedNode(node);
    if (!n || newName.length() == 0) return MStatus::kInvalidParameter;
    auto* op = new RenameOp;
    op->node = n;
    op->to = newName.str();
    add(op);
    return MStatus::kSuccess;
}
// Only null plugs are refused here. Whether the two plugs can be connected is decided when doIt
// runs, after earlier queued edits have taken effect.
MStatus MDGModifier::connect(const MPlug& source, const MPlug& dest) {
    if (source.isNull() || dest.isNull()) return MStatus::kInvalidParameter;
    auto* op = new ConnectOp;
    op->src = source;
    op->dst = dest;
    add(op);
    return MStatus::kSuccess;
}
MStatus MDGModifier::connect(const MObject& sn, const MObject& sa, const MObject& dn, const MObject& da) {
    return connect(MPlug(sn, sa), MPlug(dn, da));
}
MStatus MDGModifier::disconnect(const MPlug& source, const MPlug& dest) {
    if (source.isNull() || dest.isNull()) return MStatus::kInvalidParameter;
    auto* op = new ConnectOp;
    op->src = source;
    op->dst = dest;
    op->connect = false;
    add(op);
    return MStatus::kSuccess;
}
MStatus MDGModifier::disconnect(const MObject& sn, const MObject& sa, const MObject& dn, const MObject& da) {
    return disconnect(MPlug(sn, sa), MPlug(dn, da));
}

// Shared frame for the value setters. The body sees a (the attribute), v (the value to fill in)
// and op. v starts as the plug's current value if it has one, otherwise as the attribute's fresh
// element value. A body that returns early must delete op first, because ownership passes to the
// modifier only at add.
#define QUEUE_VALUE(plug, body)                                                                   \
    do {                                                                                          \
        if ((plug).isNull() || !pathComplete((plug).path())) return MStatus::kInvalidParameter;   \
        auto* op = new SetValueOp;                                                                \
        op->plug = (plug);                                                                        \
        const AttrDef* a = (plug).path().back().attr;                                             \
        op->value = a->makeElementValue();                                                        \
        if (Node* n = (plug).nodePtr())                                                           \
            if (const Value* cur = locate(*n, n->values, (plug).path(), false)) op->value = *cur; \
        Value& v = op->value;                                                                     \
        body;                                                                                     \
        add(op);                                                                                  \
        return MStatus::kSuccess;                                                                 \
    } while (0)

MStatus MDGModifier::newPlugValueString(const MPlug& plug, const MString& value) {
    QUEUE_VALUE(plug, {
        if (a->kind != AttrKind::Typed || a->dataType != MFnData::kString) {
            delete op;
            return MStatus::kInvalidParameter;
        }
        v.str = value;
    });
}
// Accepts attributes with a single component, so a three-component one is refused. The number
// travels as a double, which holds a 32-bit int exactly, and setNumberOf stores it according to
// the attribute's numeric type.
#define NUMERIC_VALUE(Method, T)                                           \
    MStatus MDGModifier::Method(const MPlug& plug, T value) {              \
        QUEUE_VALUE(plug, {                                                \
            if (a->components() != 1) {                                    \
                delete op;                                                 \
                return MStatus::kInvalidParameter;                         \
            }                                                              \
            setNumberOf(a->numericType, v, 0, static_cast<double>(value)); \
        });                                                                \
    }
NUMERIC_VALUE(newPlugValueDouble, double)
NUMERIC_VALUE(newPlugValueInt, int)
NUMERIC_VALUE(newPlugValueBool, bool)
NUMERIC_VALUE(newPlugValueShort, short)
NUMERIC_VALUE(newPlugValueFloat, float)

MStatus MDGModifier::newPlugValue(const MPlug& plug, MObject& value) {
    // Strings go into the value's own string field. Other data is cloned, so changes the caller
    // makes to its object after queuing do not reach the stored value.
    QUEUE_VALUE(plug, {
        if (const auto* s = as<StringData>(value)) {
            v.str = s->value;
        } else if (const auto* d = as<DataObject>(value)) {
            v.data = MObject(d->clone());
        } else {
            delete op;
            return MStatus::kInvalidParameter;
        }
    });
}
// The text is neither run nor checked until doIt, so errors in it surface there.
MStatus MDGModifier::commandToExecute(const MString& command) {
    auto* op = new CommandOp;
    op->text = command.str();
    add(op);
    return MStatus::kSuccess;
}
MStatus MDGModifier::pythonCommandToExecute(const MString&) {
    return MStatus::kNotImplemented;
}
MStatus MDGModifier::addAttribute(const MObject& node, const MObject& attribute) {
    if (!as<Node>(node) || !as<AttrDef>(attribute)) return MStatus::kInvalidParameter;
    auto* op = new AddAttributeOp;
    op->node = node;
    op->attribute = attribute;
    add(op);
    return MStatus::kSuccess;
}
MStatus MDGModifier::removeAttribute(const MObject& node, const MObject& attribute) {
    if (!as<Node>(node) || !as<AttrDef>(attribute)) return MStatus::kInvalidParameter;
    auto* op = new AddAttributeOp;
    op->node = node;
    op->attribute = attribute;
    op->add = false;
    add(op);
    return MStatus::kSuccess;
}

// Stops at the first failure without undoing the steps before it. The count stays on the failed
// step, so another call tries that step again, while undoIt reverts just the completed ones.
MStatus MDGModifier::doIt() {
    for (; done_ < ops_.size(); ++done_) {
        const MStatus st = ops_[done_]->doIt();
        if (!st) return st;
    }
    return MStatus::kSuccess;
}
// Carries on past a failing step so that as much as possible is reverted, and returns the first
// failure it met.
MStatus MDGModifier::undoIt() {
    MStatus result;
    while (done_ > 0) {
        const MStatus st = ops_[--done_]->undoIt();
        if (!st && result) result = st;
    }
    return result;
}

MObject MDagModifier::createNode(const MString& type, const MObject& parent, MStatus* rs) {
    Host& host = Host::get();
    auto t = host.findType(type.str());
    Node* p = as<Node>(parent);
    // A null parent is allowed, but a given one must be a DAG node and not a shape, since shapes
    // do not take children here.
    if (!t || t->abstract || (!parent.isNull() && (!p || !p->type->dag || p->type->shape))) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    // For a type outside the DAG the parent plays no part.
    if (!t->dag) return MDGModifier::createNode(type, rs);
    MStatus st;
    MObject returned;
    // A shape cannot stand alone, so a transform is made to hold it. Its operation is queued first
    // because the shape's operation attaches to it, and the caller gets the transform back, not
    // the shape.
    if (t->shape && !p) {
        auto transform = makeNode(host.findType("transform"), "transform1", &st);
        if (!transform) {
            VORLANHOST_SET_STATUS(rs, st);
            return MObject();
        }
        auto* op = new CreateOp;
        op->node = transform;
        add(op);
        p = transform.get();
        returned = transform->object();
    }
    auto node = makeNode(t, "", &st);
    VORLANHOST_SET_STATUS(rs, st);
    if (!node) return MObject();
    auto* op = new CreateOp;
    op->node = node;
    op->parent = p;
    add(op);
    return returned.isNull() ? node->object() : returned;
}
MObject MDagModifier::createNode(const MTypeId& id, const MObject& parent, MStatus* rs) {
    auto t = Host::get().findType(id.id());
    if (!t) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    return createNode(MString(t->name.c_str()), parent, rs);
}
MStatus MDagModifier::reparentNode(const MObject& node, const MObject& newParent) {
    auto n = sharedNode(node);
    Node* p = as<Node>(newParent);
    // A null newParent is valid and moves the node to the top level; an object that is not null
    // but is no node is refused.
    if (!n || !n->type->dag || (!newParent.isNull() && !p)) return MStatus::kInvalidParameter;
    auto* op = new ReparentOp;
    op->node = n;
    op->newParent = p;
    add(op);
    return MStatus::kSuccess;
}
