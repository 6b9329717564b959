// One step of a plug's attribute path: an attribute and, for an array attribute, the logical
// index of the element (kNoIndex for the whole array or for a non-array attribute).
#pragma once

#include <maya/MApiNamespace.h>

namespace vorlanhost {

struct PlugStep {
    static constexpr int kNoIndex = -1;
    const AttrDef* attr = nullptr;
    int index = kNoIndex;
    bool operator==(const PlugStep& o) const { return attr == o.attr && index == o.index; }
    bool operator!=(const PlugStep& o) const { return !(*this == o); }
    // Any strict order, for sets keyed by path (ordering by address is fine there).
    bool operator<(const PlugStep& o) const { return attr != o.attr ? attr < o.attr : index < o.index; }
};

}  // namespace vorlanhost
