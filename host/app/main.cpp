// vorlan-host: the stand-in host as a batch application. It runs a command script (a file, "-"
// for stdin, or -c TEXT) as the host's batch mode does (vorlanhost/Batch.h) and exits with 0 when
// every command succeeded, 1 when one failed, 2 when the arguments or the script file are wrong.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include <vorlanhost/Batch.h>

#include "io/FileIo.h"

namespace {

// A raw string, so the backslashes and quotes below are printed as they stand. A closing
// parenthesis directly followed by a double quote would end it early, so keep that pair out of the
// text. The options and exit statuses listed here are handled in main and must be changed together
// with it.
const char* kHelp =
    R"(usage: vorlan-host [-k] SCRIPT        run a command script (SCRIPT "-" reads stdin)
       vorlan-host [-k] -c TEXT       run the commands in TEXT
       vorlan-host -h                 this help

Runs commands of the host's command language as its batch mode does: statements end with ';'
and may run over several lines, "//" and "/* */" are comments, words in double quotes may hold
blanks and the escapes \" \\ \n \t. Each result is echoed to stdout as "// Result: ... //";
warnings and errors go to stderr as "// Warning: ..." and "// Error: ...", with the script's
file and line. Variables, expressions and procedures are not part of this host's language.

  -k, --keep-going   run the statements after a failed one too (the exit status still says 1)

Exit status: 0 when every command succeeded, 1 when one failed (the run stops there unless -k),
2 for wrong arguments or an unreadable script.

Plug-ins load by path or by name ("loadPlugin vorlan" finds vorlan.so) from the directories of
MAYA_PLUG_IN_PATH, then the plug-in folders of the modules on MAYA_MODULE_PATH (.mod files),
then this program's own directory, where the build puts the plug-in.

Commands:
  file -import [-type "OBJ"] [-namespace NS] [-returnNewNodes] [-options "mo=0|1"] PATH
  file -exportSelected [-type "OBJexport"] [-force] PATH      file -new
  select [-add|-deselect|-toggle|-clear] OBJECTS    ls [-selection] [-type T] [-long] [PATTERNS]
  listRelatives [-shapes|-parent|-allDescendents] [-fullPath] OBJECTS
  rename [OLD] NEW    delete [OBJECTS]    createNode TYPE [-name N] [-parent P]
  getAttr [-type|-size|-asString] PLUG    setAttr PLUG VALUES [-type "string"]
  connectAttr [-force] SRC DST    disconnectAttr SRC DST    listConnections    nodeType    objExists
  xform [-query] [-worldSpace|-objectSpace] [-relative] [-translation X Y Z] [-rotation X Y Z]
        [-scale X Y Z] [-matrix ...] [OBJECTS]      (angles in degrees)
  undo    redo    refresh
  evaluationManager -mode "off"|"serial"|"parallel"    evaluator -name "deformer" -enable true|false
  viewPlace [-eye X Y Z] [-lookAt X Y Z] [-up X Y Z] [-fieldOfView DEG] [-ortho|-perspective]
  viewFit [-allObjects] [-fitFactor F] [OBJECTS]
  playblast -completeFilename PATH.png|PATH.svg [-widthHeight W H] [-percent P] [-viewer false]
  loadPlugin [-quiet] PATH|NAME    unloadPlugin NAME    deformer    sets    polyReduce    makePaintable
)";

// Returns the exit status so that main can report and leave in one statement. It writes to stderr,
// which keeps stdout free for results.
int usage(const std::string& message) {
    std::cerr << "vorlan-host: " << message << "\n(vorlan-host -h explains the usage)\n";
    return 2;
}

// The directory holding this program, or empty.
std::string programDirectory() {
    char buffer[4096];
    // readlink does not add a terminating zero, so the string below is built from the returned
    // length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    const std::string path(buffer, static_cast<size_t>(n));
    // "/opt/build/vorlan-host" gives "/opt/build", without the trailing slash.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

// Reads the arguments from left to right, loading the script text as soon as it is met, and runs
// it only after the whole command line has been accepted. A wrong argument after the script
// therefore still stops the run before the first command.
int main(int argc, char** argv) {
    bool keepGoing = false;
    std::string text, source;
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help takes effect when the loop reaches it, so an error in an earlier argument wins over
        // it.
        if (arg == "-h" || arg == "--help") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "-k" || arg == "--keep-going") {
            keepGoing = true;
            continue;
        }
        // Placed after the help and keep-going tests, so -k may follow the script. Anything else
        // after it, even an unknown option, is reported as one too many.
        if (haveScript) return usage("give one script: '" + arg + "' is one too many.");
        if (arg == "-c") {
            if (i + 1 >= argc) return usage("-c needs the command text.");
            // Takes the next argument whatever it looks like, so "-c -k" runs the text "-k" and
            // does not set keepGoing. source stays empty, as there is no file to name.
            text = argv[++i];
        } else if (arg == "-") {
            // Reads stdin to its end before anything runs, so commands typed there are not
            // executed one at a time.
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
            source = "<stdin>";
        } else if (arg.size() > 1 && arg[0] == '-') {
            // The lone "-" was handled above, so what arrives here is a dash with something after
            // it. A script whose name starts with a dash can be given as "./-name".
            return usage("unknown option '" + arg + "'.");
        } else {
            std::string error;
            if (!vorlan::io::readTextFile(arg, text, error)) {
                std::cerr << "vorlan-host: " << error << "\n";
                return 2;
            }
            source = arg;
        }
        // A separate flag is needed because the text may be empty: -c "" counts as a script, while
        // no script at all is a usage error.
        haveScript = true;
    }
    if (!haveScript) return usage("give a script file or -c TEXT.");

    // Plug-ins named without a path are also looked for beside this program, last.
    vorlanhost::setLastPlugInFolder(programDirectory());
    // The folder has to be set before this call, since the script itself may contain loadPlugin. A
    // failed run gives 1, which keeps 2 for the argument and file errors above.
    return vorlanhost::runScript(text, source, keepGoing).ok() ? 0 : 1;
}
