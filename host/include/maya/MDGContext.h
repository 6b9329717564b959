// Evaluation context. The normal context evaluates into the nodes' own data and caches results
// until something upstream is dirtied. Any other context (a time) evaluates into a scratch copy
// of each node's data that lives as long as the context object (and its copies): every computed
// plug is recomputed once per context and the normal data is left untouched.
#pragma once

#include <memory>

#include <maya/MStatus.h>
#include <maya/MTime.h>

class MDGContext {
public:
    // The normal context.
    MDGContext();
    MDGContext(const MTime& when);
    MDGContext(const MDGContext&) = default;
    MDGContext& operator=(const MDGContext&) = default;

    bool isNormal(MStatus* ReturnStatus = NULL) const;
    bool isCurrent(MStatus* ReturnStatus = NULL) const;
    MStatus getTime(MTime& out) const;
    // The context plug reads use when none is given.
    static const MDGContext current();
    // Makes this context current; returns the previous one so that the caller can restore it.
    const MDGContext makeCurrent(MStatus* ReturnStatus = NULL) const;

#ifdef VORLAN_HOST_INTERNALS
    static MDGContext fsNormal;
    explicit MDGContext(std::shared_ptr<vorlanhost::DataBlockState> state);
    const std::shared_ptr<vorlanhost::DataBlockState>& state() const {
        return state_;
    }
#endif

private:
    std::shared_ptr<vorlanhost::DataBlockState> state_;  // null for the normal context
    MTime time_;
};
