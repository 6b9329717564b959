#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "core/record/BindText.h"

namespace vorlan::cli {

int runInspectCommand(const std::string& bindFile, const Console& console) {
    BindData bind;
    std::string error;
    if (!loadBindFile(bindFile, bind, error)) return console.fail(error);
    std::size_t samples = 0;
    for (const BindIsland& island : bind.islands) samples += island.samples.size();
    // The parser accepts only the current format version, so a parsed text has that version.
    console.out << bindFile << ": vorlanBind " << kBindTextVersion << ", " << bind.vertexCount
                << " vertices, " << bind.islands.size() << " islands, " << samples << " samples, "
                << bind.spacingEdges.size() << " spacing edges, " << bind.collisionEdges.size()
                << " collision edges\n";
    return 0;
}

}  // namespace vorlan::cli
