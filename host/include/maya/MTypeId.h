// Node type id.
#pragma once

#include <maya/MStatus.h>

// Keeps a node type id as one unsigned integer, 0 by default, compared by value.
class MTypeId {
public:
    MTypeId() = default;
    MTypeId(unsigned int id) : id_(id) {}
    // Only the low byte of id survives: prefix 0x1234 with id 0x105 gives 0x123405.
    MTypeId(unsigned int prefix, unsigned int id) : id_((prefix << 8) | (id & 0xff)) {}
    unsigned int id(MStatus* ReturnStatus = NULL) const {
        VORLANHOST_SET_STATUS(ReturnStatus, MStatus::kSuccess);
        return id_;
    }
    bool operator==(const MTypeId& o) const { return id_ == o.id_; }
    bool operator!=(const MTypeId& o) const { return id_ != o.id_; }

private:
    unsigned int id_ = 0;
};
