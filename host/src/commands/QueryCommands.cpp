// Built-in commands that list nodes:
//
//   ls [-selection] [-type T]... [-long] [-dag] [-shapes] [-transforms] [-noIntermediate]
//      [-showType] [PATTERN...]
//   listRelatives [-children | -shapes | -parent | -allParents | -allDescendents] [-fullPath]
//                 [-path] [-type T]... [-noIntermediate] [OBJECT...]
//
// ls lists the scene's nodes in creation order, or the selection in its order; patterns (with *
// and ?) keep the nodes whose names (or, with a '|', whose full paths) match, listed pattern by
// pattern. -type keeps nodes of any of the given types or types derived from them; an unknown
// type name is an error. -long gives DAG nodes as full paths (an instanced node once per path).
// -showType follows every name with its type.
//
// listRelatives answers for the named DAG objects (or the selection): their children (the
// default), shapes among the children, parent, every parent, or every descendant (depth first,
// parents before children). Names come back as node names (unique in this host's scenes, so
// -path gives the same), or as full paths with -fullPath.
#include <maya/MDagPath.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <fnmatch.h>

#include <algorithm>
#include <set>

#include "commands/BuiltinCommand.h"
#include "scene/BuiltinNodes.h"
#include "scene/Graph.h"

namespace vorlanhost {
namespace {

std::string fullPath(const std::vector<Node*>& path) {
    std::string s;
    for (const Node* n : path) s += "|" + n->name;
    return s;
}

// A path pattern: '*' and '?' stay within one name; a pattern not starting with '|' may match
// the end of the path ("grp|*" is every child of grp).
bool pathMatches(std::string pattern, std::string path) {
    std::replace(pattern.begin(), pattern.end(), '|', '/');
    std::replace(path.begin(), path.end(), '|', '/');
    if (pattern[0] == '/') return fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME) == 0;
    for (size_t start = 0; start < path.size(); start = path.find('/', start + 1))
        if (fnmatch(pattern.c_str(), path.c_str() + start + 1, FNM_PATHNAME) == 0) return true;
    return false;
}

bool intermediate(Node& node) {
    return node.type->dag && MPlug(node.object(), BuiltinAttrs::intermediateObject).asBool();
}

// The named types, or an error naming the first unknown one.
bool typesOf(const std::string& command, const ParsedArgs& a, std::vector<std::string>& out, MStatus& st) {
    const auto it = a.flags.find("type");
    if (it == a.flags.end()) return true;
    for (const std::string& t : it->second) {
        if (!Host::get().findType(t)) {
            st = commandError(command, "Unknown object type: " + t);
            return false;
        }
        out.push_back(t);
    }
    return true;
}

bool ofAnyType(const Node& node, const std::vector<std::string>& types) {
    if (types.empty()) return true;
    for (const std::string& t : types)
        if (node.type->isA(t)) return true;
    return false;
}

class LsCmd : public MPxCommand {
public:
    static void* creator() { return new LsCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("ls", args,
                       {{"typ", "type", 1, true},
                        {"sl", "selection", -1},
                        {"l", "long", -1},
                        {"dag", "dag", -1},
                        {"s", "shapes", -1},
                        {"tr", "transforms", -1},
                        {"ni", "noIntermediate", -1},
                        {"st", "showType", -1}},
                       a))
            return MStatus::kInvalidParameter;
        MStatus st;
        std::vector<std::string> types;
        if (!typesOf("ls", a, types, st)) return st;
        const bool longNames = a.flag("long", false);

        // Candidates: (node, its path for DAG nodes), in listing order.
        std::vector<std::pair<Node*, std::vector<Node*>>> candidates;
        if (a.flag("selection", false)) {
            MSelectionList sel;
            MGlobal::getActiveSelectionList(sel);
            for (unsigned int i = 0; i < sel.length(); ++i) {
                MObject o;
                sel.getDependNode(i, o);
                Node* n = as<Node>(o);
                if (!n) continue;
                std::vector<Node*> path;
                MDagPath p;
                if (n->type->dag && sel.getDagPath(i, p))
                    for (const MObject& x : p.nodes()) path.push_back(as<Node>(x));
                candidates.push_back({n, path});
            }
        } else {
            for (const auto& n : Host::get().nodes) {
                if (!n->type->dag) {
                    candidates.push_back({n.get(), {}});
                    continue;
                }
                const auto paths = dagPaths(*n);
                for (size_t k = 0; k < (longNames ? paths.size() : 1); ++k)
                    candidates.push_back({n.get(), paths[k]});
            }
        }

