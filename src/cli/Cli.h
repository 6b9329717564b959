// The vorlan command line: subcommands bind, deform, report, inspect and demo.
#pragma once

#include <ostream>

namespace vorlan::cli {

// Parses the arguments and runs one command. Returns the exit status: 0 success, 1 error,
// 2 usage error (unknown flag, missing or extra argument). --help prints to `out` and returns 0.
int runVorlan(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal);

}  // namespace vorlan::cli
