// Data and component function sets.
#include <maya/MFnGeometryData.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnStringData.h>

#include "scene/DataObjects.h"

using vorlanhost::MeshData;

// Gives the element list in explicit form. When the component is complete, the stored elements are
// ignored and the range is generated, so a completeCount of 3 gives 0, 1, 2 and a count of 0 gives
// an empty list.
std::vector<int> vorlanhost::ComponentObject::indices() const {
    if (!complete) return elements;
    std::vector<int> all(static_cast<size_t>(completeCount));
    for (int i = 0; i < completeCount; ++i) all[static_cast<size_t>(i)] = i;
    return all;
}

MFnGeometryData::MFnGeometryData(MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnGeometryData::MFnGeometryData(const MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
// Mesh data is the one kind accepted here, which is why the matrix methods can cast straight to
// MeshData.
bool MFnGeometryData::compatible(const MObject& o) const {
    return vorlanhost::as<MeshData>(o) != nullptr;
}
MStatus MFnGeometryData::getMatrix(MMatrix& m) const {
    const MeshData* d = vorlanhost::as<MeshData>(object_);
    if (!d) return MStatus::kInvalidParameter;
    m = d->matrix;
    return MStatus::kSuccess;
}
MStatus MFnGeometryData::setMatrix(const MMatrix& m) {
    MeshData* d = vorlanhost::as<MeshData>(object_);
    if (!d) return MStatus::kInvalidParameter;
    // Edits the attached data object in place, so the function set must already be attached to
    // mesh data.
    d->matrix = m;
    return MStatus::kSuccess;
}
bool MFnGeometryData::matrixIsIdentity(MStatus* rs) const {
    const MeshData* d = vorlanhost::as<MeshData>(object_);
    VORLANHOST_SET_STATUS(rs, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // Without data the answer is true together with kInvalidParameter, so the status has to be
    // checked to tell this from a real identity matrix.
    return !d || d->matrix == MMatrix::identity;
}

MFnMeshData::MFnMeshData(MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnMeshData::MFnMeshData(const MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
bool MFnMeshData::compatible(const MObject& o) const {
    return vorlanhost::as<MeshData>(o) != nullptr;
}
MObject MFnMeshData::create(MStatus* rs) {
    // Replaces whatever was attached before; the function set stays on the new, empty mesh data
    // that it returns.
    object_ = MObject(std::make_shared<MeshData>());
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return object_;
}

MFnStringData::MFnStringData(MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnStringData::MFnStringData(const MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
bool MFnStringData::compatible(const MObject& o) const {
    return vorlanhost::as<vorlanhost::StringData>(o) != nullptr;
}
MObject MFnStringData::create(const MString& s, MStatus* rs) {
    auto d = std::make_shared<vorlanhost::StringData>();
    // The value is set before the data is wrapped, so the attached object holds its text from the
    // start.
    d->value = s;
    object_ = MObject(d);
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return object_;
}
MObject MFnStringData::create(MStatus* rs) {
    return create(MString(), rs);
}
MString MFnStringData::string(MStatus* rs) const {
    const auto* d = vorlanhost::as<vorlanhost::StringData>(object_);
    VORLANHOST_SET_STATUS(rs, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // An empty string can be a stored value or the result of having no string data; only the
    // status separates the two.
    return d ? d->value : MString();
}
MStatus MFnStringData::set(const MString& s) {
    auto* d = vorlanhost::as<vorlanhost::StringData>(object_);
    if (!d) return MStatus::kInvalidParameter;
    d->value = s;
    return MStatus::kSuccess;
}

MFnSingleIndexedComponent::MFnSingleIndexedComponent(MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
MFnSingleIndexedComponent::MFnSingleIndexedComponent(const MObject& o, MStatus* rs) {
    VORLANHOST_SET_STATUS(rs, attach(o));
}
bool MFnSingleIndexedComponent::compatible(const MObject& o) const {
    return vorlanhost::as<vorlanhost::ComponentObject>(o) != nullptr;
}
MObject MFnSingleIndexedComponent::create(MFn::Type compType, MStatus* rs) {
    // Vertex components are the only kind built here. Others return a null object and leave the
    // current attachment as it was.
    if (compType != MFn::kMeshVertComponent) {
        VORLANHOST_SET_STATUS(rs, MStatus::kNotImplemented);
        return MObject();
    }
    auto c = std::make_shared<vorlanhost::ComponentObject>();
    c->kind = compType;
    object_ = MObject(c);
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return object_;
}
// Declares c in the calling method as the attached component, or null if there is none, so each
// user must test c before reading through it.
#define COMP auto* c = vorlanhost::as<vorlanhost::ComponentObject>(object_)
// Refuses negative indexes. Duplicates and order are kept as given, so adding 5 twice makes two
// elements.
MStatus MFnSingleIndexedComponent::addElement(int e) {
    COMP;
    if (!c || e < 0) return MStatus::kInvalidParameter;
    c->elements.push_back(e);
    return MStatus::kSuccess;
}
MStatus MFnSingleIndexedComponent::addElements(MIntArray& es) {
    for (int e : es) {
        const MStatus st = addElement(e);
        // Stops at the first bad value without undoing earlier ones: 4, -1, 7 leaves 4 added and
        // never reaches 7.
        if (!st) return st;
    }
    return MStatus::kSuccess;
}
MStatus MFnSingleIndexedComponent::getElements(MIntArray& out) const {
    COMP;
    if (!c) return MStatus::kInvalidParameter;
    // Replaces the caller's contents, and expands a complete component into its full range.
    out.items() = c->indices();
    return MStatus::kSuccess;
}
int MFnSingleIndexedComponent::element(int index, MStatus* rs) const {
    COMP;
    // A missing component becomes an empty list, so the range test below covers that case as well
    // and returns -1.
    const std::vector<int> all = c ? c->indices() : std::vector<int>();
    if (index < 0 || static_cast<size_t>(index) >= all.size()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return -1;
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return all[static_cast<size_t>(index)];
}
int MFnSingleIndexedComponent::elementCount(MStatus* rs) const {
    COMP;
    VORLANHOST_SET_STATUS(rs, c ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // Counts the expanded list, so a component completed with 8 reports 8 even if no element was
    // ever added.
    return c ? static_cast<int>(c->indices().size()) : 0;
}
// Switches the component to the range 0 to n-1. Elements added before stay stored but are no
// longer read, and n may be 0, which makes it complete and empty.
MStatus MFnSingleIndexedComponent::setCompleteData(int n) {
    COMP;
    if (!c || n < 0) return MStatus::kInvalidParameter;
    c->complete = true;
    c->completeCount = n;
    return MStatus::kSuccess;
}
bool MFnSingleIndexedComponent::isComplete(MStatus* rs) const {
    COMP;
    VORLANHOST_SET_STATUS(rs, c ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return c && c->complete;
}
