// polyReduce: in-place reduction of meshes to a vertex or percentage target (see MeshReduce.h
// for the method). Undoable: undo puts each mesh back as it was.
//
//   polyReduce -constructionHistory false -replaceOriginal true [-version 0|1]
//              -termination 1 -vertexCount N | -termination 0 -percentage P
//              [-keepQuadsWeight W] [-keepBorder b] [-keepMapBorder b] [-keepHardEdge b]
//              [-keepCreaseEdge b] [-keepFaceGroupBorder b] [-preserveTopology b]  [MESH ...]
//
// What the flags do here:
//   -constructionHistory   must be false: no polyReduce node is made, the mesh is edited in place
//                          (a mesh with history is refused).
//   -replaceOriginal       must be true (the reduced mesh replaces the original in its shape).
//   -version               0 or 1; both run the one method here.
//   -termination           1: stop at -vertexCount vertices; 0: remove -percentage percent of
//                          the vertices; 2 (triangle count) is not supported.
//   -keepQuadsWeight       in [0, 1]. Above 0, polygons no collapse touched keep their original
//                          form; at 0 every face of the result is a triangle.
//   -keepBorder            true (default): border vertices stay; false: they may slide along
//                          their border (never off it).
//   -keepMapBorder         UV seam vertices always stay, so face-vertex UVs are kept exactly;
//                          false is accepted and behaves as true.
//   -keepHardEdge, -keepCreaseEdge, -keepFaceGroupBorder
//                          accepted: this host's meshes have no hard edges, creases or per-face
//                          groups, so there is nothing to keep.
//   -preserveTopology      collapses always keep the topology (no folds, pinches or joined
//                          pieces); false is accepted and behaves as true.
// Separate connected pieces are never joined and never removed (each keeps 4 vertices or more).
// A test can spoil the result as other hosts' reductions may (vorlanhost::setReduceFault).
#include <maya/MDGModifier.h>
#include <maya/MSelectionList.h>

#include <cmath>

#include "commands/BuiltinCommand.h"
#include "mesh/MeshReduce.h"
#include "scene/BuiltinNodes.h"
#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/Graph.h"
#include "session/Host.h"

