// Loading and unloading plug-in libraries.
//
// Loading: the library is opened with dlopen (its own symbols kept local, so two builds of one
// plug-in do not share statics), must export the text MApiVersion of this host's major release
// and both entry points, and initializePlugin must succeed. A failed load leaves nothing behind:
// registrations the plug-in left in place are removed (with a warning) before the library closes.
//
// Unloading: refused while nodes of its types are in the scene. The undo queue is flushed first
// (it may hold the plug-in's commands and deleted nodes), then uninitializePlugin runs; its
// failure keeps the plug-in loaded.
#pragma once

#include <string>

#include <maya/MStatus.h>

namespace vorlanhost {

// path: a file path; or a name, looked up as "<name>.so" (unless it already says ".so") in the
// directories of MAYA_PLUG_IN_PATH, then in the plug-in folders of the modules on
// MAYA_MODULE_PATH (session/Modules.h), then by the dynamic loader's own search.
MStatus loadPlugin(const std::string& path, std::string* name, std::string* error);
MStatus unloadPlugin(const std::string& name, std::string* error);

}  // namespace vorlanhost