        auto keep = [&](Node& n) {
            if (!ofAnyType(n, types)) return false;
            if (a.flag("dag", false) && !n.type->dag) return false;
            if (a.flag("shapes", false) && !n.type->shape) return false;
            if (a.flag("transforms", false) && !n.type->isA("transform")) return false;
            if (a.flag("noIntermediate", false) && intermediate(n)) return false;
            return true;
        };
        std::vector<size_t> order;
        if (a.objects.empty()) {
            for (size_t i = 0; i < candidates.size(); ++i) order.push_back(i);
        } else {
            std::set<size_t> seen;
            for (const std::string& pattern : a.objects)
                for (size_t i = 0; i < candidates.size(); ++i) {
                    const auto& c = candidates[i];
                    const bool match = pattern.find('|') == std::string::npos
                                           ? fnmatch(pattern.c_str(), c.first->name.c_str(), 0) == 0
                                           : pathMatches(pattern, fullPath(c.second));
                    if (match && seen.insert(i).second) order.push_back(i);
                }
        }
        MStringArray out;
        for (size_t i : order) {
            Node& n = *candidates[i].first;
            if (!keep(n)) continue;
            const bool asPath = longNames && !candidates[i].second.empty();
            out.append(MString((asPath ? fullPath(candidates[i].second) : n.name).c_str()));
            if (a.flag("showType", false)) out.append(MString(n.type->name.c_str()));
        }
        setResult(out);
        return MStatus::kSuccess;
    }
};

class ListRelativesCmd : public MPxCommand {
public:
    static void* creator() { return new ListRelativesCmd; }
    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("listRelatives", args,
                       {{"c", "children", -1},
                        {"s", "shapes", -1},
                        {"p", "parent", -1},
                        {"ap", "allParents", -1},
                        {"ad", "allDescendents", -1},
                        {"f", "fullPath", -1},
                        {"pa", "path", -1},
                        {"typ", "type", 1, true},
                        {"ni", "noIntermediate", -1}},
                       a))
            return MStatus::kInvalidParameter;
        MStatus st;
        std::vector<std::string> types;
        if (!typesOf("listRelatives", a, types, st)) return st;
        const bool full = a.flag("fullPath", false);

        std::vector<std::vector<Node*>> objects;
        if (a.objects.empty()) {
            MSelectionList sel;
            MGlobal::getActiveSelectionList(sel);
            for (unsigned int i = 0; i < sel.length(); ++i) {
                MDagPath p;
                if (!sel.getDagPath(i, p)) continue;
                std::vector<Node*> path;
                for (const MObject& x : p.nodes()) path.push_back(as<Node>(x));
                objects.push_back(path);
            }
        } else {
            for (const std::string& name : a.objects) {
                MSelectionList list;
                MDagPath p;
                if (!list.add(MString(name.c_str())))
                    return commandError("listRelatives", "No object matches name: " + name);
                if (!list.getDagPath(0, p))
                    return commandError("listRelatives", "'" + name + "' is not a DAG object.");
                std::vector<Node*> path;
                for (const MObject& x : p.nodes()) path.push_back(as<Node>(x));
                objects.push_back(path);
            }
        }

        std::vector<std::vector<Node*>> found;
        for (const auto& path : objects) {
            Node* node = path.back();
            if (a.flag("parent", false) || a.flag("allParents", false)) {
                if (path.size() > 1 && !a.flag("allParents", false)) {
                    found.push_back(std::vector<Node*>(path.begin(), path.end() - 1));
                } else if (a.flag("allParents", false)) {
                    for (Node* p : node->parents) found.push_back(dagPaths(*p).front());
                }
                continue;
            }
            std::vector<std::vector<Node*>> stack;
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
                auto child = path;
                child.push_back(*it);
                stack.push_back(child);
            }
            while (!stack.empty()) {
                auto current = stack.back();
                stack.pop_back();
                if (!a.flag("shapes", false) || current.back()->type->shape) found.push_back(current);
                if (!a.flag("allDescendents", false)) continue;
                Node* n = current.back();
                for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
                    auto child = current;
                    child.push_back(*it);
                    stack.push_back(child);
                }
            }
        }
        MStringArray out;
        for (const auto& path : found) {
            Node& n = *path.back();
            if (!ofAnyType(n, types) || (a.flag("noIntermediate", false) && intermediate(n))) continue;
            out.append(MString((full ? fullPath(path) : n.name).c_str()));
        }
        setResult(out);
        return MStatus::kSuccess;
    }
};

}  // namespace

void registerQueryCommands(Host& host) {
    host.commands["ls"] = {"ls", LsCmd::creator, nullptr, ""};
    host.commands["listRelatives"] = {"listRelatives", ListRelativesCmd::creator, nullptr, ""};
}

}  // namespace vorlanhost
