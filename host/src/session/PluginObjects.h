// Objects a plug-in library created that the host holds outside the scene (draw overrides with
// their user data, draw and GPU registrations): released before the library closes, so no host
// structure keeps code or vtables of a closed library.
#pragma once

#include <string>

namespace vorlanhost {

// handle: the library's dlopen handle. Registrations the plug-in left in place are removed with
// a warning naming the plug-in.
void releaseLibraryObjects(void* handle, const std::string& pluginName);

}  // namespace vorlanhost
