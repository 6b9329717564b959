// Built-in commands about nodes: createNode, delete, rename, nodeType, objExists.
#include <maya/MDagModifier.h>
#include <maya/MSelectionList.h>

#include "commands/BuiltinCommand.h"
#include "scene/Graph.h"
#include "scene/PlugText.h"

namespace vorlanhost {
namespace {

// createNode type [-n name] [-p parent] [-ss]: result is the new node's name.
class CreateNodeCmd : public MPxCommand {
public:
    static void* creator() { return new CreateNodeCmd; }
    bool isUndoable() const override { return true; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("createNode", args, {{"n", "name", 1}, {"p", "parent", 1}, {"ss", "skipSelect", 0}},
                       a))
            return MStatus::kInvalidParameter;
        if (a.objects.size() != 1) return commandError("createNode", "expects exactly one node type.");
        auto type = Host::get().findType(a.objects[0]);
        // An abstract type is refused with the same message as an unknown one, because it exists
        // only for other types to inherit from.
        if (!type || type->abstract)
            return commandError("createNode", "Unknown object type: " + a.objects[0]);
        MObject parent;
        if (a.has("parent")) {
            // The parent must be a DAG node. A name that resolves to a node outside the DAG is
            // reported as if nothing matched. Without -parent, the object handed to the modifier
            // stays null.
            Node* p = resolveNode(a.value("parent"));
            if (!p || !p->type->dag)
                return commandError("createNode", "No object matches name: " + a.value("parent"));
            parent = p->object();
        }
        MStatus st;
        // This only queues the creation, and doIt() below carries it out. An error here therefore
        // returns before the modifier has run.
        MObject made = modifier_.createNode(MString(type->name.c_str()), parent, &st);
        if (!st)
            return commandError("createNode", "could not create a node of type " + type->name,
                                st.statusCode());
        st = modifier_.doIt();
        if (!st) return st;
        // The shape (not the transform made for it) is the node asked for.
        Node* target = as<Node>(made);
        // With no parent given, a shape type gets a transform made above it, and that transform is
        // what comes back in made. For "createNode mesh", target moves from the transform to its
        // last child, the mesh. If made is already the shape, the isA test fails and target stays
        // as it is. Naming, selection and the result below all use target.
        if (type->shape && target->type->isA("transform")) target = target->children.back();
        if (a.has("name")) setNodeName(*target, a.value("name"));
        // The new node replaces the current selection rather than joining it; -skipSelect leaves
        // the selection alone.
        if (!a.has("skipSelect")) {
            MSelectionList list;
            list.add(target->object());
            MGlobal::setActiveSelectionList(list);
        }
        // The name is read back from the node, since it can differ from the one asked for when
        // that is already taken.
        setResult(MString(target->name.c_str()));
        return MStatus::kSuccess;
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }

private:
    // A DAG modifier rather than a plain MDGModifier, because createNode has to accept a parent.
    // undoIt and redoIt work on the operations doIt queued here.
    MDagModifier modifier_;
};

// Resolves the names in order, all or nothing: the first one without a match puts the error in st
// and returns an empty list. On success st is not written, so the caller must pass it in as a
// success and test st, not the list. A name given twice yields its node twice.
std::vector<Node*> resolveAll(const std::string& command, const std::vector<std::string>& names,
                              MStatus& st) {
    std::vector<Node*> out;
    for (const auto& n : names) {
        Node* node = resolveNode(n);
        if (!node) {
            st = commandError(command, "No object matches name: " + n);
            return {};
        }
        out.push_back(node);
    }
    return out;
}

// delete [objects]: the named nodes, or the selection.
class DeleteCmd : public MPxCommand {
public:
    static void* creator() { return new DeleteCmd; }
    bool isUndoable() const override { return true; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("delete", args, {}, a)) return MStatus::kInvalidParameter;
        MStatus st;
        std::vector<Node*> nodes;
        if (a.objects.empty()) {
            MSelectionList sel;
            MGlobal::getActiveSelectionList(sel);
            for (unsigned int i = 0; i < sel.length(); ++i) {
                MObject o;
                sel.getDependNode(i, o);
                // Selection entries that give no node are skipped; the command fails only if none
                // is left.
                if (Node* n = as<Node>(o)) nodes.push_back(n);
            }
            if (nodes.empty()) return commandError("delete", "Not enough objects or values.");
        } else {
            nodes = resolveAll("delete", a.objects, st);
            if (!st) return st;
        }
        // Every deletion is queued before any is run, and all names were resolved earlier, so one
        // bad name deletes nothing and a single undo covers the whole set.
        for (Node* n : nodes) modifier_.deleteNode(n->object());
        return modifier_.doIt();
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }

private:
    MDGModifier modifier_;
};

