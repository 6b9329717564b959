// The tool's calls into the core, one small function per job. Everything around them (files,
// flags, maps, frames, output) is the tool's own plumbing; these functions only convert the
// tool's records to the core's and back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/Settings.h"
#include "core/base/Math.h"
#include "core/bind/MeshSnapshot.h"
#include "core/deform/DeformPipeline.h"
#include "core/record/BindData.h"
#include "io/Obj.h"

namespace vorlan::cli {

// Topology signature of an OBJ mesh: its vertex count and its faces' vertex ids in file order.
TopologySignature objTopology(const io::ObjMesh& mesh);

// Positions with w = 1 (OBJ's optional w is a curve weight and plays no part in a polygon mesh).
std::vector<Point> objPoints(const io::ObjMesh& mesh);

struct BindRun {
    bool ok = false;
    std::string error;  // the bind builder's message
    std::string text;   // the bind text
    std::uint32_t islandCount = 0;
};

// The mesh as the bind builder reads it: points (w = 1), polygon sizes and vertex ids.
MeshSnapshot meshSnapshot(const io::ObjMesh& mesh);

// Builds the bind of `scales` (the driven mesh at rest) to `body`, both in world space.
BindRun runBind(const io::ObjMesh& scales, const io::ObjMesh& body, const BindSettings& settings);
BindRun runBind(const MeshSnapshot& scales, const MeshSnapshot& body, const BindSettings& settings);

// The bind record alone, for a caller that streams its text (writeBindText with a sink).
struct BindRecordRun {
    bool ok = false;
    std::string error;  // the bind builder's message
    BindData bind;
};
BindRecordRun runBindRecord(const MeshSnapshot& scales, const MeshSnapshot& body,
                            const BindSettings& settings);

// What one deform keeps between frames: the parsed bind (whose contact cache the solver reuses
// while bind and settings stay the same) and the per-island weight lists.
struct DeformState {
    BindData bind;
    IslandWeightLists islandWeights;  // per-island means of the painted maps
};

// One evaluated frame.
struct DeformedFrame {
    std::vector<Point> points;  // one per driven vertex, in object (= world) space
    // Per island: the linear part (rows 0..2) of the map from rest to current applied to its
    // vertices (island scale, then the final rotation); identity for islands not moved.
    std::vector<Matrix4> islandLinear;
    std::vector<std::uint8_t> islandMoved;  // 1 when the island's pose is valid
};

// Deforms the driven rest points by the posed body points, as the deformer's CPU path does with
// an identity world matrix. `vertexWeights` holds one paint weight per driven vertex (the
// envelope is applied here). The bind's topology has been checked by the caller.
bool deformFrame(DeformState& state, const std::vector<Point>& bodyPoints,
                 const std::vector<Point>& restPoints, const DeformerSettings& settings,
                 const std::vector<double>& vertexWeights, DeformedFrame& out, std::string& error);

// The contact report JSON of the deformer in this state, for the posed body points.
bool contactReport(DeformState& state, const std::vector<Point>& bodyPoints, const DeformerSettings& settings,
                   std::string& json, std::string& error);

}  // namespace vorlan::cli
