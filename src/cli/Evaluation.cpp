/*
 * Loads a bind with its driven mesh, checks body meshes against them, and turns optional map files
 * into weights. loadEvaluation must run first, since the check and the maps both rely on the bind
 * and mesh it fills in.
 */
#include "cli/Evaluation.h"

#include "cli/CommandSupport.h"
#include "cli/ValueMap.h"
#include "core/record/Topology.h"
#include "io/FileIo.h"

namespace vorlan::cli {

namespace {

bool loadMap(const std::optional<std::string>& path, std::size_t count, std::vector<double>& values,
             std::string& error) {
    // A missing path is a success that leaves the list empty, which tells the caller to use a
    // default.
    values.clear();
    if (!path) return true;
    std::string text;
    return io::readTextFile(*path, text, error) && parseValueMap(text, *path, count, values, error);
}

}  // namespace

bool loadEvaluation(const std::string& bindPath, const std::string& scalesPath, Evaluation& eval,
                    std::string& error) {
    if (!loadBindFile(bindPath, eval.state.bind, error)) return false;
    if (!loadObjFile(scalesPath, eval.scales, error)) return false;
    // Kept so that checking many frames only has to work out each body's topology.
    eval.scalesTopology = objTopology(eval.scales);
    return true;
}

bool checkTopology(const Evaluation& eval, const io::ObjMesh& body, std::string& error) {
    return checkBindTopology(eval.state.bind, eval.scalesTopology, objTopology(body), error);
}

bool loadMaps(const MapArgs& maps, bool withWeights, Evaluation& eval, std::string& error) {
    const std::size_t n = eval.scales.vertexCount();
    std::vector<double> spacing, collision, bias;
    if (withWeights && !loadMap(maps.weights, n, eval.vertexWeights, error)) return false;
    if (!loadMap(maps.spacingWeights, n, spacing, error) ||
        !loadMap(maps.collisionWeights, n, collision, error) || !loadMap(maps.spacingBias, n, bias, error))
        return false;
    // Without a weights map, every vertex gets full weight.
    if (eval.vertexWeights.empty()) eval.vertexWeights.assign(n, 1.0);
    const BindData& bind = eval.state.bind;
    // Solver weights are per island, so the per-vertex maps are reduced to means.
    eval.state.islandWeights.spacingWeights = islandMeans(bind.scaleIds, bind.islands.size(), spacing, 1.0);
    eval.state.islandWeights.collisionWeights =
        islandMeans(bind.scaleIds, bind.islands.size(), collision, 1.0);
    eval.state.islandWeights.spacingBias = islandMeans(bind.scaleIds, bind.islands.size(), bias, 0.5);
    return true;
}

}  // namespace vorlan::cli
