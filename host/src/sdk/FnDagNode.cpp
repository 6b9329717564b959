// MFnDagNode and MDagPath.
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDagNode.h>

#include <algorithm>

#include "scene/BuiltinNodes.h"
#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/Graph.h"
#include "session/Host.h"

using vorlanhost::Node;

namespace {
// Resolves each handle to its node pointer, one entry per path level in the same root-to-leaf
// order. An object that is not a Node gives a null entry instead of being dropped, so positions
// still match the path and isValid can test for it. Node lists in this form compare directly with
// what dagPaths returns.
std::vector<Node*> rawPath(const MDagPath& p) {
    std::vector<Node*> out;
    for (const MObject& o : p.nodes()) out.push_back(vorlanhost::as<Node>(o));
    return out;
}
MDagPath toPath(const std::vector<Node*>& nodes) {
    std::vector<MObject> objs;
    for (Node* n : nodes) objs.push_back(n->object());
    return MDagPath(objs);
}
// A node on which the plug comes back null counts as not intermediate, so callers need not check
// the node's type first.
bool isIntermediate(Node& n) {
    const MPlug p(n.object(), vorlanhost::BuiltinAttrs::intermediateObject);
    return !p.isNull() && p.asBool();
}
// Keeps the order of the children list, so an index into this result is what
// extendToShapeDirectlyBelow takes. Only direct children are looked at; grandchildren are not
// searched.
std::vector<Node*> shapesBelow(Node& n) {
    std::vector<Node*> out;
    for (Node* c : n.children)
        if (c->type->shape) out.push_back(c);
    return out;
}
}  // namespace

// --- MDagPath ------------------------------------------------------------------------------------

