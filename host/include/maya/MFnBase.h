// Base of the function sets: a function set is attached to one host object and reads or edits
// it. Attaching to an object of the wrong kind fails with kInvalidParameter.
#pragma once

#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

class MFnBase {
public:
    MFnBase() = default;
    virtual ~MFnBase() = default;

#ifdef VORLAN_HOST_INTERNALS
    bool hasObj(MFn::Type t) const {
        return object_.hasFn(t);
    }
    bool hasObj(const MObject& o) const {
        return !o.isNull() && compatible(o);
    }
    MObject object(MStatus* ReturnStatus = NULL) const {
        VORLANHOST_SET_STATUS(ReturnStatus, MStatus::kSuccess);
        return object_;
    }
    MStatus setObject(MObject& object) {
        return attach(object);
    }
    MStatus setObject(const MObject& object) {
        return attach(object);
    }
#endif

protected:
    // Whether this set can attach to o; subclasses name the kind they need.
    virtual bool compatible(const MObject& o) const {
        return !o.isNull();
    }
#ifdef VORLAN_HOST_INTERNALS
    MStatus attach(const MObject& o) {
        if (o.isNull() || !compatible(o)) {
            object_ = MObject();
            return MStatus::kInvalidParameter;
        }
        object_ = o;
        return MStatus::kSuccess;
    }
#endif
    MObject object_;
};
