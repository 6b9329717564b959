// Shared set-up for the plug-in's tests: the built vorlan.so loaded into the stand-in host for
// every test (and unloaded with an empty scene after it), creatures put into the scene from the
// tests' synthetic meshes, and the core pipeline on plain arrays as the oracle of what the node
// must produce.
#pragma once

#include <gtest/gtest.h>

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <vorlanhost/TestHost.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "core/bind/BindBuilder.h"
#include "core/bind/MeshSnapshot.h"
#include "core/deform/DeformPipeline.h"
#include "core/deform/IslandMeans.h"
#include "core/record/BindText.h"
#include "support/SyntheticCreature.h"

namespace vorlan {
// Short failure output for point lists.
inline void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}
}  // namespace vorlan

namespace plugintest {

using vorlan::Point;

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        vorlanhost::setEcho(false);
        vorlanhost::newScene();
        ok(std::string("loadPlugin \"") + VORLAN_PLUGIN_PATH + "\"");
    }
    void TearDown() override {
        vorlanhost::newScene();
        ok("unloadPlugin vorlan");
    }
    static std::vector<std::string> ok(const std::string& text) {
        const vorlanhost::CommandRun r = vorlanhost::run(text);
        EXPECT_TRUE(r.ok()) << text << (r.messages.empty() ? "" : " -> " + r.messages.back().text);
        return r.result;
    }
};

inline MPlug plugOf(const std::string& node, const std::string& attribute) {
    return MFnDependencyNode(vorlanhost::findNode(node)).findPlug(attribute.c_str(), true);
}

// Puts a snapshot into the scene as transform `name` with shape `name`Shape.
inline MDagPath addMesh(const std::string& name, const vorlan::MeshSnapshot& mesh) {
    std::vector<std::array<double, 3>> points;
    for (const Point& p : mesh.points) points.push_back({p.x, p.y, p.z});
    return vorlanhost::createMesh(name, points,
                                  {mesh.polygonVertexCounts.begin(), mesh.polygonVertexCounts.end()},
                                  {mesh.polygonVertexIds.begin(), mesh.polygonVertexIds.end()});
}

// The shape's points in object space, evaluated as a user's getAttr would.
inline std::vector<Point> shapePoints(const std::string& shape, MSpace::Space space = MSpace::kObject) {
    MPointArray points;
    // World space needs the shape's path.
    EXPECT_TRUE(MFnMesh(MDagPath::getAPathTo(vorlanhost::findNode(shape))).getPoints(points, space));
    std::vector<Point> out;
    for (unsigned int i = 0; i < points.length(); ++i) out.push_back({points[i].x, points[i].y, points[i].z});
    return out;
}

inline void setShapePoints(const std::string& shape, const std::vector<Point>& points) {
    MPointArray array;
    for (const Point& p : points) array.append(MPoint(p.x, p.y, p.z));
    ASSERT_TRUE(MFnMesh(vorlanhost::findNode(shape)).setPoints(array));
}

// A small creature: a bent tube body and plates on it, bound by the core's builder.
struct Creature {
    vorlan::MeshSnapshot body;
    vorlan::MeshSnapshot scales;
    std::string bindText;
};

inline Creature makeCreature(int plates = 60, bool tiled = false) {
    vorlan::testing::Tube tube;
    tube.rings = 16;
    tube.around = 12;
    tube.length = 6.0;
    vorlan::testing::Plates p;
    p.count = plates;
    p.radius = 0.3;
    p.tiled = tiled;
    Creature c;
    c.body = vorlan::testing::makeTubeBody(tube);
    c.scales = vorlan::testing::makePlates(tube, p);
    vorlan::BindOptions options;
    const vorlan::BuildResult built = vorlan::buildBind(c.scales, c.body, {}, options);
    EXPECT_TRUE(built.ok) << built.error;
    c.bindText = built.text;
    return c;
}

// The body bent further and twisted: every point moves, differently along the tube.
inline std::vector<Point> posedBody(const std::vector<Point>& rest, double amount = 1.0) {
    std::vector<Point> out;
    for (const Point& p : rest) {
        const double a = 0.08 * amount * p.x;
        const double c = std::cos(a), s = std::sin(a);
        out.push_back({p.x + 0.05 * amount * p.z, c * p.y - s * p.z, s * p.y + c * p.z + 0.1 * amount * p.x});
    }
    return out;
}

// What the node must produce: the core pipeline on plain arrays, for driven object-space points
// `restObject` of a mesh whose world matrix is `world`.
struct Oracle {
    vorlan::DeformSettings settings;
    double envelope = 1.0;
    std::vector<double> paint;  // deformer weights per vertex; empty = 1
    std::vector<double> spacingWeights, collisionWeights, spacingBias;  // per vertex; empty = default
    vorlan::Matrix4 world;
};

inline std::vector<Point> corePipeline(const std::string& bindText, const std::vector<Point>& driverWorld,
                                       std::vector<Point> restObject, const Oracle& o) {
    vorlan::BindData bind;
    std::string error;
    EXPECT_TRUE(vorlan::parseBindText(bindText, bind, error)) << error;
    vorlan::IslandWeightLists lists;
    lists.spacingWeights = vorlan::islandMeans(bind.scaleIds, bind.islands.size(), o.spacingWeights, 1.0);
    lists.collisionWeights = vorlan::islandMeans(bind.scaleIds, bind.islands.size(), o.collisionWeights, 1.0);
    lists.spacingBias = vorlan::islandMeans(bind.scaleIds, bind.islands.size(), o.spacingBias, 0.5);
    vorlan::FixedIslandWeights weights(lists);
    const vorlan::DeformFlags flags = vorlan::deformFlags(o.settings, bind);
    const vorlan::IslandTransforms transforms =
        vorlan::prepareIslandTransforms(bind, driverWorld, o.settings, flags, &weights);
    const vorlan::VertexPassContext context =
        vorlan::makeVertexPassContext(bind, transforms, o.settings, flags, o.world);
    std::vector<double> w(restObject.size());
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = (o.paint.empty() ? 1.0 : o.paint[i]) * o.envelope;
    vorlan::VertexArrays arrays;
    arrays.points = restObject.data();
    arrays.weights = w.data();
    arrays.count = restObject.size();
    vorlan::runVertexPass(context, arrays);
    return restObject;
}

}  // namespace plugintest
