// MSelectionList.
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <algorithm>

#include <fnmatch.h>

#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/Graph.h"
#include "scene/PlugText.h"
#include "session/Host.h"

using vorlanhost::Node;

namespace {
std::vector<MObject> pathObjects(const std::vector<Node*>& nodes) {
    std::vector<MObject> out;
    // The order of the nodes is kept, since it defines the path that MDagPath receives.
    for (Node* n : nodes) out.push_back(n->object());
    return out;
}
// The exact path a name spells ("|a|b", "a|b"), or the node's first path.
MDagPath pathFor(Node* n, const std::string& name) {
    const auto paths = vorlanhost::dagPaths(*n);
    if (name.find('|') != std::string::npos) {
        for (const auto& p : paths) {
            std::string full;
            for (Node* x : p) full += "|" + x->name;
            // The added leading bar makes the suffix match stop at a name boundary: "b|c" becomes
            // "|b|c", which matches the end of "|a|b|c" but not of "|a|xb|c".
            const std::string tail = name[0] == '|' ? name : "|" + name;
            if (full.size() >= tail.size() && full.compare(full.size() - tail.size(), tail.size(), tail) == 0)
                return MDagPath(pathObjects(p));
        }
    }
    // Reached for a plain name, or when no path ends in the given text. It relies on dagPaths
    // giving at least one path for the node.
    return MDagPath(pathObjects(paths.front()));
}
}  // namespace

bool MSelectionList::sameItem(const Item& a, const Item& b) const {
    if (a.isPlug != b.isPlug) return false;
    // Two plugs are compared by plug alone. Other items must agree in node, path and component, so
    // a mesh and some of its vertices are separate items, as are two instances of one shape.
    if (a.isPlug) return a.plug == b.plug;
    return a.node == b.node && a.path == b.path && a.component == b.component;
}

namespace {

// "name.vtx[3]", "name.vtx[2:5]" or "name.vtx[*]" on a mesh (or a transform above one): the
// shape's path and a vertex component. False when the text is not a vertex component.
bool parseVertexComponent(const std::string& s, MDagPath& path, MObject& component, MStatus& st) {
    const size_t dot = s.rfind(".vtx[");
    if (dot == std::string::npos || s.back() != ']') return false;
    // From here on the text is claimed as a vertex component and the result is true even on
    // failure; st carries the outcome. It starts as an error, so each early return below reports
    // kInvalidParameter and the caller does not go on to try the text as a plug.
    st = MStatus::kInvalidParameter;
    Node* n = vorlanhost::resolveNode(s.substr(0, dot));
    if (!n || !n->type->dag) return true;
    path = pathFor(n, s.substr(0, dot));
    // A transform is accepted by extending the path to its shape, so the stored path ends at the
    // mesh that the vertex numbers refer to.
    if (!path.hasFn(MFn::kMesh) && !path.extendToShape()) return true;
    const int count = MFnMesh(path).numVertices();
    // Skips the five characters of ".vtx[" and drops the closing bracket. For "cube.vtx[2:5]", dot
    // is 4 and the size 13, so three characters are taken from position 9: "2:5".
    const std::string range = s.substr(dot + 5, s.size() - dot - 6);
    MFnSingleIndexedComponent fn;
    component = fn.create(MFn::kMeshVertComponent);
    if (range == "*") {
        // The component is marked complete with the vertex count instead of listing each index;
        // componentStrings later prints it as "[*]" again.
        fn.setCompleteData(count);
        st = MStatus::kSuccess;
        return true;
    }
    // Without a colon both bounds are the whole text, so "5" becomes the range 5 to 5. A missing
    // bound, as in "2:", or a second colon, as in "2:5:7", fails the isInt test below.
    const size_t colon = range.find(':');
    const MString first(range.substr(0, colon).c_str());
    const MString last(colon == std::string::npos ? range.c_str() : range.substr(colon + 1).c_str());
    if (!first.isInt() || !last.isInt()) return true;
    const int a = first.asInt(), b = last.asInt();
    // Ranges are rejected, not clamped. With 8 vertices "2:7" is accepted, while "5:8" fails
    // because 8 is past the last index, and "5:2" fails because it runs backwards.
    if (a < 0 || b < a || b >= count) return true;
    for (int v = a; v <= b; ++v) fn.addElement(v);
    st = MStatus::kSuccess;
    return true;
}

// "shape.vtx[0:2]", "shape.vtx[5]" ...: one text per run of consecutive vertices.
void componentStrings(const MDagPath& path, const MObject& component, MStringArray& out) {
    const auto* c = vorlanhost::as<vorlanhost::ComponentObject>(component);
    const std::string base = path.partialPathName().str() + ".vtx[";
    if (!c) return;
    if (c->complete) {
        out.append(MString((base + "*]").c_str()));
        return;
    }
    // Works on a copy, so the component keeps its own element order. Sorting and removing
    // duplicates is what lets the loop below recognise runs.
    std::vector<int> v = c->elements;
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    // From i, j advances while the next index is one higher. Elements 5, 0, 2, 1, 1 become 0, 1,
    // 2, 5: the first pass ends with i = 0 and j = 2 and gives "0:2", the second has i = j = 3 and
    // gives "5".
    for (size_t i = 0; i < v.size();) {
        size_t j = i;
        while (j + 1 < v.size() && v[j + 1] == v[j] + 1) ++j;
        const std::string range =
            i == j ? std::to_string(v[i]) : std::to_string(v[i]) + ":" + std::to_string(v[j]);
        out.append(MString((base + range + "]").c_str()));
        i = j + 1;
    }
}

}  // namespace