namespace vorlanhost {
namespace {

bool readNumber(const std::string& text, double& out) {
    const MString s(text.c_str());
    if (!s.isDouble()) return false;
    out = s.asDouble();
    return std::isfinite(out);
}

// --- the test's spoiling (setReduceFault) -------------------------------------------------------------

int root(std::vector<int>& parent, int v) {
    while (parent[static_cast<size_t>(v)] != v)
        v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
    return v;
}

// The connected piece of every vertex, as a representative vertex.
std::vector<int> pieces(const MeshGeometry& g) {
    std::vector<int> parent(g.points.size());
    for (size_t v = 0; v < parent.size(); ++v) parent[v] = static_cast<int>(v);
    for (int p = 0; p < g.numPolygons(); ++p)
        for (int f = g.offsets[static_cast<size_t>(p)] + 1; f < g.offsets[static_cast<size_t>(p) + 1]; ++f)
            parent[static_cast<size_t>(root(parent, g.connects[static_cast<size_t>(f)]))] =
                root(parent, g.connects[static_cast<size_t>(g.offsets[static_cast<size_t>(p)])]);
    for (size_t v = 0; v < parent.size(); ++v) parent[v] = root(parent, static_cast<int>(v));
    return parent;
}

// The mesh with only the polygons marked in `keep`, each vertex id first replaced by rename[id];
// vertices no kept polygon uses are dropped (the rest keep their order), and every face-vertex
// keeps its UV in every set.
void rebuild(MeshGeometry& g, const std::vector<char>& keep, const std::vector<int>& rename) {
    std::vector<int> counts, connects;
    std::vector<UVSet> sets = g.uvSets;
    for (UVSet& s : sets) s.uvCounts.clear(), s.uvIds.clear();
    std::vector<size_t> uvCursor(g.uvSets.size(), 0);
    for (int p = 0; p < g.numPolygons(); ++p) {
        const size_t pp = static_cast<size_t>(p);
        const bool kept = keep[pp] != 0;
        if (kept) {
            counts.push_back(g.counts[pp]);
            for (int f = g.offsets[pp]; f < g.offsets[pp + 1]; ++f)
                connects.push_back(rename[static_cast<size_t>(g.connects[static_cast<size_t>(f)])]);
        }
        for (size_t k = 0; k < g.uvSets.size(); ++k) {
            const UVSet& from = g.uvSets[k];
            if (from.uvCounts.size() != g.counts.size()) continue;
            const size_t n = static_cast<size_t>(from.uvCounts[pp]);
            if (kept) {
                sets[k].uvCounts.push_back(from.uvCounts[pp]);
                sets[k].uvIds.insert(sets[k].uvIds.end(), from.uvIds.begin() + static_cast<long>(uvCursor[k]),
                                     from.uvIds.begin() + static_cast<long>(uvCursor[k] + n));
            }
            uvCursor[k] += n;
        }
    }
    std::vector<int> newIndex(g.points.size(), -1);
    for (int v : connects) newIndex[static_cast<size_t>(v)] = 0;
    std::vector<MPoint> points;
    for (size_t v = 0; v < newIndex.size(); ++v)
        if (newIndex[v] == 0) {
            newIndex[v] = static_cast<int>(points.size());
            points.push_back(g.points[v]);
        }
    for (int& v : connects) v = newIndex[static_cast<size_t>(v)];
    g.setTopology(points, counts, connects, nullptr);
    for (size_t k = 0; k < sets.size(); ++k) {
        g.uvSets[k].uvCounts = sets[k].uvCounts;
        g.uvSets[k].uvIds = sets[k].uvIds;
    }
}

void spoil(MeshGeometry& g, ReduceFault fault) {
    if (fault == ReduceFault::None || g.numPolygons() == 0) return;
    if (fault == ReduceFault::NudgeUV) {
        UVSet& set = g.uvSets[static_cast<size_t>(g.currentUVSet)];
        if (!set.u.empty()) set.u.back() += 2e-4f;
        return;
    }
    const std::vector<int> piece = pieces(g);
    const int first = g.connects[0];
    const int last = g.connects[static_cast<size_t>(g.offsets[static_cast<size_t>(g.numPolygons() - 1)])];
    std::vector<char> keep(g.counts.size(), 1);
    std::vector<int> rename(g.points.size());
    for (size_t v = 0; v < rename.size(); ++v) rename[v] = static_cast<int>(v);
    if (fault == ReduceFault::MergePieces) {
        if (piece[static_cast<size_t>(first)] == piece[static_cast<size_t>(last)]) return;
        rename[static_cast<size_t>(last)] = first;
    } else {
        for (int p = 0; p < g.numPolygons(); ++p)
            if (piece[static_cast<size_t>(
                    g.connects[static_cast<size_t>(g.offsets[static_cast<size_t>(p)])])] ==
                piece[static_cast<size_t>(last)])
                keep[static_cast<size_t>(p)] = 0;
    }
    rebuild(g, keep, rename);
}

Node* meshShapeOf(Node* n) {
    if (!n) return nullptr;
    if (n->type->isA("mesh")) return n;
    for (Node* child : n->children)
        if (child->type->isA("mesh") && !MPlug(child->object(), BuiltinAttrs::intermediateObject).asBool())
            return child;
    return nullptr;
}

class PolyReduceCmd : public MPxCommand {
public:
    static void* creator() { return new PolyReduceCmd; }
    bool isUndoable() const override { return true; }