MObject MDagPath::node(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, nodes_.empty() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return nodes_.empty() ? MObject() : nodes_.back();
}
// Searches from the leaf towards the root and returns the nearest transform. A path ending in a
// transform gives that node itself, and one ending in a shape gives the closest transform above
// it.
MObject MDagPath::transform(MStatus* rs) const {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
        if (it->hasFn(MFn::kTransform)) {
            VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
            return *it;
        }
    VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
    return MObject();
}
// Extends the path only along links the graph already has; nothing is reparented here. A rejected
// child leaves the path unchanged.
MStatus MDagPath::push(const MObject& child) {
    Node* c = vorlanhost::as<Node>(child);
    if (!c || !c->type->dag) return MStatus::kInvalidParameter;
    if (nodes_.empty()) {
        // The first entry has to be a root, because instance lookup and validity compare the whole
        // node list with paths from dagPaths. A node that has parents can't start a path.
        if (!c->parents.empty()) return MStatus::kInvalidParameter;
    } else {
        Node* last = vorlanhost::as<Node>(nodes_.back());
        if (std::find(last->children.begin(), last->children.end(), c) == last->children.end())
            return MStatus::kInvalidParameter;
    }
    nodes_.push_back(child);
    return MStatus::kSuccess;
}
MStatus MDagPath::pop(unsigned int num) {
    // Popping exactly the current number of nodes is allowed and leaves an empty path. Asking for
    // more, such as 3 from a path of 2, fails without removing anything; the test also keeps the
    // unsigned subtraction below from wrapping.
    if (num > nodes_.size()) return MStatus::kInvalidParameter;
    nodes_.resize(nodes_.size() - num);
    return MStatus::kSuccess;
}
// Appends the one shape below the last node, and does nothing, successfully, if the path already
// ends in a shape. The path changes only when the choice is unambiguous.
MStatus MDagPath::extendToShape() {
    Node* last = nodes_.empty() ? nullptr : vorlanhost::as<Node>(nodes_.back());
    if (!last) return MStatus::kInvalidParameter;
    if (last->type->shape) return MStatus::kSuccess;
    const std::vector<Node*> shapes = shapesBelow(*last);
    std::vector<Node*> visible;
    for (Node* s : shapes)
        if (!isIntermediate(*s)) visible.push_back(s);
    // A single non-intermediate shape wins over its intermediate siblings: one visible plus two
    // intermediate shapes picks the visible one. Otherwise the full list decides, so a lone
    // intermediate shape is still accepted, while two visible shapes leave two candidates and
    // return kFailure.
    const std::vector<Node*>& pick = visible.size() == 1 ? visible : shapes;
    if (pick.size() != 1) return MStatus::kFailure;
    nodes_.push_back(pick[0]->object());
    return MStatus::kSuccess;
}
MStatus MDagPath::extendToShapeDirectlyBelow(unsigned int index) {
    Node* last = nodes_.empty() ? nullptr : vorlanhost::as<Node>(nodes_.back());
    if (!last) return MStatus::kInvalidParameter;
    // Intermediate shapes are counted here, unlike the preference in extendToShape, so valid
    // indexes run from 0 to numberOfShapesDirectlyBelow minus 1.
    const std::vector<Node*> shapes = shapesBelow(*last);
    if (index >= shapes.size()) return MStatus::kInvalidParameter;
    nodes_.push_back(shapes[index]->object());
    return MStatus::kSuccess;
}
MStatus MDagPath::numberOfShapesDirectlyBelow(unsigned int& count) const {
    Node* last = nodes_.empty() ? nullptr : vorlanhost::as<Node>(nodes_.back());
    if (!last) return MStatus::kInvalidParameter;
    count = static_cast<unsigned int>(shapesBelow(*last).size());
    return MStatus::kSuccess;
}
MString MDagPath::fullPathName(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, nodes_.empty() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    std::string s;
    // Every name gets a leading bar, so nodes a, b and c give "|a|b|c". An empty path gives an
    // empty string along with kInvalidParameter.
    for (const MObject& o : nodes_) s += "|" + vorlanhost::as<Node>(o)->name;
    return MString(s.c_str());
}
MString MDagPath::partialPathName(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, nodes_.empty() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return nodes_.empty() ? MString() : MString(vorlanhost::as<Node>(nodes_.back())->name.c_str());
}
MMatrix MDagPath::inclusiveMatrix(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    // The flag is the only difference from exclusiveMatrix: true takes in the last node's own
    // matrix, false stops at its parent.
    return vorlanhost::pathMatrix(rawPath(*this), true);
}
MMatrix MDagPath::inclusiveMatrixInverse(MStatus* rs) const {
    return inclusiveMatrix(rs).inverse();
}
MMatrix MDagPath::exclusiveMatrix(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return vorlanhost::pathMatrix(rawPath(*this), false);
}
MMatrix MDagPath::exclusiveMatrixInverse(MStatus* rs) const {
    return exclusiveMatrix(rs).inverse();
}
bool MDagPath::isInstanced(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, nodes_.empty() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    // Counts whole paths to the last node, so a node with a single parent is still instanced when
    // something above it has several parents.
    return !nodes_.empty() && vorlanhost::dagPaths(*vorlanhost::as<Node>(nodes_.back())).size() > 1;
}
// The instance number is the position of this exact node list among the paths dagPaths gives for
// the last node. With paths |a|s and |b|s listed in that order, |b|s yields 1. A path that no
// longer matches any of them returns 0 with kInvalidParameter, so the status is needed to tell it
// from the first instance.
unsigned int MDagPath::instanceNumber(MStatus* rs) const {
    if (nodes_.empty()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return 0;
    }
    const auto paths = vorlanhost::dagPaths(*vorlanhost::as<Node>(nodes_.back()));
    const auto mine = rawPath(*this);
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == mine) {
            VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
            return static_cast<unsigned int>(i);
        }
    VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
    return 0;
}
bool MDagPath::hasFn(MFn::Type type, MStatus* rs) const {
    // The status comes from node(), so an empty path reports kInvalidParameter while the query
    // runs on a null object.
    return node(rs).hasFn(type);
}
MFn::Type MDagPath::apiType(MStatus* rs) const {
    return node(rs).apiType();
}
unsigned int MDagPath::length(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    // Counts the steps below the root rather than the nodes: three nodes give 2, and a root alone
    // gives 0. Empty also gives 0, with success, so length can't tell an empty path from a root.
    return nodes_.empty() ? 0 : static_cast<unsigned int>(nodes_.size() - 1);
}
bool MDagPath::isValid(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    if (nodes_.empty()) return false;
    const auto mine = rawPath(*this);
    // This loop must come before the dagPaths call, which dereferences the last entry.
    for (Node* n : mine)
        if (!n || !n->inScene) return false;
    // Live nodes are not enough: reparenting can leave every node in the scene but the route
    // between them gone, so the full list must still be among the current paths.
    const auto paths = vorlanhost::dagPaths(*mine.back());
    return std::find(paths.begin(), paths.end(), mine) != paths.end();
}
unsigned int MDagPath::childCount(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, nodes_.empty() ? MStatus::kInvalidParameter : MStatus::kSuccess);
    return nodes_.empty() ? 0
                          : static_cast<unsigned int>(vorlanhost::as<Node>(nodes_.back())->children.size());
}
MObject MDagPath::child(unsigned int i, MStatus* rs) const {
    Node* last = nodes_.empty() ? nullptr : vorlanhost::as<Node>(nodes_.back());
    if (!last || i >= last->children.size()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return last->children[i]->object();
}
MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path) {
    Node* n = vorlanhost::as<Node>(node);
    if (!n || !n->type->dag) return MStatus::kInvalidParameter;
    // An instanced node has several paths; this takes the first one listed, which is the one
    // instanceNumber reports as 0. The output path is written only on success.
    path = toPath(vorlanhost::dagPaths(*n).front());
    return MStatus::kSuccess;
}
MDagPath MDagPath::getAPathTo(const MObject& node, MStatus* rs) {
    MDagPath p;
    VORLANHOST_SET_STATUS(rs, getAPathTo(node, p));
    return p;
}
MStatus MDagPath::getAllPathsTo(const MObject& node, MDagPathArray& paths) {
    // Cleared before the node is checked, so a failed call leaves the caller with an empty array
    // and not with earlier results.
    paths.clear();
    Node* n = vorlanhost::as<Node>(node);
    if (!n || !n->type->dag) return MStatus::kInvalidParameter;
    for (const auto& p : vorlanhost::dagPaths(*n)) paths.append(toPath(p));
    return MStatus::kSuccess;
}

