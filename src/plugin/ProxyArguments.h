// The arguments of vorlanCreateProxy: the island scale, the proxy's name, the vertex budget per
// island and the target vorlan node.
#pragma once

#include <cstdint>

#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace vorlan {

struct ProxyArguments {
    double scale = 1.0;
    MString name;  // empty: the default name
    std::int32_t maxVertices = 16;
    MString target;
    bool hasTarget = false;  // false: the first selected node is the target
};

// Reads every argument as text and compares it exactly with the flag names, short and long; a
// flag's value is the next argument and a later flag overrides an earlier one. A refused value
// ("vorlanCreateProxy: -scale requires a positive number."), an unknown flag or a second target
// is shown with the host's error display and fails; a failed read of an argument fails with its
// status, unshown (the caller reports every failure through the API-error report).
MStatus parseProxyArguments(const MArgList& args, ProxyArguments& out);

}  // namespace vorlan
