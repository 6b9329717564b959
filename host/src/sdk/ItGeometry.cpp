// MItGeometry over mesh data (a deformer's output element) or a mesh shape.
#include <maya/MItGeometry.h>

#include <algorithm>

#include "scene/BuiltinNodes.h"
#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "session/Host.h"

using vorlanhost::MeshData;
using vorlanhost::Node;

namespace {

std::vector<int> membersOf(const MObject& component) {
    std::vector<int> out;
    if (const auto* c = vorlanhost::as<vorlanhost::ComponentObject>(component)) out = c->indices();
    // Sorting comes first because unique removes adjacent duplicates only: 5 2 5 becomes 2 5. An
    // object that is not a component gives an empty list.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

vorlanhost::PlugPath outMeshPath() {
    // The same path serves to evaluate a shape's mesh and to announce later writes to it.
    return vorlanhost::pathOf(vorlanhost::as<vorlanhost::AttrDef>(vorlanhost::BuiltinAttrs::outMesh));
}

}  // namespace

void MItGeometry::init(const std::shared_ptr<MeshData>& data, const std::vector<int>* members, bool readOnly,
                       MStatus* st) {
    data_ = data;
    readOnly_ = readOnly;
    // Without data the iterator remains usable but empty: count() is 0 and isDone() is true.
    if (!data_) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return;
    }
    // A null list means the whole geometry, while an empty list means no vertices at all.
    all_ = members == nullptr;
    if (members) {
        // Members past the end of this geometry (a group made for an older topology) are skipped.
        const int n = data_->geometry().numVertices();
        // With 8 vertices, members 2 7 9 become 2 7.
        for (int v : *members)
            if (v >= 0 && v < n) members_.push_back(v);
    }
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
}

void MItGeometry::initFromShape(const MDagPath& path, const MObject* component, MStatus* st) {
    // extendToShape changes the path, so it works on a copy. A transform above a mesh is therefore
    // accepted.
    MDagPath p = path;
    if (!p.hasFn(MFn::kMesh)) p.extendToShape();
    Node* n = vorlanhost::as<Node>(p.node());
    if (!n || !n->type->isA("mesh")) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return;
    }
    // Evaluating first lets the iterator see the current mesh; a null value ends as invalid data
    // in init.
    vorlanhost::Value* v = vorlanhost::evaluate(*n, outMeshPath(), nullptr);
    auto data = v ? vorlanhost::asShared<MeshData>(v->data) : nullptr;
    // A set shape_ switches the iterator to shape mode, where world space comes from path_ and
    // writes are announced on the node.
    shape_ = n;
    path_ = p;
    std::vector<int> members;
    if (component && !component->isNull()) members = membersOf(*component);
    init(data, component && !component->isNull() ? &members : nullptr, false, st);
}

MItGeometry::MItGeometry(const MDagPath& dagPath, MStatus* st) {
    initFromShape(dagPath, nullptr, st);
}
MItGeometry::MItGeometry(const MDagPath& dagPath, MObject& component, MStatus* st) {
    initFromShape(dagPath, &component, st);
}
MItGeometry::MItGeometry(MObject& dagObject, MStatus* st) {
    initFromShape(MDagPath::getAPathTo(dagObject), nullptr, st);
}
MItGeometry::MItGeometry(MDataHandle& handle, unsigned int groupId, bool readOnly, MStatus* st) {
    const auto data = handle.value() ? vorlanhost::asShared<MeshData>(handle.value()->data) : nullptr;
    const auto& groups = vorlanhost::Host::get().componentGroups;
    const auto it = groups.find(static_cast<int>(groupId));
    // An unknown group id selects the whole geometry rather than failing.
    init(data, it == groups.end() ? nullptr : &it->second, readOnly, st);
}
MItGeometry::MItGeometry(MDataHandle& handle, bool readOnly, MStatus* st) {
    init(handle.value() ? vorlanhost::asShared<MeshData>(handle.value()->data) : nullptr, nullptr, readOnly,
         st);
}
MItGeometry::MItGeometry(MDataHandle& handle, MObject& component, bool readOnly, MStatus* st) {
    const std::vector<int> members = membersOf(component);
    // init copies the members it keeps, so the local vector may go away afterwards. A null
    // component selects all vertices.
    init(handle.value() ? vorlanhost::asShared<MeshData>(handle.value()->data) : nullptr,
         component.isNull() ? nullptr : &members, readOnly, st);
}
MItGeometry::~MItGeometry() = default;

// Works only inside methods whose status parameter is named rs.
#define IT_STATUS(ok) VORLANHOST_SET_STATUS(rs, (ok) ? MStatus::kSuccess : MStatus::kFailure)

