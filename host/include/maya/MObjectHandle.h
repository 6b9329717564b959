// Weak handle to a host object. isAlive: the object still exists (a deleted node kept for undo is
// alive); isValid: alive and, for a node, currently part of the scene.
#pragma once

#include <memory>

#include <maya/MObject.h>

class MObjectHandle {
public:
    MObjectHandle() = default;
    MObjectHandle(const MObject& o);
    MObjectHandle(const MObjectHandle&) = default;
    MObjectHandle& operator=(const MObjectHandle&) = default;
    MObjectHandle& operator=(const MObject& o);

    MObject object() const;
    // The SDK returns a reference; this host keeps the last looked-up object to give one.
    const MObject& objectRef() const;
    bool isValid() const;
    bool isAlive() const { return !weak_.expired(); }
    unsigned int hashCode() const;
    static unsigned int objectHashCode(const MObject& o);

    bool operator==(const MObject& o) const;
    bool operator==(const MObjectHandle& o) const { return weak_.lock() == o.weak_.lock(); }
    bool operator!=(const MObject& o) const { return !(*this == o); }
    bool operator!=(const MObjectHandle& o) const { return !(*this == o); }

private:
    std::weak_ptr<vorlanhost::HostObject> weak_;
    mutable MObject ref_;
};
