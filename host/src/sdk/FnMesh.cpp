// MFnMesh over a mesh shape (read through its outMesh plug) or mesh data.
#include <maya/MFnMesh.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <maya/MStringArray.h>

#include "scene/BuiltinNodes.h"
#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/Graph.h"
#include "session/Host.h"

using vorlanhost::MeshData;
using vorlanhost::MeshGeometry;
using vorlanhost::Node;

namespace {

// A mesh data object can be the MeshData itself or a MeshGeomRef that points to one. Null means
// neither, and callers then try the object as a shape node.
MeshData* dataOf(const MObject& o) {
    if (auto* d = vorlanhost::as<MeshData>(o)) return d;
    if (auto* g = vorlanhost::as<vorlanhost::MeshGeomRef>(o)) return g->data.get();
    return nullptr;
}

// Reading, writing and change notices for a shape all use this one path, so they refer to the same
// stored value.
vorlanhost::PlugPath outMeshPath() {
    return vorlanhost::pathOf(vorlanhost::as<vorlanhost::AttrDef>(vorlanhost::BuiltinAttrs::outMesh));
}

// The mesh to read: evaluated for a shape.
const MeshData* readMesh(const MObject& o) {
    if (const MeshData* d = dataOf(o)) return d;
    Node* n = vorlanhost::as<Node>(o);
    if (!n) return nullptr;
    vorlanhost::Value* v = vorlanhost::evaluate(*n, outMeshPath(), nullptr);
    return v ? vorlanhost::as<MeshData>(v->data) : nullptr;
}

// The mesh to edit; for a shape, its stored output (made on first use).
MeshData* writeMesh(const MObject& o) {
    if (MeshData* d = dataOf(o)) return d;
    Node* n = vorlanhost::as<Node>(o);
    if (!n) return nullptr;
    vorlanhost::Value* v = vorlanhost::evaluate(*n, outMeshPath(), nullptr);
    if (!v) return nullptr;
    if (!vorlanhost::as<MeshData>(v->data)) v->data = MObject(std::make_shared<MeshData>());
    return vorlanhost::as<MeshData>(v->data);
}

// Must follow a change made through writeMesh. The geometry is told which kind of change took
// place; for a shape, valueChanged() then announces the new outMesh value, which plain mesh data
// has no plug for. Callers below pass false because they leave counts and connects alone.
void edited(const MObject& o, bool topology) {
    if (MeshData* d = dataOf(o)) {
        topology ? d->geometry().topologyChanged() : d->geometry().pointsChanged();
        return;
    }
    Node* n = vorlanhost::as<Node>(o);
    if (!n) return;
    if (MeshData* d = writeMesh(o))
        topology ? d->geometry().topologyChanged() : d->geometry().pointsChanged();
    vorlanhost::valueChanged(*n, outMeshPath());
}

}  // namespace