// --- MFnDagNode -----------------------------------------------------------------------------------

MFnDagNode::MFnDagNode(MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnDagNode::MFnDagNode(const MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnDagNode::MFnDagNode(const MDagPath& path, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, setObject(path));
}
// Attaches to the path's last node and remembers the route to it, which lets dagPath return this
// particular instance. A failed attach clears the stored path so that an earlier one is not
// returned by mistake.
MStatus MFnDagNode::setObject(const MDagPath& path) {
    const MStatus st = attach(path.node());
    path_ = st ? path : MDagPath();
    return st;
}
bool MFnDagNode::compatible(const MObject& o) const {
    const Node* n = vorlanhost::as<Node>(o);
    return n && n->type->dag;
}

MObject MFnDagNode::create(const MString& type, MObject& parent, MStatus* rs) {
    return create(type, MString(), parent, rs);
}
// Attaches the function set to the requested node, but returns the first node in the created list.
// The two can differ when creation makes more than one node, so callers should not assume the
// return value is what later calls on this function set act on.
MObject MFnDagNode::create(const MString& type, const MString& name, MObject& parent, MStatus* rs) {
    Node* p = vorlanhost::as<Node>(parent);
    // A null parent is accepted and passed on as a null pointer; a non-null object that isn't a
    // DAG node is refused before anything is created.
    if (!parent.isNull() && (!p || !p->type->dag)) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    auto t = vorlanhost::Host::get().findType(type.str());
    if (!t || !t->dag) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    MStatus st;
    std::vector<std::shared_ptr<Node>> created;
    auto node = vorlanhost::createInScene(type.str(), name.str(), p, &st, &created);
    VORLANHOST_SET_STATUS(rs, st);
    if (!node) return MObject();
    object_ = node->object();
    // Drops any path kept from an earlier setObject, which would otherwise make dagPath answer for
    // the previous node.
    path_ = MDagPath();
    return created.front()->object();
}
MObject MFnDagNode::create(const MTypeId& id, MObject& parent, MStatus* rs) {
    return create(id, MString(), parent, rs);
}
MObject MFnDagNode::create(const MTypeId& id, const MString& name, MObject& parent, MStatus* rs) {
    auto t = vorlanhost::Host::get().findType(id.id());
    if (!t) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    // Goes on by type name so that the parent and DAG type checks live in one place; a registered
    // type that is not a DAG type is rejected there.
    return create(MString(t->name.c_str()), name, parent, rs);
}

unsigned int MFnDagNode::childCount(MStatus* rs) const {
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(rs, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return n ? static_cast<unsigned int>(n->children.size()) : 0;
}
MObject MFnDagNode::child(unsigned int i, MStatus* rs) const {
    Node* n = nodePtr();
    if (!n || i >= n->children.size()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return n->children[i]->object();
}
unsigned int MFnDagNode::parentCount(MStatus* rs) const {
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(rs, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return n ? static_cast<unsigned int>(n->parents.size()) : 0;
}
MObject MFnDagNode::parent(unsigned int i, MStatus* rs) const {
    Node* n = nodePtr();
    if (!n || i >= n->parents.size()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return n->parents[i]->object();
}
// Moves the child under this node or, with keepExistingParents, adds this node as a further parent
// and so makes an instance.
MStatus MFnDagNode::addChild(MObject& child, unsigned int index, bool keepExistingParents) {
    Node* n = nodePtr();
    Node* c = vorlanhost::as<Node>(child);
    if (!n || !c) return MStatus::kInvalidParameter;
    // Taken as a copy before any detaching, since the same list is needed again to put the child
    // back if the add fails.
    std::vector<Node*> old = c->parents;
    if (!keepExistingParents)
        for (Node* p : old) vorlanhost::dagRemoveChild(*p, *c);
    // kNextPos is translated to -1, the append position for dagAddChild.
    const MStatus st = vorlanhost::dagAddChild(*n, *c, index == kNextPos ? -1 : static_cast<int>(index));
    // If the new parent refuses the child, it is linked to its former parents again, and the
    // caller gets the status of the refused add.
    if (!st && !keepExistingParents)
        for (Node* p : old) vorlanhost::dagAddChild(*p, *c);
    return st;
}
MStatus MFnDagNode::removeChild(MObject& child) {
    Node* n = nodePtr();
    Node* c = vorlanhost::as<Node>(child);
    // The child must be directly under this node; a deeper descendant is refused.
    if (!n || !c || std::find(n->children.begin(), n->children.end(), c) == n->children.end())
        return MStatus::kInvalidParameter;
    vorlanhost::dagRemoveChild(*n, *c);
    return MStatus::kSuccess;
}

bool MFnDagNode::isIntermediateObject(MStatus* rs) const {
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(rs, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return n && isIntermediate(*n);
}
MStatus MFnDagNode::setIntermediateObject(bool on) {
    Node* n = nodePtr();
    if (!n) return MStatus::kInvalidParameter;
    return MPlug(object_, vorlanhost::BuiltinAttrs::intermediateObject).setBool(on);
}
MString MFnDagNode::fullPathName(MStatus* rs) const {
    return dagPath(rs).fullPathName();
}
MString MFnDagNode::partialPathName(MStatus* rs) const {
    return dagPath(rs).partialPathName();
}
MStatus MFnDagNode::getPath(MDagPath& path) const {
    MStatus st;
    // Assigned whatever the outcome: on failure the caller's path is replaced by an empty one.
    path = dagPath(&st);
    return st;
}
// Prefers the path given through setObject, which names one instance. Without it, the first path
// to the object is used, so for an instanced node the names and path returned depend on how the
// function set was attached.
MDagPath MFnDagNode::dagPath(MStatus* rs) const {
    if (!path_.nodes().empty()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
        return path_;
    }
    return MDagPath::getAPathTo(object_, rs);
}
MStatus MFnDagNode::getAllPaths(MDagPathArray& paths) const {
    return MDagPath::getAllPathsTo(object_, paths);
}
bool MFnDagNode::isInstanced(bool indirect, MStatus* rs) const {
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(rs, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (!n) return false;
    // Direct instancing looks at this node's own parents, indirect at whole paths. A shape under
    // one transform that itself has two parents is false for direct and true for indirect.
    return indirect ? vorlanhost::dagPaths(*n).size() > 1 : n->parents.size() > 1;
}
unsigned int MFnDagNode::instanceCount(bool total, MStatus* rs) const {
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(rs, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    if (!n) return 0;
    // The direct count is at least 1, because a node at the root has no parents yet still occurs
    // once. In the case of one parent that is instanced twice, total gives 2 and direct gives 1.
    return total ? static_cast<unsigned int>(vorlanhost::dagPaths(*n).size())
                 : static_cast<unsigned int>(std::max<size_t>(1, n->parents.size()));
}
MMatrix MFnDagNode::transformationMatrix(MStatus* rs) const {
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(rs, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return n ? vorlanhost::localMatrix(*n) : MMatrix();
}

namespace {
// Works depth first and returns the box in n's own space: n's local matrix is not applied, while
// each child's box is brought up through that child's matrix. A mesh ends the recursion with the
// box of its points, and a node with neither mesh nor children yields an empty box.
MBoundingBox nodeBounds(Node& n) {
    MBoundingBox box;
    if (n.type->isA("mesh")) {
        const MPlug out(n.object(), vorlanhost::BuiltinAttrs::outMesh);
        // Held in a local so the mesh data stays alive while the raw pointer taken from it is in
        // use.
        const MObject data = out.asMObject();
        if (const auto* mesh = vorlanhost::as<vorlanhost::MeshData>(data))
            for (const MPoint& p : mesh->geometry().points) box.expand(p);
        return box;
    }
    for (Node* c : n.children) {
        // Empty boxes stay empty under transformUsing and expand.
        MBoundingBox b = nodeBounds(*c);
        b.transformUsing(vorlanhost::localMatrix(*c));
        box.expand(b);
    }
    return box;
}
}  // namespace

MBoundingBox MFnDagNode::boundingBox(MStatus* rs) const {
    Node* n = nodePtr();
    VORLANHOST_SET_STATUS(rs, n ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return n ? nodeBounds(*n) : MBoundingBox();
}
