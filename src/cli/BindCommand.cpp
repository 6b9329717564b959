#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/CoreCalls.h"
#include "core/base/Parallel.h"
#include "core/record/BindText.h"
#include "io/FileIo.h"

namespace vorlan::cli {

int runBindCommand(const BindArgs& args, const Console& console) {
    // Options first, as the bind command parses its flags before it looks at any mesh.
    BindSettings settings;
    std::string error;
    if (!readBindSettings(args.settings, settings, error)) return console.fail(error);

    // The two files are read and converted side by side, each into its own slot; the scales'
    // problem is reported first when both have one, as reading them in turn would.
    const std::string* paths[2] = {&args.scales, &args.body};
    MeshSnapshot meshes[2];
    std::string errors[2];
    forEachIndex(2, 2, Execution::Automatic, [&](std::size_t f) {
        io::ObjMesh mesh;
        if (loadObjFile(*paths[f], mesh, errors[f])) meshes[f] = meshSnapshot(mesh);
    });
    for (const std::string& problem : errors) {
        if (!problem.empty()) return console.fail(problem);
    }
    const MeshSnapshot& scales = meshes[0];
    const MeshSnapshot& body = meshes[1];

    if (console.progress)
        console.err << "vorlan bind: binding " << scales.points.size() << " scale vertices to a body of "
                    << body.polygonVertexCounts.size() << " polygons..." << std::endl;
    const BindRecordRun run = runBindRecord(scales, body, settings);
    if (!run.ok) return console.fail(run.error);
    // The text goes to the file as it is written, a few thousand islands at a time: a large
    // creature's runs to hundreds of megabytes, which need not be held (and touched) in memory.
    const auto writeText = [&run](const io::ContentSink& sink) { return writeBindText(run.bind, sink); };
    if (!io::writeFileAtomically(args.output, writeText, error)) return console.fail(error);
    // The command names its new node where the tool names the file it wrote.
    console.out << bindSummary(args.output, static_cast<std::uint32_t>(run.bind.islands.size()), settings)
                << '\n';
    return 0;
}

}  // namespace vorlan::cli