int MItGeometry::count(MStatus* rs) const {
    IT_STATUS(data_);
    if (!data_) return 0;
    return all_ ? data_->geometry().numVertices() : static_cast<int>(members_.size());
}
int MItGeometry::exactCount(MStatus* rs) {
    return count(rs);
}
bool MItGeometry::isDone(MStatus* rs) const {
    IT_STATUS(data_);
    // Calls count() without rs so that the status set above is not written a second time.
    return position_ >= count();
}
MStatus MItGeometry::next() {
    // Stepping past the end fails without moving, so position_ stops at count().
    if (!data_ || position_ >= count()) return MStatus::kFailure;
    ++position_;
    return MStatus::kSuccess;
}
MStatus MItGeometry::reset() {
    position_ = 0;
    return data_ ? MStatus::kSuccess : MStatus::kFailure;
}
int MItGeometry::index(MStatus* rs) const {
    const bool ok = data_ && position_ < count();
    IT_STATUS(ok);
    // The -1 at the end or without data is what position() and setPosition() test for.
    if (!ok) return -1;
    // Position and vertex index differ for a subset: with members 2 7, position 1 yields vertex 7,
    // while positionIndex() reports 1.
    return all_ ? position_ : members_[static_cast<size_t>(position_)];
}
int MItGeometry::positionIndex(MStatus* rs) const {
    IT_STATUS(data_ && position_ < count());
    return position_;
}

MMatrix MItGeometry::spaceMatrix(MSpace::Space space) const {
    if (space != MSpace::kWorld) return MMatrix();
    // Reads data_ unchecked when there is no shape, so callers must have made sure it exists.
    return shape_ ? path_.inclusiveMatrix() : data_->matrix;
}

MPoint MItGeometry::position(MSpace::Space space, MStatus* rs) const {
    const int v = index(rs);
    if (v < 0) return MPoint();
    const MPoint& p = data_->geometry().points[static_cast<size_t>(v)];
    return space == MSpace::kWorld ? p * spaceMatrix(space) : p;
}

MPoint* MItGeometry::writable(int vertex) {
    // Covers missing data, a read-only iterator and the -1 from index() at the end, so setPosition
    // needs a single null test.
    if (!data_ || readOnly_ || vertex < 0) return nullptr;
    // The first write makes the geometry private to this data (it may share with the input).
    return &data_->geometry().points[static_cast<size_t>(vertex)];
}

void MItGeometry::afterWrite() {
    written_ = true;
    // Has to follow each change to the points. For a shape, the node is also told that its outMesh
    // value changed.
    data_->geometry().pointsChanged();
    if (shape_) vorlanhost::valueChanged(*shape_, outMeshPath());
}

MStatus MItGeometry::setPosition(const MPoint& point, MSpace::Space space) {
    MPoint* p = writable(index());
    if (!p) return MStatus::kFailure;
    *p = space == MSpace::kWorld ? point * spaceMatrix(space).inverse() : point;
    // Each call announces its own change and, in world space, inverts the matrix again;
    // setAllPositions does both once for the whole set.
    afterWrite();
    return MStatus::kSuccess;
}

MVector MItGeometry::normal(MSpace::Space, MStatus* rs) const {
    // The zero vector is a placeholder, so callers must look at the status.
    VORLANHOST_SET_STATUS(rs, MStatus::kNotImplemented);
    return MVector();
}

MStatus MItGeometry::allPositions(MPointArray& points, MSpace::Space space) const {
    if (!data_) return MStatus::kFailure;
    const std::vector<MPoint>& src = data_->geometry().points;
    const MMatrix m = spaceMatrix(space);
    const bool world = space == MSpace::kWorld;
    std::vector<MPoint>& out = points.items();
    if (all_) {
        if (!world) {
            // Assigning the whole vector also sets the output's length.
            out = src;
            return MStatus::kSuccess;
        }
        out.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) out[i] = src[i] * m;
        return MStatus::kSuccess;
    }
    // Output entry i belongs to iterator position i, not vertex i; setAllPositions expects the
    // same order.
    out.resize(members_.size());
    for (size_t i = 0; i < members_.size(); ++i) {
        const MPoint& p = src[static_cast<size_t>(members_[i])];
        out[i] = world ? p * m : p;
    }
    return MStatus::kSuccess;
}

MStatus MItGeometry::setAllPositions(const MPointArray& points, MSpace::Space space) {
    // All conditions are checked before the first write, so a refused call leaves the geometry
    // unchanged. The length must match count(), which for a subset is the number of members.
    if (!data_ || readOnly_ || static_cast<int>(points.length()) != count()) return MStatus::kFailure;
    const bool world = space == MSpace::kWorld;
    const MMatrix inv = world ? spaceMatrix(space).inverse() : MMatrix();
    std::vector<MPoint>& dst = data_->geometry().points;
    const std::vector<MPoint>& src = points.items();
    // Local positions for the whole mesh need neither index mapping nor a transform, so they are
    // copied straight over.
    if (all_ && !world) {
        std::copy(src.begin(), src.end(), dst.begin());
    } else {
        for (size_t i = 0; i < src.size(); ++i) {
            // With members 2 7, source entry 1 is written to vertex 7 and vertices outside the
            // subset keep their positions.
            const size_t v = all_ ? i : static_cast<size_t>(members_[i]);
            dst[v] = world ? src[i] * inv : src[i];
        }
    }
    afterWrite();
    return MStatus::kSuccess;
}
