// Module files: how the host finds plug-ins installed as modules.
//
// At start-up the host reads every "*.mod" file in the directories of MAYA_MODULE_PATH. A module
// entry is a line "+ [KEY:VALUE ...] name version path": the KEY:VALUE conditions (MAYAVERSION,
// PLATFORM, LOCALE) must all match this host or the entry and the lines under it are skipped;
// "-" instead of "+" disables the entry. A relative path is taken from the .mod file's folder.
// The module's "plug-ins" folder joins the plug-in search path, after MAYA_PLUG_IN_PATH's own
// directories; lines under the entry may move it ("plug-ins: sub/folder") or add more
// ("MAYA_PLUG_IN_PATH +:= relative", "MAYA_PLUG_IN_PATH += /absolute"). Other variables and
// folders (scripts, icons, presets) do not concern this host, which runs no UI scripts.
//
// The host reads the module path when a plug-in is looked up by name rather than once at
// start-up; in a batch session, where nothing changes the environment in between, the two agree.
#pragma once

#include <string>
#include <vector>

namespace vorlanhost {

// The plug-in folders that the modules of one .mod file's text add, in order. `modFolder` is the
// folder holding the file (relative module paths start there).
std::vector<std::string> modulePlugInFolders(const std::string& modText, const std::string& modFolder);

// Every folder the host searches for a plug-in named without a path: MAYA_PLUG_IN_PATH's
// directories, then those of the modules on MAYA_MODULE_PATH (their .mod files in name order),
// then the batch program's own folder when it set one (setLastPlugInFolder).
std::vector<std::string> plugInSearchFolders();

}  // namespace vorlanhost
