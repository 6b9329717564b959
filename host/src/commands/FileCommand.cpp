// The file command, for what a batch script does with files:
//
//   file -import [-type "OBJ"] [-namespace NS] [-mergeNamespacesOnClash B] [-returnNewNodes]
//        [-options "mo=1"] PATH
//   file -exportSelected [-type "OBJexport"] [-force] [-options "..."] PATH
//   file -new [-force]
//
// Import reads an OBJ file (mesh/ObjParts.h says how it becomes meshes): one transform per mesh
// named after it, with the shape "<name>Shape", both suffixed as the host does when the name is
// taken, each in the default shading group. The import option "mo=0" reads the whole file as one
// mesh (the host's "multiple objects" option; "mo=1", the default, one mesh per object or group).
// A namespace prefixes the new names ("NS:scales"); when nodes already live in it, the import
// goes to the next free "NS1", "NS2" ... unless merging is asked for. The result is the file's
// path, or with -returnNewNodes the full paths of the new nodes. Undo removes what the import
// made. Nothing is made unless the whole file reads: a bad line fails the command with the file
// and line and leaves the scene as it was.
//
// Export writes the selected meshes (a selected transform stands for its meshes that are not
// intermediate objects) in world space, each as a group named after its transform. The file is
// written whole or not at all, and an existing file is overwritten only with -force. The result
// is the file's path.
//
// New empties the scene (resetScene); plug-ins, the message log and the evaluation settings stay.
// -ignoreVersion and -preserveReferences are accepted for scripts written for the host: there are
// no scene versions or references here.
#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "commands/BuiltinCommand.h"
#include "io/FileIo.h"
#include "mesh/ObjParts.h"
#include "scene/BuiltinNodes.h"
#include "scene/Graph.h"

namespace vorlanhost {
namespace {

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = b.rfind('.');
    if (dot != std::string::npos && dot > 0) b.resize(dot);
    return b;
}

bool hasObjExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".obj";
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// "key=value;key=value" -> the value of key, or `fallback`.
std::string option(const std::string& options, const std::string& key, const std::string& fallback) {
    size_t start = 0;
    while (start <= options.size()) {
        const size_t end = std::min(options.find(';', start), options.size());
        const std::string item = options.substr(start, end - start);
        const size_t eq = item.find('=');
        if (eq != std::string::npos && item.substr(0, eq) == key) return item.substr(eq + 1);
        start = end + 1;
    }
    return fallback;
}

// The namespace the import goes into: the asked one, or the next free numbered one when nodes
// already live there and merging was not asked for.
std::string importNamespace(const std::string& asked, bool merge) {
    auto used = [](const std::string& ns) {
        const std::string prefix = ns + ":";
        for (const auto& n : Host::get().nodes)
            if (n->name.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    };
    if (merge || !used(asked)) return asked;
    for (int k = 1;; ++k)
        if (!used(asked + std::to_string(k))) return asked + std::to_string(k);
}

class FileCmd : public MPxCommand {
public:
    static void* creator() { return new FileCmd; }
    bool isUndoable() const override { return imported_; }

    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("file", args,
                       {{"i", "import", -1},
                        {"es", "exportSelected", -1},
                        {"n", "new", -1},
                        {"typ", "type", 1},
                        {"ns", "namespace", 1},
                        {"mnc", "mergeNamespacesOnClash", -1},
                        {"rnn", "returnNewNodes", -1},
                        {"op", "options", 1},
                        {"f", "force", -1},
                        {"iv", "ignoreVersion", -1},
                        {"pr", "preserveReferences", -1}},
                       a))
            return MStatus::kInvalidParameter;
        const int actions =
            int(a.flag("import", false)) + int(a.flag("exportSelected", false)) + int(a.flag("new", false));
        if (actions != 1) return commandError("file", "give one of -import, -exportSelected or -new.");
        if (a.flag("new", false)) {
            if (!a.objects.empty()) return commandError("file", "-new takes no file name.");
            resetScene();
            return MStatus::kSuccess;
        }
        if (a.objects.size() != 1) return commandError("file", "give exactly one file path.");
        const std::string path = a.objects[0];
        return a.flag("import", false) ? import(a, path) : exportSelected(a, path);
    }

