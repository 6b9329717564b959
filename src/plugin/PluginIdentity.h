// Who the plug-in says it is. The version and build identity come from the build
// (VORLAN_PLUGIN_VERSION, VORLAN_BUILD_ID), so the tool and the plug-in report the same version.
#pragma once

#ifndef VORLAN_PLUGIN_VERSION
#error "VORLAN_PLUGIN_VERSION must be defined by the build"
#endif
#ifndef VORLAN_BUILD_ID
#define VORLAN_BUILD_ID "unknown build"
#endif

namespace vorlan {

constexpr const char* kPluginVendor = "vorlan";

}  // namespace vorlan
