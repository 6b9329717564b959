#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/CoreCalls.h"
#include "io/FileIo.h"

namespace vorlan::cli {

int runBindCommand(const BindArgs& args, const Console& console) {
    // Options first, as the bind command parses its flags before it looks at any mesh.
    BindSettings settings;
    std::string error;
    if (!readBindSettings(args.settings, settings, error)) return console.fail(error);

    io::ObjMesh scales, body;
    if (!loadObjFile(args.scales, scales, error) || !loadObjFile(args.body, body, error))
        return console.fail(error);

    if (console.progress)
        console.err << "vorlan bind: binding " << scales.vertexCount() << " scale vertices to a body of "
                    << body.faceCount() << " polygons..." << std::endl;
    const BindRun run = runBind(scales, body, settings);
    if (!run.ok) return console.fail(run.error);
    if (!io::writeFileAtomically(args.output, run.text, error)) return console.fail(error);
    // The command names its new node where the tool names the file it wrote.
    console.out << bindSummary(args.output, run.islandCount, settings) << '\n';
    return 0;
}

}  // namespace vorlan::cli
