/*
 * Turns short island specs and index pairs into the bind data and poses a solver test needs.
 * Islands and poses are pushed together, so index i means the same island in both, and edge pairs
 * use those indices.
 */
#include "support/SolverFixtures.h"

namespace vorlan::testing {

SolverScene solverScene(const std::vector<IslandSpec>& islands,
                        const std::vector<std::pair<int, int>>& spacingEdges,
                        const std::vector<std::pair<int, int>>& collisionEdges) {
    SolverScene scene;
    for (const IslandSpec& wanted : islands) {
        BindIsland island;
        island.center = wanted.rest;
        scene.bind.islands.push_back(island);
        IslandPose pose;
        pose.valid = wanted.valid;
        pose.matrix = Matrix4::translation(wanted.move);
        pose.normal = wanted.normal;
        scene.poses.push_back(pose);
    }
    // Every edge gets rest distance 1.0 whatever the centers are, so islands placed 3 apart still
    // have a rest distance of 1.
    auto edges = [&](const std::vector<std::pair<int, int>>& in) {
        std::vector<NeighborEdge> out;
        for (const auto& [a, b] : in) {
            NeighborEdge e;
            e.a = a;
            e.b = b;
            e.restDistance = 1.0;
            out.push_back(e);
        }
        return out;
    };
    scene.bind.spacingEdges = edges(spacingEdges);
    scene.bind.collisionEdges = edges(collisionEdges);
    return scene;
}

SolveSettings spacingSettings(double relaxation, int iterations, double tangentBlend) {
    SolveSettings s;
    s.relaxation = relaxation;
    s.relaxationIterations = iterations;
    s.tangentBlend = tangentBlend;
    return s;
}

}  // namespace vorlan::testing
