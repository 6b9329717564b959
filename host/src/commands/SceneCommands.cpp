// Built-in commands about the session: select, undo, redo, loadPlugin, unloadPlugin, pluginInfo,
// makePaintable, sets.
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>

#include <algorithm>

#include "commands/BuiltinCommand.h"
#include "commands/CommandEngine.h"
#include "commands/CommandText.h"
#include "scene/Evaluation.h"
#include "scene/Graph.h"
#include "scene/PlugText.h"
#include "session/Plugins.h"

namespace vorlanhost {

// These are declared at namespace scope because their definitions sit in other source files of
// vorlanhost. Inside the unnamed namespace below, the same declarations would name different
// functions, local to this file, and the link would fail.
void registerNodeCommands(Host& host);
void registerAttrCommands(Host& host);
void registerDeformerCommand(Host& host);
void registerPolyReduceCommand(Host& host);
void registerFileCommand(Host& host);
void registerQueryCommands(Host& host);
void registerTransformCommand(Host& host);
void registerViewCommands(Host& host);

namespace {

// select [-r | -add | -d | -tgl | -cl] objects. The active selection keeps the order of selection.
class SelectCmd : public MPxCommand {
public:
    static void* creator() { return new SelectCmd; }
    // The engine can only take back a command that reports itself undoable, so this goes together
    // with the two snapshots that undoIt and redoIt restore.
    bool isUndoable() const override { return true; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("select", args,
                       {{"r", "replace", 0},
                        {"add", "add", 0},
                        {"af", "addFirst", 0},
                        {"d", "deselect", 0},
                        {"tgl", "toggle", 0},
                        {"cl", "clear", 0},
                        {"ne", "noExpand", 0}},
                       a))
            return MStatus::kInvalidParameter;
        // The snapshot has to be taken before setActiveSelectionList runs below, since undoIt puts
        // back exactly this list.
        MGlobal::getActiveSelectionList(before_);
        // Names are gathered into a local list first, so an unknown name ends the command while
        // the active selection is still untouched.
        MSelectionList list;
        for (const auto& name : a.objects)
            if (!list.add(MString(name.c_str())))
                return commandError("select", "No object matches name: " + name);
        // Replacing is the default, so -replace needs no test of its own. The tests run in
        // sequence and a later one overrides an earlier one: -add together with -deselect removes
        // the objects. With no flag and no names the selection is replaced by an empty list.
        MGlobal::ListAdjustment mode = MGlobal::kReplaceList;
        if (a.has("add")) mode = MGlobal::kAddToList;
        if (a.has("addFirst")) mode = MGlobal::kAddToHeadOfList;
        if (a.has("deselect")) mode = MGlobal::kRemoveFromList;
        if (a.has("toggle")) mode = MGlobal::kXORWithList;
        // This test comes last so that -clear wins over every other mode. It also empties the
        // list, because replacing with the named objects would select them instead of clearing.
        if (a.has("clear")) list.clear(), mode = MGlobal::kReplaceList;
        MGlobal::setActiveSelectionList(list, mode);
        // The outcome is read back rather than kept as list and mode, because the result of -add
        // or -toggle depends on what was selected before. Redo can then simply replace the
        // selection with after_.
        MGlobal::getActiveSelectionList(after_);
        return MStatus::kSuccess;
    }
    MStatus undoIt() override { return MGlobal::setActiveSelectionList(before_); }
    MStatus redoIt() override { return MGlobal::setActiveSelectionList(after_); }

private:
    MSelectionList before_, after_;
};

// Serves both undo and redo, told apart by redo_. It leaves isUndoable at the MPxCommand default
// of false, so that stepping through the history does not itself become a step in it.
class UndoCmd : public MPxCommand {
public:
    explicit UndoCmd(bool redo) : redo_(redo) {}
    // A creator function takes no arguments, so each command name needs its own creator to hand
    // the direction to the constructor.
    static void* undoCreator() { return new UndoCmd(false); }
    static void* redoCreator() { return new UndoCmd(true); }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs(redo_ ? "redo" : "undo", args, {}, a)) return MStatus::kInvalidParameter;
        std::string text;
        // An empty history is reported as a warning and still returns success, so a script that
        // undoes once too often carries on. Otherwise the call fills text, which is shown in the
        // message below.
        if (!(redo_ ? redoLast(&text) : undoLast(&text))) {
            MGlobal::displayWarning(redo_ ? "There are no more commands to redo."
                                          : "There are no more commands to undo.");
            return MStatus::kSuccess;
        }
        MGlobal::displayInfo(MString(((redo_ ? "Redo: " : "Undo: ") + text).c_str()));
        return MStatus::kSuccess;
    }

