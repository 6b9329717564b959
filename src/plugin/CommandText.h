// Text of the host commands the plug-in runs: any node name or DAG path, whatever characters
// it holds, reads back as exactly one argument.
#pragma once

#include <maya/MString.h>

namespace vorlan {

// `text` wrapped in double quotes, with a backslash put before every double quote and every
// backslash inside it.
MString quoteCommandArgument(const MString& text);

}  // namespace vorlan