    MStatus undoIt() override {
        // Deleting the newest first makes redo put the nodes back in the order they were made.
        std::vector<Node*> nodes = madeRaw();
        std::reverse(nodes.begin(), nodes.end());
        removed_ = deleteNodes(nodes);
        return MStatus::kSuccess;
    }
    MStatus redoIt() override {
        restoreNodes(removed_);
        removed_ = DeleteRecord();
        return MStatus::kSuccess;
    }

private:
    MStatus import(const ParsedArgs& a, const std::string& path) {
        if (a.has("type") ? a.value("type") != "OBJ" : !hasObjExtension(path))
            return commandError(
                "file", a.has("type") ? "this host imports the type \"OBJ\", not \"" + a.value("type") + "\"."
                                      : "cannot tell the type of '" + path + "'; give -type \"OBJ\".");
        const std::string mo = option(a.value("options"), "mo", "1");
        if (mo != "0" && mo != "1")
            return commandError("file", "the option mo takes 0 or 1, not '" + mo + "'.");
        std::string prefix;
        if (a.has("namespace")) {
            const std::string ns = a.value("namespace");
            if (ns.empty() || nodeNameFrom(ns, "") != ns)
                return commandError("file", "'" + ns + "' is not a valid namespace name.");
            prefix = importNamespace(ns, a.flag("mergeNamespacesOnClash", false)) + ":";
        }
        std::string text, error;
        if (!vorlan::io::readTextFile(path, text, error)) return commandError("file", error);
        const vorlan::io::ObjParseResult parsed = vorlan::io::parseObj(text, path);
        if (!parsed.ok) return commandError("file", parsed.error);
        const std::vector<ObjPart> parts = objParts(parsed.mesh, baseName(path), mo == "0");
        if (parts.empty()) return commandError("file", path + ": the file holds no polygons to import.");

        for (const ObjPart& part : parts) {
            MPointArray points;
            for (const MPoint& p : part.points) points.append(p);
            MIntArray counts, connects;
            counts.items() = part.counts;
            connects.items() = part.connects;
            MFnMesh fn;
            MStatus st;
            const MObject transform =
                fn.create(static_cast<int>(points.length()), static_cast<int>(counts.length()), points,
                          counts, connects, MObject::kNullObj, &st);
            if (!st) {
                // Nothing half-made stays behind.
                deleteNodes(madeRaw());
                made_.clear();
                return commandError("file", path + ": the mesh '" + part.name + "' could not be made.");
            }
            const std::string name = prefix + nodeNameFrom(part.name, "polySurface");
            Node* t = as<Node>(transform);
            Node* shape = as<Node>(fn.object());
            setNodeName(*t, name);
            setNodeName(*shape, name + "Shape");
            made_.push_back(std::static_pointer_cast<Node>(t->shared_from_this()));
            made_.push_back(std::static_pointer_cast<Node>(shape->shared_from_this()));
        }
        imported_ = true;
        if (a.flag("returnNewNodes", false)) {
            MStringArray names;
            for (const auto& n : made_) names.append(MDagPath::getAPathTo(n->object()).fullPathName());
            setResult(names);
        } else {
            setResult(MString(path.c_str()));
        }
        return MStatus::kSuccess;
    }

    MStatus exportSelected(const ParsedArgs& a, const std::string& path) {
        if (a.has("type") ? a.value("type") != "OBJexport" : !hasObjExtension(path))
            return commandError(
                "file", a.has("type")
                            ? "this host exports the type \"OBJexport\", not \"" + a.value("type") + "\"."
                            : "cannot tell the type of '" + path + "'; give -type \"OBJexport\".");
        MSelectionList selection;
        MGlobal::getActiveSelectionList(selection);
        if (selection.length() == 0) return commandError("file", "Nothing is selected to export.");
        std::vector<MDagPath> meshes;
        auto addMesh = [&](const MDagPath& p) {
            for (const MDagPath& m : meshes)
                if (m == p) return;
            meshes.push_back(p);
        };
        for (unsigned int i = 0; i < selection.length(); ++i) {
            MDagPath path;
            if (!selection.getDagPath(i, path)) continue;
            const Node* node = as<Node>(path.node());
            if (node->type->isA("mesh")) {
                addMesh(path);
                continue;
            }
            unsigned int count = 0;
            path.numberOfShapesDirectlyBelow(count);
            for (unsigned int k = 0; k < count; ++k) {
                MDagPath shape = path;
                shape.extendToShapeDirectlyBelow(k);
                if (as<Node>(shape.node())->type->isA("mesh") &&
                    !MPlug(shape.node(), BuiltinAttrs::intermediateObject).asBool())
                    addMesh(shape);
            }
        }
        if (meshes.empty()) return commandError("file", "the selection holds no meshes to export.");
        if (exists(path) && !a.flag("force", false))
            return commandError("file", "'" + path + "' already exists; -force overwrites it.");
        std::vector<ObjPart> parts;
        for (const MDagPath& m : meshes) {
            MFnMesh fn(m);
            MPointArray points;
            MIntArray counts, connects;
            if (!fn.getPoints(points, MSpace::kWorld) || !fn.getVertices(counts, connects))
                return commandError("file",
                                    "cannot read the mesh " + std::string(m.fullPathName().asChar()) + ".");
            ObjPart part;
            // The group is named after the shape's transform.
            const std::vector<MObject>& nodes = m.nodes();
            part.name = as<Node>(nodes[nodes.size() > 1 ? nodes.size() - 2 : 0])->name;
            for (unsigned int k = 0; k < points.length(); ++k) part.points.push_back(points[k]);
            part.counts = counts.items();
            part.connects = connects.items();
            parts.push_back(std::move(part));
        }
        std::string error;
        if (!vorlan::io::writeFileAtomically(path, objText(parts), error)) return commandError("file", error);
        setResult(MString(path.c_str()));
        return MStatus::kSuccess;
    }

    std::vector<Node*> madeRaw() const {
        std::vector<Node*> out;
        for (const auto& n : made_) out.push_back(n.get());
        return out;
    }

    bool imported_ = false;
    std::vector<std::shared_ptr<Node>> made_;
    DeleteRecord removed_;
};

}  // namespace

void registerFileCommand(Host& host) {
    host.commands["file"] = {"file", FileCmd::creator, nullptr, ""};
}

}  // namespace vorlanhost
