// The deformer command: makes a deformer node and puts it into the history of each geometry.
//
//   deformer -type TYPE [-name NAME] [GEOMETRY ...]   result: the new node's name
//   deformer -q -geometry NODE                        result: the driven shapes
//   deformer -q -geometryIndices NODE                 result: their multi indices
//
// GEOMETRY is a mesh shape, a transform above one, or vertices ("q.vtx[2:5]"); without any, the
// selection. The i-th shape gets input[i] and outputGeom[i]. A shape without history keeps its
// original mesh in a new intermediate shape "<shape>Orig" under the same transform, whose world
// mesh feeds input[i].inputGeom (so the deformer sees the shape's world matrix); a shape that
// already has history (an earlier deformer) has that history re-routed through the new node, so
// deformers stack in creation order. Vertices make a component group whose id is set on
// input[i].groupId; the deformer then iterates over those vertices only. Undo restores the
// connections and the shape's own mesh and removes the new nodes.
#include <maya/MDagModifier.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MPxGeometryFilter.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <set>

#include "commands/BuiltinCommand.h"
#include "scene/BuiltinNodes.h"
#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/Graph.h"

namespace vorlanhost {
namespace {

struct Target {
    Node* shape = nullptr;
    bool whole = false;
    std::set<int> members;
};

const AttrDef* attr(const MObject& o) {
    return as<AttrDef>(o);
}

bool isIntermediate(Node& n) {
    return MPlug(n.object(), BuiltinAttrs::intermediateObject).asBool();
}

// The deformable mesh shape an item names: the shape itself or the first visible mesh under a
// transform. Null when there is none.
Node* meshOf(const MDagPath& path) {
    Node* n = as<Node>(path.node());
    if (!n) return nullptr;
    if (n->type->isA("mesh")) return isIntermediate(*n) ? nullptr : n;
    for (Node* child : n->children)
        if (child->type->isA("mesh") && !isIntermediate(*child)) return child;
    return nullptr;
}

// Adds the items of a selection list to the targets, merging items on one shape.
MStatus addTargets(const MSelectionList& list, const std::string& what, std::vector<Target>& targets) {
    for (unsigned int i = 0; i < list.length(); ++i) {
        MDagPath path;
        MObject component;
        Node* shape = list.getDagPath(i, path, component) ? meshOf(path) : nullptr;
        if (!shape) return commandError("deformer", "'" + what + "' is not a deformable mesh.");
        auto it =
            std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.shape == shape; });
        if (it == targets.end()) it = targets.insert(targets.end(), Target{shape, false, {}});
        const auto* c = as<ComponentObject>(component);
        if (!c || c->complete) {
            it->whole = true;
        } else {
            it->members.insert(c->elements.begin(), c->elements.end());
        }
    }
    return MStatus::kSuccess;
}

class DeformerCmd : public MPxCommand {
public:
    static void* creator() { return new DeformerCmd; }
    bool isUndoable() const override { return undoable_; }

    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("deformer", args,
                       {{"typ", "type", 1},
                        {"n", "name", 1},
                        {"q", "query", 0},
                        {"g", "geometry", 0},
                        {"gi", "geometryIndices", 0}},
                       a))
            return MStatus::kInvalidParameter;
        if (a.has("query")) return query(a);
        if (!a.has("type")) return commandError("deformer", "the -type flag is required.");
        auto type = Host::get().findType(a.value("type"));
        if (!type || type->abstract || !type->isA("geometryFilter"))
            return commandError("deformer", "Unknown deformer type: " + a.value("type"));

        std::vector<Target> targets;
        if (a.objects.empty()) {
            MSelectionList sel;
            MGlobal::getActiveSelectionList(sel);
            const MStatus st = addTargets(sel, "selection", targets);
            if (!st) return st;
        }
        for (const std::string& name : a.objects) {
            MSelectionList list;
            if (!list.add(MString(name.c_str())))
                return commandError("deformer", "No object matches name: " + name);
            const MStatus st = addTargets(list, name, targets);
            if (!st) return st;
        }
        if (targets.empty()) return commandError("deformer", "No deformable geometry given or selected.");

        MStatus st;
        const MObject node = modifier_.createNode(MString(type->name.c_str()), MObject::kNullObj, &st);
        if (!st)
            return commandError("deformer", "could not create a " + type->name + " node.", st.statusCode());
        if (a.has("name")) modifier_.renameNode(node, MString(a.value("name").c_str()));
        for (size_t i = 0; i < targets.size(); ++i) {
            st = insert(node, static_cast<int>(i), targets[i]);
            if (!st) return commandError("deformer", "could not insert the deformer.", st.statusCode());
        }
        st = modifier_.doIt();
        if (!st) {
            modifier_.undoIt();
            return commandError("deformer", "could not insert the deformer.", st.statusCode());
        }
        node_ = node;
        undoable_ = true;
        setResult(MString(as<Node>(node_)->name.c_str()));
        return MStatus::kSuccess;
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override {
        const MStatus st = modifier_.doIt();
        if (st) setResult(MString(as<Node>(node_)->name.c_str()));
        return st;
    }