private:
    bool redo_;
};

// Loads one plug-in through the session's loadPlugin function and returns the name which that
// function reports, so that a caller who passed a path learns the name to use afterwards.
class LoadPluginCmd : public MPxCommand {
public:
    static void* creator() { return new LoadPluginCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("loadPlugin", args, {{"qt", "quiet", -1}}, a)) return MStatus::kInvalidParameter;
        if (a.objects.size() != 1) return commandError("loadPlugin", "expects one plug-in path or name.");
        // With -quiet a plug-in already loaded is left as it is, without a word.
        if (a.flag("quiet", false)) {
            // Reduces the argument to the name under which findPlugin looks: "/opt/tools/foo.so"
            // becomes "foo.so" and then "foo". The directory plays no part in the test, so a
            // loaded "foo" answers for any path ending in "foo.so".
            std::string file = a.objects[0];
            file = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
            // The size test keeps an argument that is nothing but ".so" from being cut to an empty
            // name, and guards the subtraction in compare.
            if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0) file.resize(file.size() - 3);
            if (Host::get().findPlugin(file)) {
                setResult(MString(file.c_str()));
                return MStatus::kSuccess;
            }
        }
        std::string name, error;
        const MStatus st = loadPlugin(a.objects[0], &name, &error);
        // The status code of the failed load is passed on with its text, so the caller sees the
        // original kind of failure.
        if (!st) return commandError("loadPlugin", error, st.statusCode());
        setResult(MString(name.c_str()));
        return MStatus::kSuccess;
    }
};

// Unloads one plug-in by name. It accepts the same path that loadPlugin was given, since the
// argument is cut down to the bare name before the session's unloadPlugin function sees it.
class UnloadPluginCmd : public MPxCommand {
public:
    static void* creator() { return new UnloadPluginCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("unloadPlugin", args, {{"f", "force", 0}}, a)) return MStatus::kInvalidParameter;
        if (a.objects.size() != 1) return commandError("unloadPlugin", "expects one plug-in name.");
        std::string name = a.objects[0];
        // "/opt/tools/foo.so" first loses its suffix, giving "/opt/tools/foo", and then its
        // directories, giving "foo". This shortened name is also the command's result.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) name.resize(name.size() - 3);
        if (name.find('/') != std::string::npos) name = name.substr(name.rfind('/') + 1);
        std::string error;
        const MStatus st = unloadPlugin(name, &error);
        if (!st) return commandError("unloadPlugin", error, st.statusCode());
        setResult(MString(name.c_str()));
        return MStatus::kSuccess;
    }
};

// pluginInfo -query (-loaded | -path | -version | -vendor) name: what the host knows of a
// plug-in, by its name (a path or ".so" is cut to the name, as loadPlugin names it). -loaded
// answers 0 for an unknown name; the others refuse it.
class PluginInfoCmd : public MPxCommand {
public:
    static void* creator() { return new PluginInfoCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("pluginInfo", args,
                       {{"q", "query", 0},
                        {"l", "loaded", 0},
                        {"p", "path", 0},
                        {"v", "version", 0},
                        {"vd", "vendor", 0}},
                       a))
            return MStatus::kInvalidParameter;
        // Only the presence of -query and the number of names are tested here; which property is
        // meant is settled by the order of the tests below.
        if (!a.has("query") || a.objects.size() != 1)
            return commandError("pluginInfo",
                                "expects -query, one of -loaded, -path, -version, -vendor, and "
                                "one plug-in name.");
        std::string name = a.objects[0];
        if (name.find('/') != std::string::npos) name = name.substr(name.rfind('/') + 1);
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) name.resize(name.size() - 3);
        const auto plugin = Host::get().findPlugin(name);
        // This must come before the null test that follows, because an unknown plug-in is a valid
        // answer here and an error for the other properties.
        if (a.has("loaded")) {
            setResult(plugin ? 1 : 0);
            return MStatus::kSuccess;
        }
        if (!plugin) return commandError("pluginInfo", "Plug-in '" + name + "' is not loaded.");
        // When several properties are asked for, path wins over vendor, and version is what
        // remains when neither flag is present. The plugin pointer is known to be set at this
        // point.
        const std::string& text = a.has("path")     ? plugin->path
                                  : a.has("vendor") ? plugin->vendor
                                                    : plugin->version;
        setResult(MString(text.c_str()));
        return MStatus::kSuccess;
    }
};