// rename [old] new: result is the name the node got.
class RenameCmd : public MPxCommand {
public:
    static void* creator() { return new RenameCmd; }
    bool isUndoable() const override { return true; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("rename", args, {}, a)) return MStatus::kInvalidParameter;
        if (a.objects.empty() || a.objects.size() > 2)
            return commandError("rename",
                                "expects the old and the new name (or the new name for the selection).");
        // One name renames the first selected object, as in the host.
        if (a.objects.size() == 1) {
            MSelectionList sel;
            MGlobal::getActiveSelectionList(sel);
            MObject first;
            // The length is tested first so that index 0 is read only from a selection that has an
            // entry.
            if (sel.length() == 0 || !sel.getDependNode(0, first) || !as<Node>(first))
                return commandError("rename", "Nothing is selected to rename.");
            node_ = as<Node>(first);
        } else {
            node_ = resolveNode(a.objects[0]);
            if (!node_) return commandError("rename", "No object matches name: " + a.objects[0]);
        }
        // The new name is the last argument in both forms: "b" in "rename a b" as well as in
        // "rename b".
        const std::string& newName = a.objects.back();
        // A dot separates a node from its attribute and a bar separates the parts of a DAG path,
        // so neither may appear within a name. A colon passes, which lets a name carry a
        // namespace.
        if (newName.empty() || newName.find_first_of(" .|\"") != std::string::npos)
            return commandError("rename", "New name '" + newName + "' is not a valid name.");
        modifier_.renameNode(node_->object(), MString(newName.c_str()));
        const MStatus st = modifier_.doIt();
        // Read after the modifier has run, so the caller learns the name the node really got.
        setResult(MString(node_->name.c_str()));
        return st;
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override {
        const MStatus st = modifier_.doIt();
        // Redo runs the rename again, so the result is set again from the node's name at that
        // point.
        setResult(MString(node_->name.c_str()));
        return st;
    }

private:
    MDGModifier modifier_;
    // Not owned. doIt sets it before queueing the rename, and redoIt reads the name through it.
    Node* node_ = nullptr;
};

// nodeType name [-i]: the type name (with -i, the inherited type names, base first).
class NodeTypeCmd : public MPxCommand {
public:
    static void* creator() { return new NodeTypeCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("nodeType", args, {{"i", "inherited", 0}}, a)) return MStatus::kInvalidParameter;
        if (a.objects.size() != 1) return commandError("nodeType", "expects one object.");
        // Anything from the first dot on is dropped, so "ball.tx" asks about "ball". Without a
        // dot, find gives npos and the whole text is kept.
        const std::string name = a.objects[0].substr(0, a.objects[0].find('.'));
        Node* n = resolveNode(name);
        if (!n) return commandError("nodeType", "No object matches name: " + a.objects[0]);
        if (!a.has("inherited")) {
            setResult(MString(n->type->name.c_str()));
            return MStatus::kSuccess;
        }
        std::vector<std::string> chain;
        // The walk goes from the node's own type up to the root, and inserting at the front
        // reverses it: for C derived from B derived from A, the list grows as C, then B C, then A
        // B C.
        for (const NodeType* t = n->type.get(); t; t = t->parent.get()) chain.insert(chain.begin(), t->name);
        MStringArray out;
        for (const auto& c : chain) out.append(MString(c.c_str()));
        setResult(out);
        return MStatus::kSuccess;
    }
};

// objExists name: 1 when a node (or "node.attr" plug) of that name exists.
class ObjExistsCmd : public MPxCommand {
public:
    static void* creator() { return new ObjExistsCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("objExists", args, {}, a)) return MStatus::kInvalidParameter;
        if (a.objects.size() != 1) return commandError("objExists", "expects one name.");
        bool exists;
        // A dot means a plug is asked for, so both node and attribute must resolve. A name that
        // matches nothing is an answer of false here, not a command error.
        if (a.objects[0].find('.') != std::string::npos) {
            PlugRef ref;
            exists = parsePlug(a.objects[0], ref, nullptr);
        } else {
            exists = resolveNode(a.objects[0]) != nullptr;
        }
        setResult(exists);
        return MStatus::kSuccess;
    }
};

}  // namespace

// Assigning by key replaces an entry already held under the same name, so the later registration
// wins.
void registerNodeCommands(Host& host) {
    host.commands["createNode"] = {"createNode", CreateNodeCmd::creator, nullptr, ""};
    host.commands["delete"] = {"delete", DeleteCmd::creator, nullptr, ""};
    host.commands["rename"] = {"rename", RenameCmd::creator, nullptr, ""};
    host.commands["nodeType"] = {"nodeType", NodeTypeCmd::creator, nullptr, ""};
    host.commands["objExists"] = {"objExists", ObjExistsCmd::creator, nullptr, ""};
}

}  // namespace vorlanhost
