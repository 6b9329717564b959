// Everything an MObject can refer to derives from HostObject. The kind hierarchy (a mesh is a
// shape is a DAG node is a dependency node ...) is answered by fnIsA.
#pragma once

#include <memory>

#include <maya/MFn.h>
#include <maya/MObject.h>

namespace vorlanhost {

struct HostObject : std::enable_shared_from_this<HostObject> {
    virtual ~HostObject() = default;
    virtual MFn::Type apiType() const = 0;
    virtual bool hasFn(MFn::Type t) const;
    MObject object() { return MObject(shared_from_this()); }
};

// Whether kind `type` is `base` or derives from it.
bool fnIsA(MFn::Type type, MFn::Type base);
const char* fnName(MFn::Type type);

// The object behind an MObject as a given host class, or null.
template <class T>
T* as(const MObject& o) {
    return dynamic_cast<T*>(o.impl().get());
}
template <class T>
std::shared_ptr<T> asShared(const MObject& o) {
    return std::dynamic_pointer_cast<T>(o.impl());
}

}  // namespace vorlanhost
