// MObject, MObjectHandle and the kind hierarchy.
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>

#include <functional>
#include <map>

#include "scene/HostObject.h"
#include "scene/Node.h"

// An MObject is a counted reference to a host object and answers kind questions by asking it,
// while an MObjectHandle holds a weak reference that does not keep the object alive. Kind tests
// climb a table from each kind to its parent until the wanted one is found. A handle to a node
// counts as valid only while that node is in the scene, so a deleted node kept for undo is alive
// but not valid.
MObject MObject::kNullObj;

// An empty object has no kind at all, so this is false even for kBase.
bool MObject::hasFn(MFn::Type type) const {
    return impl_ && impl_->hasFn(type);
}
MFn::Type MObject::apiType() const {
    return impl_ ? impl_->apiType() : MFn::kInvalid;
}
const char* MObject::apiTypeStr() const {
    return vorlanhost::fnName(apiType());
}

MObjectHandle::MObjectHandle(const MObject& o) : weak_(o.impl()) {}
MObjectHandle& MObjectHandle::operator=(const MObject& o) {
    weak_ = o.impl();
    return *this;
}
// Gives a null MObject once the target has been destroyed. While the result is held, it keeps the
// target alive.
MObject MObjectHandle::object() const {
    return MObject(weak_.lock());
}
// Compares identity, not content. A handle whose target is gone equals a null MObject.
bool MObjectHandle::operator==(const MObject& o) const {
    return weak_.lock() == o.impl();
}

const MObject& MObjectHandle::objectRef() const {
    // The result is stored in a member so that there is something to refer to. Each call refreshes
    // it, which also changes what earlier returned references show, and it keeps the target alive
    // meanwhile.
    ref_ = object();
    return ref_;
}
bool MObjectHandle::isValid() const {
    const auto p = weak_.lock();
    if (!p) return false;
    // Nodes can outlive their time in the scene, for example in an undo record, so being alive is
    // not enough for them. For other objects it is.
    if (const auto* node = dynamic_cast<const vorlanhost::Node*>(p.get())) return node->inScene;
    return true;
}
unsigned int MObjectHandle::hashCode() const {
    return objectHashCode(object());
}
// Hashes the address, so it holds for one object's lifetime and can differ between runs. Distinct
// objects may share a value, so equality still has to be checked.
unsigned int MObjectHandle::objectHashCode(const MObject& o) {
    return static_cast<unsigned int>(std::hash<const void*>()(o.impl().get()));
}

namespace vorlanhost {

namespace {
// Each kind's parent kind; kinds without an entry derive from kBase.
const std::map<MFn::Type, MFn::Type>& parents() {
    // Built on first use. Following the entries must end at a kind that has none, because a cycle
    // would keep fnIsA looping.
    static const std::map<MFn::Type, MFn::Type> table = {
        {MFn::kNamedObject, MFn::kBase},
        {MFn::kDependencyNode, MFn::kNamedObject},
        {MFn::kDagNode, MFn::kDependencyNode},
        {MFn::kTransform, MFn::kDagNode},
        {MFn::kShape, MFn::kDagNode},
        {MFn::kGeometric, MFn::kShape},
        {MFn::kSurface, MFn::kGeometric},
        {MFn::kMesh, MFn::kSurface},
        {MFn::kLocator, MFn::kShape},
        {MFn::kPluginLocatorNode, MFn::kLocator},
        {MFn::kPluginTransformNode, MFn::kTransform},
        {MFn::kPluginShape, MFn::kShape},
        {MFn::kSet, MFn::kDependencyNode},
        {MFn::kShadingEngine, MFn::kSet},
        {MFn::kGeometryFilt, MFn::kDependencyNode},
        {MFn::kWeightGeometryFilt, MFn::kGeometryFilt},
        {MFn::kPluginDeformerNode, MFn::kWeightGeometryFilt},
        {MFn::kPluginDependNode, MFn::kDependencyNode},
        {MFn::kAttribute, MFn::kBase},
        {MFn::kNumericAttribute, MFn::kAttribute},
        {MFn::kTypedAttribute, MFn::kAttribute},
        {MFn::kEnumAttribute, MFn::kAttribute},
        {MFn::kMessageAttribute, MFn::kAttribute},
        {MFn::kCompoundAttribute, MFn::kAttribute},
        {MFn::kMatrixAttribute, MFn::kAttribute},
        {MFn::kData, MFn::kBase},
        {MFn::kGeometryData, MFn::kData},
        {MFn::kMeshData, MFn::kGeometryData},
        {MFn::kStringData, MFn::kData},
        {MFn::kMatrixData, MFn::kData},
        {MFn::kNumericData, MFn::kData},
        {MFn::kComponent, MFn::kBase},
        {MFn::kSingleIndexedComponent, MFn::kComponent},
        {MFn::kMeshVertComponent, MFn::kSingleIndexedComponent},
        {MFn::kMeshGeom, MFn::kBase},
        {MFn::kPlugin, MFn::kBase},
    };
    return table;
}
}  // namespace

// A kind is also its own base. kMesh against kShape climbs kMesh, kSurface, kGeometric, kShape and
// succeeds; kLocator against kSurface climbs to kBase and fails. kInvalid on either side is always
// false.
bool fnIsA(MFn::Type type, MFn::Type base) {
    if (base == MFn::kInvalid || type == MFn::kInvalid) return false;
    const auto& table = parents();
    for (MFn::Type t = type;;) {
        if (t == base) return true;
        const auto it = table.find(t);
        // The top of the chain, or a kind the table does not list: both count as kBase and nothing
        // else.
        if (it == table.end()) return base == MFn::kBase;
        t = it->second;
    }
}

const char* fnName(MFn::Type type) {
    switch (type) {
        case MFn::kInvalid:
            return "kInvalid";
        case MFn::kDependencyNode:
            return "kDependencyNode";
        case MFn::kDagNode:
            return "kDagNode";
        case MFn::kTransform:
            return "kTransform";
        case MFn::kMesh:
            return "kMesh";
        case MFn::kMeshGeom:
            return "kMeshGeom";
        case MFn::kMeshData:
            return "kMeshData";
        case MFn::kGeometryFilt:
            return "kGeometryFilt";
        case MFn::kWeightGeometryFilt:
            return "kWeightGeometryFilt";
        case MFn::kPluginDeformerNode:
            return "kPluginDeformerNode";
        case MFn::kMeshVertComponent:
            return "kMeshVertComponent";
        case MFn::kShadingEngine:
            return "kShadingEngine";
        case MFn::kPluginDependNode:
            return "kPluginDependNode";
        case MFn::kPluginLocatorNode:
            return "kPluginLocatorNode";
        case MFn::kPlugin:
            return "kPlugin";
        case MFn::kNumericAttribute:
            return "kNumericAttribute";
        case MFn::kTypedAttribute:
            return "kTypedAttribute";
        case MFn::kEnumAttribute:
            return "kEnumAttribute";
        case MFn::kMessageAttribute:
            return "kMessageAttribute";
        case MFn::kCompoundAttribute:
            return "kCompoundAttribute";
        case MFn::kMatrixAttribute:
            return "kMatrixAttribute";
        case MFn::kStringData:
            return "kStringData";
        case MFn::kMatrixData:
            return "kMatrixData";
        // Kinds without a case above share this name, so the text does not identify a kind
        // uniquely.
        default:
            return "kBase";
    }
}

bool HostObject::hasFn(MFn::Type t) const {
    return fnIsA(apiType(), t);
}

}  // namespace vorlanhost
