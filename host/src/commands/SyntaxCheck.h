// The check the host makes of a registered command's invocation against its declared syntax,
// before the command's doIt runs.
#pragma once

#include <string>

#include <maya/MArgList.h>
#include <maya/MSyntax.h>

namespace vorlanhost {

// True when `args` fits `syntax`; otherwise shows the host's message, naming the command, and
// returns false. What is checked:
//  - every unquoted item starting with '-' that is not a number is a flag, and must be declared
//    (short or long name): "<command>: Invalid flag '-x'";
//  - a flag takes the next items as its values, one per declared argument type, whatever they
//    look like: "<command>: Flag '-x' must be passed a value" when the list ends first, and
//    "<command>: Flag '-x' expects an integer, got 'v'." (a number, which must be finite, an
//    unsigned integer, true or false) when one does not convert, as the built-in commands say
//    it; strings and selection items take any text;
//  - the remaining items are the command's declared arguments (same type check), then its
//    objects: none for the kNone format, else within the declared minimum and maximum:
//    "<command>: Too many objects or values." / "<command>: Not enough objects or values.". No
//    objects with useSelectionAsDefault leaves the minimum to the selection, which the command
//    reads itself.
// A flag given twice is accepted (the command sees both); multi-use only matters to the command.
bool checkSyntax(const std::string& command, const MSyntax& syntax, const MArgList& args);

}  // namespace vorlanhost
