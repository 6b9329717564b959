/*
 * Finds a plug-in's library through its initializePlugin symbol, so the handle must still be open,
 * and warns with the number of draw override registrations it left behind.
 */
#include "PluginObjects.h"

#include <dlfcn.h>

#include "DrawOverrides.h"
#include "Host.h"

namespace vorlanhost {

void releaseLibraryObjects(void* handle, const std::string& pluginName) {
    const void* library = libraryOf(::dlsym(handle, "initializePlugin"));
    if (!library) return;
    const int left = releaseLibraryDrawOverrides(library);
    if (left > 0)
        Host::get().message(MessageKind::Warning, "'" + pluginName + "' left " + std::to_string(left) +
                                                      " draw override registrations; they were removed.");
}

}  // namespace vorlanhost