// makePaintable -attrType t [-sm mode] nodeType attribute: remembers a paintable attribute.
class MakePaintableCmd : public MPxCommand {
public:
    static void* creator() { return new MakePaintableCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs(
                "makePaintable", args,
                {{"at", "attrType", 1}, {"sm", "shapeMode", 1}, {"rm", "remove", 0}, {"ac", "activate", -1}},
                a))
            return MStatus::kInvalidParameter;
        if (a.objects.size() != 2)
            return commandError("makePaintable", "expects a node type and an attribute.");
        Host& host = Host::get();
        auto type = host.findType(a.objects[0]);
        if (!type) return commandError("makePaintable", "Unknown node type: " + a.objects[0]);
        // The attribute is looked for among everything that collect yields for each of the type's
        // attributes, by long or short name, so that a misspelt name is refused before the host's
        // list changes.
        bool found = false;
        for (const auto& attr : type->attributes) {
            std::vector<const AttrDef*> all;
            attr->collect(all);
            for (const AttrDef* x : all)
                found = found || x->longName == a.objects[1] || x->shortName == a.objects[1];
        }
        if (!found)
            return commandError("makePaintable",
                                "Node type " + a.objects[0] + " has no attribute " + a.objects[1]);
        auto& list = host.paintables;
        // An entry is identified by node type and attribute name together, compared as they were
        // typed; the attribute type and shape mode are not part of the key.
        auto same = [&](const Paintable& p) {
            return p.nodeType == a.objects[0] && p.attribute == a.objects[1];
        };
        // Erasing first makes a repeated call replace the old entry, with its new settings at the
        // end of the list, instead of adding a duplicate. With -remove the erase is all that
        // happens, and removing an entry that is not there succeeds.
        list.erase(std::remove_if(list.begin(), list.end(), same), list.end());
        if (!a.has("remove"))
            list.push_back({a.value("attrType"), a.value("shapeMode"), a.objects[0], a.objects[1]});
        return MStatus::kSuccess;
    }
};