private:
    // Queues the edits that put the node into one shape's history at multi index i.
    MStatus insert(const MObject& node, int i, const Target& t) {
        Node& shape = *t.shape;
        const MObject shapeObj = shape.object();
        const PlugPath inMesh = pathOf(attr(BuiltinAttrs::inMesh));
        const MPlug inputGeom(node, PlugPath{{attr(MPxGeometryFilter::input), i},
                                             {attr(MPxGeometryFilter::inputGeom), PlugStep::kNoIndex}});
        const MPlug outputGeom(node, PlugPath{{attr(MPxGeometryFilter::outputGeom), i}});
        const auto history = shape.incoming.find(inMesh);
        MStatus st;
        if (history != shape.incoming.end()) {
            const MPlug upstream(history->second.node->object(), history->second.path);
            st = modifier_.disconnect(upstream, MPlug(shapeObj, inMesh));
            if (st) st = modifier_.connect(upstream, inputGeom);
        } else {
            if (shape.parents.empty()) return MStatus::kInvalidParameter;
            MObject current = MPlug(shapeObj, BuiltinAttrs::outMesh).asMObject();
            if (current.isNull()) return MStatus::kInvalidParameter;
            // Undo puts the shape's own mesh back (the deformed result is stored there meanwhile).
            st = modifier_.newPlugValue(MPlug(shapeObj, BuiltinAttrs::outMesh), current);
            const MObject orig = modifier_.createNode("mesh", shape.parents.front()->object(), &st);
            if (st) st = modifier_.renameNode(orig, MString((shape.name + "Orig").c_str()));
            if (st) st = modifier_.newPlugValue(MPlug(orig, BuiltinAttrs::outMesh), current);
            if (st) st = modifier_.newPlugValueBool(MPlug(orig, BuiltinAttrs::intermediateObject), true);
            if (st)
                st = modifier_.connect(MPlug(orig, PlugPath{{attr(BuiltinAttrs::worldMesh), 0}}), inputGeom);
        }
        if (st && !t.whole) {
            Host& host = Host::get();
            const int group = host.nextGroupId++;
            host.componentGroups[group] = std::vector<int>(t.members.begin(), t.members.end());
            st = modifier_.newPlugValueInt(
                MPlug(node, PlugPath{{attr(MPxGeometryFilter::input), i},
                                     {attr(MPxGeometryFilter::groupId), PlugStep::kNoIndex}}),
                group);
        }
        if (st) st = modifier_.connect(outputGeom, MPlug(shapeObj, inMesh));
        return st;
    }

    MStatus query(const ParsedArgs& a) {
        if (a.objects.size() != 1) return commandError("deformer", "-query needs one deformer node.");
        Node* n = resolveNode(a.objects[0]);
        MFnGeometryFilter fn;
        if (!n || !fn.setObject(n->object()))
            return commandError("deformer", "'" + a.objects[0] + "' is not a deformer.");
        MStringArray shapes;
        MIntArray indices;
        for (unsigned int k = 0; k < fn.numOutputConnections(); ++k) {
            const unsigned int index = fn.indexForOutputConnection(k);
            MDagPath path;
            if (!fn.getPathAtIndex(index, path)) continue;
            shapes.append(path.partialPathName());
            indices.append(static_cast<int>(index));
        }
        if (a.has("geometryIndices"))
            setResult(indices);
        else if (a.has("geometry"))
            setResult(shapes);
        else
            return commandError("deformer", "-query needs -geometry or -geometryIndices.");
        return MStatus::kSuccess;
    }

    MDagModifier modifier_;
    MObject node_;
    bool undoable_ = false;
};

}  // namespace

void registerDeformerCommand(Host& host) {
    host.commands["deformer"] = {"deformer", DeformerCmd::creator, nullptr, ""};
}

}  // namespace vorlanhost
