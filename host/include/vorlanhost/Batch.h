// Running a command script as the host's batch mode does: every statement in order, its result
// echoed to stdout as "// Result: ... //", warnings and errors on stderr with the host's prefixes
// and the script's place ("// Error: file: scene.mel line 4: select: No object matches name:
// x"). The whole script is read first, so a syntax error anywhere runs nothing. The run stops at
// the first failing command unless told to keep going. Commands go on the undo queue, so a
// script may undo and redo.
#pragma once

#include <string>

namespace vorlanhost {

struct BatchRun {
    int statements = 0;  // statements run (failed ones included)
    int failures = 0;    // failed statements; a syntax error counts as one
    bool ok() const { return failures == 0; }
};

// `source` names the script in messages: a file path, or empty for text given on the command
// line (messages then say only the line).
BatchRun runScript(const std::string& text, const std::string& source, bool keepGoing);

// A folder searched for plug-ins named without a path after every folder the host itself
// searches (MAYA_PLUG_IN_PATH, then the modules): the batch program's own folder, where the
// build puts the plug-in. Empty: none.
void setLastPlugInFolder(const std::string& folder);

}  // namespace vorlanhost