// sets -e -forceElement set members...: makes each member (a shape, or the shapes under a
// transform) a member of the set and of no other shading engine. Membership is the connection
// member.instObjGroups[instance] -> set.dagSetMembers[n].
class SetsCmd : public MPxCommand {
public:
    static void* creator() { return new SetsCmd; }
    bool isUndoable() const override { return true; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("sets", args, {{"e", "edit", 0}, {"fe", "forceElement", 1}, {"q", "query", 0}}, a))
            return MStatus::kInvalidParameter;
        if (!a.has("edit") || !a.has("forceElement"))
            return commandError("sets", "this host supports only -edit -forceElement.",
                                MStatus::kNotImplemented);
        // The set is resolved and its type checked before any member is looked at, because the
        // code below dereferences set and looks up its member attribute.
        Node* set = resolveNode(a.value("forceElement"));
        if (!set || !set->type->isA("objectSet"))
            return commandError("sets", "No set matches name: " + a.value("forceElement"));
        const AttrDef* members = set->findAttr("dagSetMembers");
        for (const auto& name : a.objects) {
            MSelectionList list;
            // Until modifier_.doIt() runs after the loop, connections are only queued. A bad name
            // among the later objects therefore returns with the scene unchanged, even when
            // earlier members were already prepared.
            if (!list.add(MString(name.c_str())))
                return commandError("sets", "No object matches name: " + name);
            MDagPath path;
            if (!list.getDagPath(0, path)) return commandError("sets", "'" + name + "' is not a DAG object.");
            std::vector<MDagPath> shapes;
            if (as<Node>(path.node())->type->shape) {
                shapes.push_back(path);
            } else {
                // Only shapes directly under the transform are taken, not those of deeper
                // transforms. A transform without shapes adds nothing and is no error.
                unsigned int count = 0;
                path.numberOfShapesDirectlyBelow(count);
                for (unsigned int i = 0; i < count; ++i) {
                    // Extending changes the path in place, so each shape starts from a fresh copy
                    // of the transform's path.
                    MDagPath p = path;
                    p.extendToShapeDirectlyBelow(i);
                    shapes.push_back(p);
                }
            }
            for (const MDagPath& shape : shapes) {
                Node* n = as<Node>(shape.node());
                // The element index is the instance number, so each instance of a shape has its
                // own membership. The instance at index 1 can join this set while index 0 stays
                // where it is.
                const PlugPath iog{{n->findAttr("instObjGroups"), static_cast<int>(shape.instanceNumber())}};
                // A member of this set already stays as it is.
                bool member = false;
                for (const auto& kv : n->outgoing)
                    if (kv.first == iog && kv.second.node == set) member = true;
                if (member) continue;
                // Leave every other shading engine first.
                for (const auto& kv : n->outgoing)
                    if (kv.first.size() == 1 && kv.first[0] == iog[0] &&
                        kv.second.node->type->isA("shadingEngine"))
                        modifier_.disconnect(MPlug(n->object(), kv.first),
                                             MPlug(kv.second.node->object(), kv.second.path));
                // Finds the first index above all connected members: with members at 0 and 3 this
                // gives 4, and the gap is not filled.
                int next = 0;
                for (const auto& kv : set->incoming)
                    if (kv.first[0].attr == members) next = std::max(next, kv.first[0].index + 1);
                // Queued connections do not show in set->incoming yet, so without this offset all
                // new members would get the same index. Continuing the example, the first queued
                // shape gets 4 and the second 5.
                next += static_cast<int>(pending_);
                ++pending_;
                modifier_.connect(MPlug(n->object(), iog), MPlug(set->object(), PlugPath{{members, next}}));
            }
        }
        // Carries out all queued disconnections and connections in one go. If that fails, the
        // modifier is undone before the error is reported.
        const MStatus st = modifier_.doIt();
        if (!st) {
            modifier_.undoIt();
            return commandError("sets", "could not add the members to " + set->name + ".", st.statusCode());
        }
        return st;
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    // Redo replays the operations held in modifier_ with the indices chosen the first time;
    // nothing is resolved or counted again. This is why the modifier is a member and not a local
    // of doIt.
    MStatus redoIt() override { return modifier_.doIt(); }

private:
    MDGModifier modifier_;
    unsigned int pending_ = 0;
};

}  // namespace

// Fills the host's command table, first through the group functions and then with the commands of
// this file. The key is the name a command is found by, and assigning to an existing key replaces
// its entry, so names must be unique across all groups.
void registerBuiltinCommands(Host& host) {
    registerNodeCommands(host);
    registerAttrCommands(host);
    registerDeformerCommand(host);
    registerPolyReduceCommand(host);
    registerFileCommand(host);
    registerQueryCommands(host);
    registerTransformCommand(host);
    registerViewCommands(host);
    host.commands["select"] = {"select", SelectCmd::creator, nullptr, ""};
    host.commands["undo"] = {"undo", UndoCmd::undoCreator, nullptr, ""};
    host.commands["redo"] = {"redo", UndoCmd::redoCreator, nullptr, ""};
    host.commands["loadPlugin"] = {"loadPlugin", LoadPluginCmd::creator, nullptr, ""};
    host.commands["unloadPlugin"] = {"unloadPlugin", UnloadPluginCmd::creator, nullptr, ""};
    host.commands["pluginInfo"] = {"pluginInfo", PluginInfoCmd::creator, nullptr, ""};
    host.commands["makePaintable"] = {"makePaintable", MakePaintableCmd::creator, nullptr, ""};
    host.commands["sets"] = {"sets", SetsCmd::creator, nullptr, ""};
}

}  // namespace vorlanhost
