// Opaque handle to anything the host owns: a node, an attribute, a data value, a component, a
// plug-in. Copies refer to the same host object.
#pragma once

#include <memory>

#include <maya/MApiNamespace.h>
#include <maya/MFn.h>

class MObject {
public:
    MObject() = default;
    MObject(const MObject&) = default;
    MObject& operator=(const MObject&) = default;
    ~MObject() = default;

    bool hasFn(MFn::Type type) const;
    bool isNull() const { return !impl_; }
    MFn::Type apiType() const;
    const char* apiTypeStr() const;
    bool operator==(const MObject& o) const { return impl_ == o.impl_; }
    bool operator!=(const MObject& o) const { return impl_ != o.impl_; }

    static MObject kNullObj;

#ifdef VORLAN_HOST_INTERNALS
    // Wrap and unwrap the owned object.
    explicit MObject(std::shared_ptr<vorlanhost::HostObject> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<vorlanhost::HostObject>& impl() const {
        return impl_;
    }
#endif

private:
    std::shared_ptr<vorlanhost::HostObject> impl_;
};