MStatus MSelectionList::add(const MString& matchString, const bool) {
    const std::string s = matchString.str();
    MDagPath componentPath;
    MObject component;
    MStatus componentStatus;
    // The order of these tests matters: a vertex component also contains a dot, so it must be
    // recognised before the plug branch, which takes any other text with a dot.
    if (parseVertexComponent(s, componentPath, component, componentStatus))
        return componentStatus ? add(componentPath, component) : componentStatus;
    if (s.find('.') != std::string::npos) {
        vorlanhost::PlugRef ref;
        if (!vorlanhost::parsePlug(s, ref, nullptr)) return MStatus::kInvalidParameter;
        return add(MPlug(ref.node->object(), ref.path));
    }
    if (s.find_first_of("*?") != std::string::npos) {
        bool any = false;
        // The pattern is matched against bare node names, not paths, and a DAG node found this way
        // is added with its first path. A pattern that matches nothing is an error.
        for (const auto& n : vorlanhost::Host::get().nodes)
            if (fnmatch(s.c_str(), n->name.c_str(), 0) == 0) {
                add(n->object());
                any = true;
            }
        return any ? MStatus::kSuccess : MStatus::kInvalidParameter;
    }
    Node* n = vorlanhost::resolveNode(s);
    if (!n) return MStatus::kInvalidParameter;
    // DAG nodes go in by path so that the instance spelled in the text is the one selected; adding
    // by object would take the first path.
    if (n->type->dag) return add(pathFor(n, s));
    return add(n->object());
}
MStatus MSelectionList::add(const MObject& object, const bool merge) {
    Node* n = vorlanhost::as<Node>(object);
    if (!n) return MStatus::kInvalidParameter;
    Item item;
    item.node = object;
    if (n->type->dag) item.path = MDagPath(pathObjects(vorlanhost::dagPaths(*n).front()));
    // With merge set, an item that is already listed is skipped and the call still succeeds. The
    // other overloads treat duplicates the same way.
    if (merge)
        for (const Item& i : items_)
            if (sameItem(i, item)) return MStatus::kSuccess;
    items_.push_back(item);
    return MStatus::kSuccess;
}
MStatus MSelectionList::add(const MDagPath& path, const MObject& component, const bool merge) {
    // An empty path is refused because the item's node is taken from it. A null component stands
    // for the whole object.
    if (path.nodes().empty()) return MStatus::kInvalidParameter;
    Item item;
    item.node = path.node();
    item.path = path;
    item.component = component;
    if (merge)
        for (const Item& i : items_)
            if (sameItem(i, item)) return MStatus::kSuccess;
    items_.push_back(item);
    return MStatus::kSuccess;
}
MStatus MSelectionList::add(const MPlug& plug, const bool merge) {
    if (plug.isNull()) return MStatus::kInvalidParameter;
    Item item;
    // The owning node is stored beside the plug so that getDependNode, hasItem and pruneDeleted
    // handle plug items too. No path is set, which is why getDagPath refuses them.
    item.node = plug.node();
    item.plug = plug;
    item.isPlug = true;
    if (merge)
        for (const Item& i : items_)
            if (sameItem(i, item)) return MStatus::kSuccess;
    items_.push_back(item);
    return MStatus::kSuccess;
}
MStatus MSelectionList::merge(const MSelectionList& other, MergeStrategy strategy) {
    // Each item of other is looked up in the list as it stands at that moment. With A, B here and
    // B, C in other, kMergeNormal gives A, B, C; kXORWithList gives A, C; the remaining strategy
    // removes matches and gives A.
    for (const Item& o : other.items_) {
        auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return sameItem(i, o); });
        if (strategy == kMergeNormal) {
            if (it == items_.end()) items_.push_back(o);
        } else if (strategy == kXORWithList) {
            if (it == items_.end())
                items_.push_back(o);
            else
                items_.erase(it);
        } else if (it != items_.end()) {
            items_.erase(it);
        }
    }
    return MStatus::kSuccess;
}

MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& path, MObject& component) const {
    // Fails for plugs and for nodes outside the DAG as well as for a bad index; the outputs are
    // then left untouched.
    if (index >= items_.size() || items_[index].path.nodes().empty()) return MStatus::kInvalidParameter;
    path = items_[index].path;
    // The default argument is the shared null object: never write to it.
    if (&component != &MObject::kNullObj) component = items_[index].component;
    return MStatus::kSuccess;
}
MStatus MSelectionList::getDependNode(unsigned int index, MObject& node) const {
    if (index >= items_.size()) return MStatus::kInvalidParameter;
    node = items_[index].node;
    return MStatus::kSuccess;
}
MStatus MSelectionList::getPlug(unsigned int index, MPlug& plug) const {
    if (index >= items_.size() || !items_[index].isPlug) return MStatus::kInvalidParameter;
    plug = items_[index].plug;
    return MStatus::kSuccess;
}
unsigned int MSelectionList::length(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return static_cast<unsigned int>(items_.size());
}
MStatus MSelectionList::clear() {
    items_.clear();
    return MStatus::kSuccess;
}
MStatus MSelectionList::remove(unsigned int index) {
    if (index >= items_.size()) return MStatus::kInvalidParameter;
    // Later items move down by one, so a caller removing several indices should go from the
    // highest to the lowest.
    items_.erase(items_.begin() + index);
    return MStatus::kSuccess;
}
MStatus MSelectionList::getSelectionStrings(MStringArray& out) const {
    out.clear();
    // One component item may add several strings, one per run of vertices, so positions in out
    // need not match item indices.
    for (const Item& i : items_) {
        if (i.isPlug)
            out.append(i.plug.name());
        else if (!i.path.nodes().empty() && !i.component.isNull())
            componentStrings(i.path, i.component, out);
        else if (!i.path.nodes().empty())
            out.append(i.path.partialPathName());
        else
            out.append(MString(vorlanhost::as<Node>(i.node)->name.c_str()));
    }
    return MStatus::kSuccess;
}
bool MSelectionList::hasItem(const MObject& node) const {
    // Compares the node alone, so a plug or a vertex component of the node also counts as a hit.
    for (const Item& i : items_)
        if (i.node == node) return true;
    return false;
}
void MSelectionList::pruneDeleted() {
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [](const Item& i) {
                                    // An item goes when its node is gone or out of the scene, or
                                    // when it has a path that is no longer valid, even if the node
                                    // itself remains. The surviving items keep their order.
                                    const Node* n = vorlanhost::as<Node>(i.node);
                                    return !n || !n->inScene ||
                                           (!i.path.nodes().empty() && !i.path.isValid());
                                }),
                 items_.end());
}
