// The arguments of vorlanBind: its option flags into BindOptions and the mesh names, in order.
#pragma once

#include <vector>

#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include "core/bind/BindBuilder.h"

namespace vorlan {

struct BindArguments {
    BindOptions options;
    std::vector<MString> meshNames;  // none, or the scales mesh then the body mesh
};

// Reads every argument as text and compares it with the flag names, short and long. A flag's
// value is the next argument; a later flag overrides an earlier one; any other argument that
// starts with "-" is an unknown flag, and the rest are mesh names. A refused value, an unknown
// flag, or a mesh name count other than 0 or 2 is shown with the host's error display
// ("vorlanBind: -sampleCount requires a positive integer.") and fails; a failed read of an
// argument is reported through the host's API-error report and returned.
MStatus parseBindArguments(const MArgList& args, BindArguments& out);

}  // namespace vorlan