    MStatus doIt(const MArgList& args) override {
        ParsedArgs a;
        if (!parseArgs("polyReduce", args,
                       {{"ch", "constructionHistory", -1},
                        {"rpo", "replaceOriginal", -1},
                        {"ver", "version", 1},
                        {"trm", "termination", 1},
                        {"vct", "vertexCount", 1},
                        {"p", "percentage", 1},
                        {"kqw", "keepQuadsWeight", 1},
                        {"kb", "keepBorder", -1},
                        {"kmb", "keepMapBorder", -1},
                        {"khe", "keepHardEdge", -1},
                        {"kce", "keepCreaseEdge", -1},
                        {"kfb", "keepFaceGroupBorder", -1},
                        {"pt", "preserveTopology", -1}},
                       a))
            return MStatus::kInvalidParameter;
        if (a.flag("constructionHistory", true))
            return commandError("polyReduce",
                                "this host reduces in place only: pass -constructionHistory false.",
                                MStatus::kNotImplemented);
        if (!a.flag("replaceOriginal", true))
            return commandError("polyReduce", "-replaceOriginal false is not supported by this host.",
                                MStatus::kNotImplemented);
        double version = 1, termination = 0, count = 0, percentage = 0, quads = 1;
        if (a.has("version") && (!readNumber(a.value("version"), version) || (version != 0 && version != 1)))
            return commandError("polyReduce", "-version must be 0 or 1.", MStatus::kInvalidParameter);
        if (a.has("termination") && !readNumber(a.value("termination"), termination))
            return commandError("polyReduce", "-termination must be a number.", MStatus::kInvalidParameter);
        if (termination != 0 && termination != 1)
            return commandError("polyReduce", "-termination must be 0 (percentage) or 1 (vertex count) here.",
                                MStatus::kNotImplemented);
        if (termination == 1 && (!a.has("vertexCount") || !readNumber(a.value("vertexCount"), count) ||
                                 count < 0 || count != std::floor(count)))
            return commandError("polyReduce", "-vertexCount must be a non-negative integer.",
                                MStatus::kInvalidParameter);
        if (termination == 0 && (!readNumber(a.has("percentage") ? a.value("percentage") : "0", percentage) ||
                                 percentage < 0 || percentage > 100))
            return commandError("polyReduce", "-percentage must be between 0 and 100.",
                                MStatus::kInvalidParameter);
        if (a.has("keepQuadsWeight") &&
            (!readNumber(a.value("keepQuadsWeight"), quads) || quads < 0 || quads > 1))
            return commandError("polyReduce", "-keepQuadsWeight must be between 0 and 1.",
                                MStatus::kInvalidParameter);

        std::vector<Node*> shapes;
        std::vector<std::string> names = a.objects;
        if (names.empty()) {
            MSelectionList sel;
            MGlobal::getActiveSelectionList(sel);
            MStringArray strings;
            sel.getSelectionStrings(strings);
            for (const MString& s : strings) names.push_back(s.str());
        }
        if (names.empty()) return commandError("polyReduce", "No mesh given or selected.");
        for (const std::string& name : names) {
            Node* shape = meshShapeOf(resolveNode(name));
            if (!shape) return commandError("polyReduce", "'" + name + "' is not a mesh.");
            if (shape->incoming.count(pathOf(as<AttrDef>(BuiltinAttrs::inMesh))))
                return commandError("polyReduce", "'" + name +
                                                      "' has construction history; this host reduces "
                                                      "meshes without history only.");
            shapes.push_back(shape);
        }

        ReduceOptions options;
        options.keepBorder = a.flag("keepBorder", true);
        options.keepQuads = quads > 0;
        for (Node* shape : shapes) {
            const MPlug outMesh(shape->object(), BuiltinAttrs::outMesh);
            const MObject current = outMesh.asMObject();
            const auto* data = as<MeshData>(current);
            if (!data) return commandError("polyReduce", "'" + shape->name + "' has no mesh data.");
            const int before = data->geometry().numVertices();
            options.targetVertices = termination == 1
                                         ? static_cast<int>(count)
                                         : static_cast<int>(std::lround(before * (1.0 - percentage / 100.0)));
            if (options.targetVertices >= before) continue;
            auto reduced = std::make_shared<MeshData>();
            reduced->geometry() = reduceMesh(data->geometry(), options).mesh;
            spoil(reduced->geometry(), Host::get().reduceFault);
            MObject value(reduced);
            modifier_.newPlugValue(outMesh, value);
        }
        return modifier_.doIt();
    }
    MStatus undoIt() override { return modifier_.undoIt(); }
    MStatus redoIt() override { return modifier_.doIt(); }

private:
    MDGModifier modifier_;
};

}  // namespace

void registerPolyReduceCommand(Host& host) {
    host.commands["polyReduce"] = {"polyReduce", PolyReduceCmd::creator, nullptr, ""};
}

}  // namespace vorlanhost
