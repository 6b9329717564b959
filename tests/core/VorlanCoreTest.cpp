// The umbrella header alone is enough to bind, fit and deform: it compiles on its own and its
// public API carries a plate from bind to moved points.
#include "core/VorlanCore.h"

#include <gtest/gtest.h>

namespace vorlan {
namespace {

TEST(VorlanCore, UmbrellaHeaderCarriesABindToMovedPoints) {
    // One square plate lying on a two-triangle body, then the body is moved rigidly.
    MeshSnapshot scales;
    scales.points = {Point{0.1, 0.1, 0.01}, Point{0.3, 0.1, 0.01}, Point{0.3, 0.3, 0.01},
                     Point{0.1, 0.3, 0.01}};
    scales.polygonVertexCounts = {4};
    scales.polygonVertexIds = {0, 1, 2, 3};
    MeshSnapshot body;
    body.points = {Point{-1, -1, 0}, Point{1, -1, 0}, Point{1, 1, 0}, Point{-1, 1, 0}};
    body.polygonVertexCounts = {4};
    body.polygonVertexIds = {0, 1, 2, 3};
    const BuildResult built = buildBind(scales, body, ClosestPolygonQuery{}, BindOptions{});
    ASSERT_TRUE(built.ok) << built.error;
    BindData bind;
    std::string error;
    ASSERT_TRUE(parseBindText(built.text, bind, error)) << error;

    const Vec3 move{0.5, -0.25, 2.0};
    std::vector<Point> driver;
    for (const Point& p : body.points) driver.push_back(p + move);
    const DeformSettings settings;
    const DeformFlags flags = deformFlags(settings, bind);
    const IslandTransforms transforms = prepareIslandTransforms(bind, driver, settings, flags, nullptr);
    const VertexPassContext context = makeVertexPassContext(bind, transforms, settings, flags, Matrix4{});
    std::vector<Point> points = scales.points;
    VertexArrays arrays;
    arrays.points = points.data();
    arrays.count = points.size();
    runVertexPass(context, arrays);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point expected = scales.points[i] + move;
        EXPECT_NEAR(points[i].x, expected.x, 1e-12);
        EXPECT_NEAR(points[i].y, expected.y, 1e-12);
        EXPECT_NEAR(points[i].z, expected.z, 1e-12);
    }
}

}  // namespace
}  // namespace vorlan
