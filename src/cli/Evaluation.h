// What deform and report share: the bind, the driven rest mesh, the topology check against a
// posed body, and the per-vertex maps reduced to the per-island lists the solver reads.
#pragma once

#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/CoreCalls.h"
#include "io/Obj.h"

namespace vorlan::cli {

struct Evaluation {
    // The driven rest mesh; its positions are the rest points the deform moves (the vertex pass
    // reads x, y and z only, and the written file keeps each point's own w).
    io::ObjMesh scales;
    TopologySignature scalesTopology;
    DeformState state;
    std::vector<double> vertexWeights;  // paint weights, one per driven vertex (default 1)
};

// Reads the bind text and the driven rest mesh.
bool loadEvaluation(const std::string& bindPath, const std::string& scalesPath, Evaluation& eval,
                    std::string& error);

// The deformer's topology check of the bind against the driven mesh and a posed body; false with
// the deformer's message ("Driver mesh topology does not match the bind. ...").
bool checkTopology(const Evaluation& eval, const io::ObjMesh& body, std::string& error);

// Reads the map files given (each must hold one value per driven vertex) and fills the
// per-island lists and the vertex weights. `--weights` is read only when `withWeights`.
bool loadMaps(const MapArgs& maps, bool withWeights, Evaluation& eval, std::string& error);

}  // namespace vorlan::cli