MFnMesh::MFnMesh(MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnMesh::MFnMesh(const MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
// Works on a copy because extendToShape() changes the path. Attaching by path is what makes kWorld
// usable: spaceMatrix() refuses it when path_ is empty.
MFnMesh::MFnMesh(const MDagPath& path, MStatus* rs) {
    MDagPath p = path;
    if (!p.hasFn(MFn::kMesh)) p.extendToShape();
    VORLANHOST_SET_STATUS(rs, setObject(p));
}
bool MFnMesh::compatible(const MObject& o) const {
    if (dataOf(o)) return true;
    const Node* n = vorlanhost::as<Node>(o);
    return n && n->type->isA("mesh");
}

// Declares mesh and g, so it needs function scope. The last line has no semicolon because the call
// supplies it. Status is kSuccess from here on unless a method overwrites it, and g refers to the
// live geometry, not a copy.
#define MESH_OR(fail)                                                                 \
    const MeshData* mesh = readMesh(object_);                                         \
    VORLANHOST_SET_STATUS(rs, mesh ? MStatus::kSuccess : MStatus::kInvalidParameter); \
    if (!mesh) return fail;                                                           \
    const MeshGeometry& g = mesh->geometry()

namespace {
// Shared by the create() overloads; the template lets double and float point arrays use the same
// steps. The mesh is built in a local geometry first, so input that fails validation changes
// neither object, owner nor scene.
template <class PointArray>
MObject createMesh(MFnMesh& fn, MObject& object, int numVertices, int numPolygons,
                   const PointArray& vertexArray, const MIntArray& counts, const MIntArray& connects,
                   const MFloatArray* u, const MFloatArray* v, MObject parentOrOwner, MStatus* rs) {
    std::vector<MPoint> pts;
    for (unsigned int i = 0; i < vertexArray.length(); ++i) pts.push_back(MPoint(vertexArray[i]));
    MeshGeometry geom;
    std::string error;
    const bool sizes =
        numVertices == static_cast<int>(pts.size()) && numPolygons == static_cast<int>(counts.length());
    // The size test comes first, so setTopology() runs only when the stated numbers match the
    // arrays. A cube passes 8 points, 6 counts of 4 and 24 connects; stating 7 vertices would fail
    // here.
    if (!sizes || !geom.setTopology(pts, counts.items(), connects.items(), &error) ||
        (u && v && u->length() != v->length())) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    // Fills only the coordinates of the first set. No polygon refers to them until assignUVs()
    // supplies counts and ids.
    if (u && v) {
        geom.uvSets[0].u = u->items();
        geom.uvSets[0].v = v->items();
    }
    // With mesh data as the owner, no node is made: the geometry is copied into the owner, the
    // function set moves to that owner, and the caller gets a reference object. The reference
    // holds a shared pointer, which keeps the owner's data alive.
    if (MeshData* owner = vorlanhost::as<MeshData>(parentOrOwner)) {
        owner->geometry() = geom;
        auto ref = std::make_shared<vorlanhost::MeshGeomRef>();
        ref->data = std::static_pointer_cast<MeshData>(owner->shared_from_this());
        object = MObject(owner->shared_from_this());
        VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
        return MObject(ref);
    }
    Node* parent = vorlanhost::as<Node>(parentOrOwner);
    // A null object is allowed and means no parent was given. Anything else must be a DAG node
    // that is not itself a shape, since the new shape goes beneath it.
    if (!parentOrOwner.isNull() && (!parent || !parent->type->dag || parent->type->shape)) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    MStatus st;
    // Collects the nodes made by createInScene. Its first entry is what the caller gets back,
    // while the function set itself is attached to the shape.
    std::vector<std::shared_ptr<Node>> created;
    const std::string name = parent ? parent->name + "Shape" : "polySurfaceShape1";
    auto shape = vorlanhost::createInScene("mesh", name, parent, &st, &created);
    if (!shape) {
        VORLANHOST_SET_STATUS(rs, st);
        return MObject();
    }
    vorlanhost::Value value;
    auto data = std::make_shared<MeshData>();
    data->geometry() = geom;
    value.data = MObject(data);
    vorlanhost::writeValue(*shape, outMeshPath(), value);
    // Like the host's mesh creation tools, a new mesh starts in the default shading group.
    if (Node* shading = vorlanhost::resolveNode("initialShadingGroup")) {
        const vorlanhost::AttrDef* members = shading->findAttr("dagSetMembers");
        // Picks the index after the highest connected member, without filling gaps: members 0, 1
        // and 4 give 5, and an empty set gives 0. This keeps the new connection off an element
        // already in use.
        int next = 0;
        for (const auto& kv : shading->incoming)
            if (kv.first[0].attr == members) next = std::max(next, kv.first[0].index + 1);
        vorlanhost::connectPlugs({shape.get(), {{shape->findAttr("instObjGroups"), 0}}},
                                 {shading, {{members, next}}}, nullptr);
    }
    object = shape->object();
    (void)fn;
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return created.front()->object();
}
}  // namespace

MObject MFnMesh::create(int nv, int np, const MPointArray& pts, const MIntArray& counts,
                        const MIntArray& connects, MObject parentOrOwner, MStatus* rs) {
    // The former path belongs to the previous object. Clearing it keeps later kWorld calls from
    // using an unrelated matrix; they are refused until a path is attached again.
    path_ = MDagPath();
    return createMesh(*this, object_, nv, np, pts, counts, connects, nullptr, nullptr, parentOrOwner, rs);
}
MObject MFnMesh::create(int nv, int np, const MFloatPointArray& pts, const MIntArray& counts,
                        const MIntArray& connects, MObject parentOrOwner, MStatus* rs) {
    path_ = MDagPath();
    return createMesh(*this, object_, nv, np, pts, counts, connects, nullptr, nullptr, parentOrOwner, rs);
}
// The bool is unnamed and ignored, so this overload gives the same result as the first one.
MObject MFnMesh::create(int nv, int np, const MPointArray& pts, const MIntArray& counts,
                        const MIntArray& connects, bool, MObject parentOrOwner, MStatus* rs) {
    path_ = MDagPath();
    return createMesh(*this, object_, nv, np, pts, counts, connects, nullptr, nullptr, parentOrOwner, rs);
}
MObject MFnMesh::create(int nv, int np, const MPointArray& pts, const MIntArray& counts,
                        const MIntArray& connects, const MFloatArray& u, const MFloatArray& v,
                        MObject parentOrOwner, MStatus* rs) {
    path_ = MDagPath();
    return createMesh(*this, object_, nv, np, pts, counts, connects, &u, &v, parentOrOwner, rs);
}
MObject MFnMesh::create(int nv, int np, const MFloatPointArray& pts, const MIntArray& counts,
                        const MIntArray& connects, const MFloatArray& u, const MFloatArray& v,
                        MObject parentOrOwner, MStatus* rs) {
    path_ = MDagPath();
    return createMesh(*this, object_, nv, np, pts, counts, connects, &u, &v, parentOrOwner, rs);
}

int MFnMesh::numVertices(MStatus* rs) const {
    MESH_OR(0);
    return g.numVertices();
}
int MFnMesh::numPolygons(MStatus* rs) const {
    MESH_OR(0);
    return g.numPolygons();
}
// Counts polygon corners, not distinct vertices: a cube has 8 vertices but 24 face vertices.
int MFnMesh::numFaceVertices(MStatus* rs) const {
    MESH_OR(0);
    return static_cast<int>(g.connects.size());
}
int MFnMesh::polygonVertexCount(int polygonId, MStatus* rs) const {
    MESH_OR(0);
    if (polygonId < 0 || polygonId >= g.numPolygons()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return 0;
    }
    return g.counts[polygonId];
}

namespace {
// The world matrix for a space, or false when kWorld is asked without a path.
bool spaceMatrix(const MDagPath& path, MSpace::Space space, MMatrix& m) {
    // Every space other than kWorld is treated as the shape's own space, with an identity matrix.
    m = MMatrix();
    if (space != MSpace::kWorld) return true;
    if (path.nodes().empty()) return false;
    m = path.inclusiveMatrix();
    return true;
}
}  // namespace

// Stored points are in object space and are multiplied by the path's inclusive matrix only for
// kWorld. On failure out is left as it was.
MStatus MFnMesh::getPoints(MPointArray& out, MSpace::Space space) const {
    const MeshData* mesh = readMesh(object_);
    MMatrix m;
    if (!mesh || !spaceMatrix(path_, space, m)) return MStatus::kInvalidParameter;
    out.setLength(static_cast<unsigned int>(mesh->geometry().points.size()));
    const bool world = space == MSpace::kWorld;
    for (size_t i = 0; i < mesh->geometry().points.size(); ++i)
        out[static_cast<unsigned int>(i)] =
            world ? mesh->geometry().points[i] * m : mesh->geometry().points[i];
    return MStatus::kSuccess;
}
// Reads in double precision through the overload above, then narrows the result to float.
MStatus MFnMesh::getPoints(MFloatPointArray& out, MSpace::Space space) const {
    MPointArray pts;
    const MStatus st = getPoints(pts, space);
    if (!st) return st;
    out.setLength(pts.length());
    for (unsigned int i = 0; i < pts.length(); ++i) out[i] = MFloatPoint(pts[i]);
    return MStatus::kSuccess;
}
// The count must equal the current number of vertices, as this call cannot add or remove any.
MStatus MFnMesh::setPoints(MPointArray& in, MSpace::Space space) {
    MeshData* mesh = writeMesh(object_);
    MMatrix m;
    if (!mesh || !spaceMatrix(path_, space, m) || in.length() != mesh->geometry().points.size())
        return MStatus::kInvalidParameter;
    // World positions are taken back to object space before storing. With the shape moved by 10 in
    // x, a world point at x = 12 is stored as x = 2.
    const MMatrix inv = m.inverse();
    for (unsigned int i = 0; i < in.length(); ++i)
        mesh->geometry().points[i] = space == MSpace::kWorld ? in[i] * inv : in[i];
    // Comes after the last point is written, so that whoever reacts to the change finds the
    // complete new positions.
    edited(object_, false);
    return MStatus::kSuccess;
}
MStatus MFnMesh::setPoints(MFloatPointArray& in, MSpace::Space space) {
    MPointArray pts;
    for (unsigned int i = 0; i < in.length(); ++i) pts.append(MPoint(in[i]));
    return setPoints(pts, space);
}
MStatus MFnMesh::getPoint(int id, MPoint& pos, MSpace::Space space) const {
    const MeshData* mesh = readMesh(object_);
    MMatrix m;
    if (!mesh || !spaceMatrix(path_, space, m) || id < 0 || id >= mesh->geometry().numVertices())
        return MStatus::kInvalidParameter;
    pos = space == MSpace::kWorld ? mesh->geometry().points[id] * m : mesh->geometry().points[id];
    return MStatus::kSuccess;
}
// Runs a matrix inverse for kWorld and a change notice on every call; for many vertices,
// setPoints() does both once.
MStatus MFnMesh::setPoint(int id, const MPoint& pos, MSpace::Space space) {
    MeshData* mesh = writeMesh(object_);
    MMatrix m;
    if (!mesh || !spaceMatrix(path_, space, m) || id < 0 || id >= mesh->geometry().numVertices())
        return MStatus::kInvalidParameter;
    mesh->geometry().points[id] = space == MSpace::kWorld ? pos * m.inverse() : pos;
    edited(object_, false);
    return MStatus::kSuccess;
}

// items() exposes the array's underlying vector, so the assignments replace any former content.
// The ids are one flat list, to be cut up by counts.
MStatus MFnMesh::getVertices(MIntArray& counts, MIntArray& ids) const {
    const MeshData* mesh = readMesh(object_);
    if (!mesh) return MStatus::kInvalidParameter;
    counts.items() = mesh->geometry().counts;
    ids.items() = mesh->geometry().connects;
    return MStatus::kSuccess;
}
MStatus MFnMesh::getPolygonVertices(int polygonId, MIntArray& ids) const {
    const MeshData* mesh = readMesh(object_);
    if (!mesh || polygonId < 0 || polygonId >= mesh->geometry().numPolygons())
        return MStatus::kInvalidParameter;
    const auto& g = mesh->geometry();
    // offsets has one more entry than there are polygons, so polygonId + 1 is valid for the last
    // one too. Counts 4, 3 give offsets 0, 4, 7, and polygon 1 takes entries 4 to 6.
    ids.items().assign(g.connects.begin() + g.offsets[polygonId],
                       g.connects.begin() + g.offsets[polygonId + 1]);
    return MStatus::kSuccess;
}
MStatus MFnMesh::getTriangles(MIntArray& counts, MIntArray& vertices) const {
    const MeshData* mesh = readMesh(object_);
    if (!mesh) return MStatus::kInvalidParameter;
    counts.items() = mesh->geometry().triangleCounts();
    vertices.items() = mesh->geometry().triangleVertices();
    return MStatus::kSuccess;
}

// Finds the nearest surface point, with out in the same space as p. polygon and accel are
// optional; passing the same accel again lets later queries skip the mesh evaluation.
MStatus MFnMesh::getClosestPoint(const MPoint& p, MPoint& out, MSpace::Space space, int* polygon,
                                 MMeshIsectAccelParams* accel) const {
    const vorlanhost::Host& host = vorlanhost::Host::get();
    // The delay is in seconds and applies to every query, with or without a reusable accel. It
    // blocks the calling thread.
    if (host.closestPointDelay > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(host.closestPointDelay));
    const vorlanhost::TriangleBvh* bvh = nullptr;
    const std::vector<int>* owners = nullptr;
    // The accel holds borrowed pointers, so all of these must match before they are used. The
    // generation test rejects them once the host's sceneGeneration has moved on; space, object and
    // path matter because the hierarchy was built for exactly that combination.
    if (accel && accel->hierarchy_ && accel->generation_ == host.sceneGeneration && accel->space_ == space &&
        accel->object_ == object_ && accel->path_ == path_) {
        bvh = static_cast<const vorlanhost::TriangleBvh*>(accel->hierarchy_);
        owners = static_cast<const std::vector<int>*>(accel->owners_);
    } else {
        const MeshData* mesh = readMesh(object_);
        MMatrix m;
        if (!mesh || !spaceMatrix(path_, space, m)) return MStatus::kInvalidParameter;
        // The hierarchy is built with the matrix already applied, so the query point needs no
        // conversion and the hit needs none back.
        bvh = &mesh->geometry().bvh(space == MSpace::kWorld ? m : MMatrix::identity);
        owners = &mesh->geometry().triangleOwners();
        if (accel) {
            accel->object_ = object_;
            accel->path_ = path_;
            accel->space_ = space;
            accel->hierarchy_ = bvh;
            accel->owners_ = owners;
            accel->generation_ = host.sceneGeneration;
        }
    }
    // Divides by w so that the search sees plain coordinates: (2, 4, 6, 2) becomes (1, 2, 3, 1).
    // It acts on a copy because p is const.
    const vorlanhost::ClosestHit hit = bvh->closest(MPoint(p).cartesianize());
    // A negative triangle means that nothing was hit. This is kFailure, which callers can tell
    // from the kInvalidParameter used for bad input.
    if (hit.triangle < 0) return MStatus::kFailure;
    out = hit.point;
    // The search works on triangles; owners maps each back to its polygon. If polygon 0 is a quad
    // cut into triangles 0 and 1, a hit on triangle 1 reports polygon 0.
    if (polygon) *polygon = (*owners)[static_cast<size_t>(hit.triangle)];
    return MStatus::kSuccess;
}
MStatus MFnMesh::getClosestPointAndNormal(const MPoint& p, MPoint& out, MVector& normal, MSpace::Space space,
                                          int* polygon, MMeshIsectAccelParams* accel) const {
    // A local polygon id is used because the normal needs it even when the caller passes null for
    // polygon.
    int poly = -1;
    const MStatus st = getClosestPoint(p, out, space, &poly, accel);
    if (!st) return st;
    if (polygon) *polygon = poly;
    // The polygon's own (Newell) normal: this host does not interpolate vertex normals.
    const auto& g = readMesh(object_)->geometry();
    MVector n;
    // Sums over the polygon's edges, with the last corner paired with the first. For the unit
    // square (0,0), (1,0), (1,1), (0,1) in the xy plane, only the third edge adds to z: (1 - 0) *
    // (1 + 1) = 2, so the normal points along +z.
    for (int i = g.offsets[poly]; i < g.offsets[poly + 1]; ++i) {
        const MPoint& a = g.points[g.connects[i]];
        const MPoint& b = g.points[g.connects[i + 1 < g.offsets[poly + 1] ? i + 1 : g.offsets[poly]]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    MMatrix m;
    // The result needs no test: getClosestPoint() has succeeded for the same space and path by
    // now.
    spaceMatrix(path_, space, m);
    // The sum was made from object-space points, so it is transformed at the end. A normal needs
    // its own transform, since under uneven scaling the plain matrix would tilt it off the
    // surface.
    normal = space == MSpace::kWorld ? n.transformAsNormal(m) : n.normal();
    return MStatus::kSuccess;
}
// An empty parameter object is enough, because getClosestPoint() fills it on first use. The grid
// sizes of the next method are ignored for the same reason.
MMeshIsectAccelParams MFnMesh::autoUniformGridParams() {
    return MMeshIsectAccelParams();
}
MMeshIsectAccelParams MFnMesh::uniformGridParams(int, int, int) {
    return MMeshIsectAccelParams();
}

// --- UVs --------------------------------------------------------------------------------------------

namespace {
// A null name selects the current set, which relies on currentUVSet being a valid index. An
// unknown name gives null.
vorlanhost::UVSet* uvSet(MeshGeometry& g, const MString* name) {
    if (!name) return &g.uvSets[static_cast<size_t>(g.currentUVSet)];
    return g.findUVSet(name->str());
}
}  // namespace

// Replaces the coordinates only and keeps the polygon assignment. Call it before assignUVs(),
// which checks its ids against the coordinates stored here.
MStatus MFnMesh::setUVs(const MFloatArray& u, const MFloatArray& v, const MString* setName) {
    MeshData* mesh = writeMesh(object_);
    if (!mesh || u.length() != v.length()) return MStatus::kInvalidParameter;
    vorlanhost::UVSet* s = uvSet(mesh->geometry(), setName);
    if (!s) return MStatus::kInvalidParameter;
    s->u = u.items();
    s->v = v.items();
    edited(object_, false);
    return MStatus::kSuccess;
}
// Everything is checked before the set is touched, so a refused call leaves the old assignment in
// place.
MStatus MFnMesh::assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* setName) {
    MeshData* mesh = writeMesh(object_);
    if (!mesh) return MStatus::kInvalidParameter;
    vorlanhost::UVSet* s = uvSet(mesh->geometry(), setName);
    const auto& g = mesh->geometry();
    if (!s || uvCounts.length() != g.counts.size()) return MStatus::kInvalidParameter;
    size_t total = 0;
    for (unsigned int p = 0; p < uvCounts.length(); ++p) {
        // A polygon is either unmapped, with 0, or has one UV per corner. For polygon counts 4, 3,
        // the uvCounts 4, 0 are valid and need exactly 4 ids; 4, 2 is refused.
        if (uvCounts[p] != 0 && uvCounts[p] != g.counts[p]) return MStatus::kInvalidParameter;
        total += static_cast<size_t>(uvCounts[p]);
    }
    if (total != uvIds.length()) return MStatus::kInvalidParameter;
    for (int id : uvIds)
        if (id < 0 || static_cast<size_t>(id) >= s->u.size()) return MStatus::kInvalidParameter;
    s->uvCounts = uvCounts.items();
    s->uvIds = uvIds.items();
    edited(object_, false);
    return MStatus::kSuccess;
}
// Picks the set inline because uvSet() needs a geometry it may modify, and this one is const.
MStatus MFnMesh::getUVs(MFloatArray& u, MFloatArray& v, const MString* setName) const {
    const MeshData* mesh = readMesh(object_);
    if (!mesh) return MStatus::kInvalidParameter;
    const vorlanhost::UVSet* s =
        setName ? mesh->geometry().findUVSet(setName->str())
                : &mesh->geometry().uvSets[static_cast<size_t>(mesh->geometry().currentUVSet)];
    if (!s) return MStatus::kInvalidParameter;
    u.items() = s->u;
    v.items() = s->v;
    return MStatus::kSuccess;
}
// uvCounts gets one entry per polygon even for an unassigned set: a mesh of two polygons returns
// 0, 0 and no ids.
MStatus MFnMesh::getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* setName) const {
    const MeshData* mesh = readMesh(object_);
    if (!mesh) return MStatus::kInvalidParameter;
    const vorlanhost::UVSet* s =
        setName ? mesh->geometry().findUVSet(setName->str())
                : &mesh->geometry().uvSets[static_cast<size_t>(mesh->geometry().currentUVSet)];
    if (!s) return MStatus::kInvalidParameter;
    // A set never assigned maps no polygon.
    uvCounts.items() =
        s->uvCounts.empty() ? std::vector<int>(mesh->geometry().counts.size(), 0) : s->uvCounts;
    uvIds.items() = s->uvIds;
    return MStatus::kSuccess;
}
// Empties coordinates and assignment together, as ids without coordinates would point at nothing.
// The set and its name remain.
MStatus MFnMesh::clearUVs(const MString* setName) {
    MeshData* mesh = writeMesh(object_);
    if (!mesh) return MStatus::kInvalidParameter;
    vorlanhost::UVSet* s = uvSet(mesh->geometry(), setName);
    if (!s) return MStatus::kInvalidParameter;
    s->u.clear(), s->v.clear(), s->uvCounts.clear(), s->uvIds.clear();
    edited(object_, false);
    return MStatus::kSuccess;
}
// Counts the coordinates in the current set, which can differ from both the vertex and the
// face-vertex count.
int MFnMesh::numUVs(MStatus* rs) const {
    MESH_OR(0);
    return static_cast<int>(g.uvSets[static_cast<size_t>(g.currentUVSet)].u.size());
}
int MFnMesh::numUVs(const MString& setName, MStatus* rs) const {
    MESH_OR(0);
    const vorlanhost::UVSet* s = g.findUVSet(setName.str());
    if (!s) VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
    return s ? static_cast<int>(s->u.size()) : 0;
}
MString MFnMesh::currentUVSetName(MStatus* rs, int) const {
    MESH_OR(MString());
    return MString(g.uvSets[static_cast<size_t>(g.currentUVSet)].name.c_str());
}
MStatus MFnMesh::getUVSetNames(MStringArray& names) const {
    const MeshData* mesh = readMesh(object_);
    if (!mesh) return MStatus::kInvalidParameter;
    names.clear();
    for (const auto& s : mesh->geometry().uvSets) names.append(MString(s.name.c_str()));
    return MStatus::kSuccess;
}
// Returns the name actually used, which may differ from the request. The new set is empty and does
// not become the current one.
MString MFnMesh::createUVSetWithName(const MString& name, MStatus* rs) {
    MeshData* mesh = writeMesh(object_);
    if (!mesh || name.length() == 0) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MString();
    }
    std::string n = name.str();
    // The number is appended to the requested name, not to the last attempt: if "map1" is taken,
    // "map11" is tried, then "map12".
    for (int k = 1; mesh->geometry().findUVSet(n); ++k) n = name.str() + std::to_string(k);
    // Growing the vector can move its elements, so UVSet pointers obtained earlier must not be
    // used afterwards.
    mesh->geometry().uvSets.push_back(vorlanhost::UVSet{n, {}, {}, {}, {}});
    edited(object_, false);
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return MString(n.c_str());
}
// The choice is stored as a position in uvSets, not as a name, so changes to the order of the sets
// must keep currentUVSet in step.
MStatus MFnMesh::setCurrentUVSetName(const MString& name) {
    MeshData* mesh = writeMesh(object_);
    if (!mesh) return MStatus::kInvalidParameter;
    auto& sets = mesh->geometry().uvSets;
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i].name == name.str()) {
            mesh->geometry().currentUVSet = static_cast<int>(i);
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}
// The last remaining set cannot be deleted, which gives kFailure whatever name is passed; an
// unknown name among several sets gives kInvalidParameter.
MStatus MFnMesh::deleteUVSet(const MString& name) {
    MeshData* mesh = writeMesh(object_);
    if (!mesh) return MStatus::kInvalidParameter;
    auto& sets = mesh->geometry().uvSets;
    // A mesh keeps at least one set.
    if (sets.size() < 2) return MStatus::kFailure;
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i].name == name.str()) {
            sets.erase(sets.begin() + static_cast<long>(i));
            if (mesh->geometry().currentUVSet >= static_cast<int>(sets.size()) ||
                mesh->geometry().currentUVSet == static_cast<int>(i))
                mesh->geometry().currentUVSet = 0;
            else if (mesh->geometry().currentUVSet > static_cast<int>(i))
                --mesh->geometry().currentUVSet;
            edited(object_, false);
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}

// Announces a change without making one. The mesh is read first because edited() returns nothing
// and could not report a missing mesh.
MStatus MFnMesh::updateSurface() {
    if (!readMesh(object_)) return MStatus::kInvalidParameter;
    edited(object_, false);
    return MStatus::kSuccess;
}
