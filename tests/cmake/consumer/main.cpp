// Binds one square plate to a two-triangle body, moves the body and checks that the plate
// moved with it: the installed core alone, through its umbrella header.
#include <core/VorlanCore.h>

#include <cmath>
#include <cstdio>

// Exit code 0 means each corner landed within 1e-12 per coordinate of its moved rest position; a
// failed bind or a stray corner prints to stderr and returns 1.
int main() {
    using namespace vorlan;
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
    BindData bind;
    std::string error;
    // Parsing runs only after a successful build, so after a failed build error is still empty and
    // adds nothing to the message.
    if (!built.ok || !parseBindText(built.text, bind, error)) {
        std::fprintf(stderr, "bind failed: %s%s\n", built.error.c_str(), error.c_str());
        return 1;
    }
    const Vec3 move{0.5, -0.25, 2.0};
    std::vector<Point> driver;
    // Keeps the point order of the body that the bind was built against.
    for (const Point& p : body.points) driver.push_back(p + move);
    const DeformSettings settings;
    const DeformFlags flags = deformFlags(settings, bind);
    const IslandTransforms transforms = prepareIslandTransforms(bind, driver, settings, flags, nullptr);
    const VertexPassContext context = makeVertexPassContext(bind, transforms, settings, flags, Matrix4{});
    // The pass works in place on this copy of the rest positions. arrays holds a raw pointer into
    // it, so points must not be resized before the pass is done.
    std::vector<Point> points = scales.points;
    VertexArrays arrays;
    arrays.points = points.data();
    arrays.count = points.size();
    runVertexPass(context, arrays);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The first corner (0.1, 0.1, 0.01), for example, must end at (0.6, -0.15, 2.01).
        const Point expected = scales.points[i] + move;
        if (std::abs(points[i].x - expected.x) > 1e-12 || std::abs(points[i].y - expected.y) > 1e-12 ||
            std::abs(points[i].z - expected.z) > 1e-12) {
            std::fprintf(stderr, "point %zu did not follow the body\n", i);
            return 1;
        }
    }
    std::printf("plate followed the body\n");
    return 0;
}
