// Reference-counted holders of OpenCL handles: MAutoCLEvent (cl_event), MAutoCLKernel
// (cl_kernel) and MAutoCLMem (cl_mem). A copy adds an OpenCL reference, destruction and reset()
// release one; the NoRef constructor and attach() take over a reference the caller owns;
// detach() hands the reference back to the caller. getReferenceForAssignment() releases what is
// held and returns the slot for an OpenCL call that creates a handle (e.g. the event of
// clEnqueueNDRangeKernel), which the holder then owns.
#pragma once

#include <clew/clew.h>

#include <utility>

namespace vorlanhost {

template <class X, cl_int (*Retain)(X), cl_int (*Release)(X), class Self>
class AutoCLHandle {
public:
    // Tag of the constructor that takes over the caller's reference.
    struct NoRef {};

    AutoCLHandle() = default;
    AutoCLHandle(const AutoCLHandle& o) : value_(o.value_) {
        if (value_) Retain(value_);
    }
    AutoCLHandle(X value, NoRef) : value_(value) {}
    AutoCLHandle& operator=(const AutoCLHandle& o) {
        if (o.value_) Retain(o.value_);
        if (value_) Release(value_);
        value_ = o.value_;
        return *this;
    }
    ~AutoCLHandle() { reset(); }

    X get() const { return value_; }
    bool isNull() const { return value_ == nullptr; }
    bool operator!() const { return isNull(); }
    void reset() {
        if (value_) Release(value_);
        value_ = nullptr;
    }
    void attach(X value) {
        if (value_ && value_ != value) Release(value_);
        value_ = value;
    }
    X detach() {
        X v = value_;
        value_ = nullptr;
        return v;
    }
    const X* getReadOnlyRef() const { return &value_; }
    X* getReferenceForAssignment() {
        reset();
        return &value_;
    }
    bool operator==(const Self& o) const { return value_ == o.value_; }
    bool operator==(X value) const { return value_ == value; }
    bool operator<(const Self& o) const { return value_ < o.value_; }
    void swap(Self& o) { std::swap(value_, o.value_); }

private:
    X value_ = nullptr;
};

}  // namespace vorlanhost

class MAutoCLEvent : public vorlanhost::AutoCLHandle<cl_event, clRetainEvent, clReleaseEvent, MAutoCLEvent> {
public:
    using AutoCLHandle::AutoCLHandle;
};

class MAutoCLKernel
    : public vorlanhost::AutoCLHandle<cl_kernel, clRetainKernel, clReleaseKernel, MAutoCLKernel> {
public:
    using AutoCLHandle::AutoCLHandle;
};

class MAutoCLMem
    : public vorlanhost::AutoCLHandle<cl_mem, clRetainMemObject, clReleaseMemObject, MAutoCLMem> {
public:
    using AutoCLHandle::AutoCLHandle;
};
