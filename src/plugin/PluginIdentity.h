// Who the plug-in says it is. The version is the project's (generated VorlanVersion.h, which the
// tool reads too) and the build identity comes from the build (VORLAN_BUILD_ID).
#pragma once

#include "VorlanVersion.h"
#ifndef VORLAN_BUILD_ID
#define VORLAN_BUILD_ID "unknown build"
#endif

namespace vorlan {

constexpr const char* kPluginVendor = "vorlan";

}  // namespace vorlan
