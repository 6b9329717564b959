// A benchmark scene in the stand-in host with the vorlan plug-in loaded: the grid scene's body as
// quads, its islands as triangles, a vorlan node "vd" on the scales driven by the body, and the
// body's two poses as host arrays (shared by the plug-in's benchmarks).
#pragma once

#include <maya/MFnDependencyNode.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <vorlanhost/TestHost.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "core/record/BindText.h"
#include "core/record/Topology.h"

namespace vorlan::bench {

// Builds a complete host scene in one constructor: meshes are generated from the grid scene, their
// topology signatures are stored in the bind, and the bind is written as text onto a deformer
// node. The order matters, because the signatures must be in the bind before it is serialised, and
// the meshes must exist before the deformer and its connection are made. A failed host command or
// an unparsable bind throws, so a constructed object has passed those checks. Benchmarks then
// drive the node by setting the two prepared point arrays on the body in turn.
inline MPointArray toArray(const std::vector<Point>& points) {
    MPointArray out;
    out.setLength(static_cast<unsigned int>(points.size()));
    for (unsigned int i = 0; i < out.length(); ++i) out[i] = MPoint(points[i].x, points[i].y, points[i].z);
    return out;
}

struct PluginNodeScene {
    BenchScene scene;
    MObject body, scales;
    // Both keep the body mesh's vertex order and are converted up front, so switching poses in a
    // timed loop involves no conversion from Point.
    MPointArray rest, moved;

    PluginNodeScene(int islands, int verticesPerIsland)
        : scene(makeGridScene(islands, 16, verticesPerIsland)) {
        vorlanhost::setEcho(false);
        vorlanhost::newScene();
        // The path is quoted so that one containing spaces stays a single argument.
        if (!vorlanhost::run(std::string("loadPlugin \"") + VORLAN_PLUGIN_PATH + "\"").ok())
            throw std::runtime_error("cannot load the vorlan plug-in");
        // The body: the scene's grid of quads. The scales: every island's vertices as triangles.
        const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(scene.restBody.size()))));
        std::vector<std::array<double, 3>> bodyPoints, scalePoints;
        for (const Point& p : scene.restBody) bodyPoints.push_back({p.x, p.y, p.z});
        std::vector<int> bodyCounts, bodyIds, scaleCounts, scaleIds;
        // The body points must form a square grid stored row by row, since side is the rounded
        // square root of their count. 10000 points give side 100 and 99 x 99 quads.
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                bodyCounts.push_back(4);
                // Corners run around the quad's edge: with side 100, the first quad is 0, 1, 101,
                // 100. Row order would make it cross itself.
                for (int v : {y * side + x, y * side + x + 1, (y + 1) * side + x + 1, (y + 1) * side + x})
                    bodyIds.push_back(v);
            }
        for (const Point& p : scene.drivenPoints) scalePoints.push_back({p.x, p.y, p.z});
        // Each run of three points becomes its own triangle with no shared vertices, so 24
        // vertices per island give 8 triangles. The point count must be a multiple of 3, or the
        // last ids would pass the end.
        for (int v = 0; v < static_cast<int>(scalePoints.size()); v += 3) {
            scaleCounts.push_back(3);
            scaleIds.insert(scaleIds.end(), {v, v + 1, v + 2});
        }
        vorlanhost::createMesh("body", bodyPoints, bodyCounts, bodyIds);
        vorlanhost::createMesh("scales", scalePoints, scaleCounts, scaleIds);
        scene.bind.driverTopology = computeTopologySignature(static_cast<std::int32_t>(bodyPoints.size()),
                                                             {bodyCounts.begin(), bodyCounts.end()},
                                                             {bodyIds.begin(), bodyIds.end()});
        scene.bind.targetTopology = computeTopologySignature(static_cast<std::int32_t>(scalePoints.size()),
                                                             {scaleCounts.begin(), scaleCounts.end()},
                                                             {scaleIds.begin(), scaleIds.end()});
        const std::string text = writeBindText(scene.bind);
        BindData check;
        std::string error;
        // The parsed copy is used only for this check, which reports a bad bind here with the
        // parser's message.
        if (!parseBindText(text, check, error))
            throw std::runtime_error("bench bind does not parse: " + error);
        // The connection is attempted only if the deformer was created, as it refers to the node
        // by the name vd.
        if (!vorlanhost::run("deformer -type vorlan -name vd scales").ok() ||
            !vorlanhost::run("connectAttr bodyShape.worldMesh[0] vd.driverMesh").ok())
            throw std::runtime_error("cannot set up the vorlan node");
        MFnDependencyNode(vorlanhost::findNode("vd")).findPlug("bindData", true).setString(text.c_str());
        body = vorlanhost::findNode("bodyShape");
        scales = vorlanhost::findNode("scalesShape");
        rest = toArray(scene.restBody);
        moved = toArray(scene.movedBody);
    }
};

}  // namespace vorlan::bench
