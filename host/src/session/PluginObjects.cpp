/*
 * Works out which loaded library a plug-in handle stands for and removes the draw override and GPU
 * deformer registrations that came from it, with a warning for each kind that had some left.
 */
#include "session/PluginObjects.h"

#include <dlfcn.h>

#include "gpu/GpuDeformers.h"
#include "session/Host.h"
#include "viewport/DrawOverrides.h"

namespace vorlanhost {

void releaseLibraryObjects(void* handle, const std::string& pluginName) {
    // Both registries are asked by load address, not by dlopen handle, so an address inside the
    // library is needed first.
    const void* library = libraryOf(::dlsym(handle, "initializePlugin"));
    if (!library) return;
    const int draws = releaseLibraryDrawOverrides(library);
    if (draws > 0)
        Host::get().message(MessageKind::Warning, "'" + pluginName + "' left " + std::to_string(draws) +
                                                      " draw override registrations; they were removed.");
    const int gpus = releaseLibraryGpuDeformers(library);
    if (gpus > 0)
        Host::get().message(MessageKind::Warning, "'" + pluginName + "' left " + std::to_string(gpus) +
                                                      " GPU deformer registrations; they were removed.");
}

}  // namespace vorlanhost
