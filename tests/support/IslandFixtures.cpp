/*
 * Builds bind islands over small synthetic triangles, and the motions that tests apply to them.
 * Each sample's triangle is appended to the caller's body, so several islands can share one body
 * and keep valid vertex ids. Rest points come from the same barycentric sum that tests later run
 * on a moved body.
 */
#include "support/IslandFixtures.h"

namespace vorlan::testing {

BindIsland islandOnTriangles(const std::vector<Point>& samplePoints, std::vector<Point>& body,
                             double weight) {
    BindIsland island;
    Vec3 sum;
    for (const Point& p : samplePoints) {
        const auto first = static_cast<std::int32_t>(body.size());
        body.push_back(p);
        body.push_back(p + Vec3{0.1, 0.0, 0.0});
        body.push_back(p + Vec3{0.0, 0.1, 0.0});
        DriverSample sample;
        sample.vertexIds = {{first, first + 1, first + 2}};
        sample.barycentric = {{kFixtureBarycentric[0], kFixtureBarycentric[1], kFixtureBarycentric[2]}};
        // Needs the three vertices already in `body`. For p at the origin this gives (0.03, 0.05,
        // 0), not p itself.
        sample.restPoint = samplePosition(sample, body);
        sample.weight = weight;
        island.samples.push_back(sample);
        sum += p.asVector();
    }
    // With no samples the center keeps its default, which avoids dividing by zero.
    if (!samplePoints.empty()) island.center = Point(sum / static_cast<double>(samplePoints.size()));
    island.driverNormal = {0.0, 0.0, 1.0};
    island.driverNormalStability = 1.0;
    return island;
}

Point samplePosition(const DriverSample& sample, const std::vector<Point>& body) {
    Vec3 p;
    for (int k = 0; k < 3; ++k)
        p += body[static_cast<std::size_t>(sample.vertexIds[k])].asVector() * sample.barycentric[k];
    return Point(p);
}

std::vector<Point> transformed(const std::vector<Point>& points, const Matrix4& m) {
    std::vector<Point> out;
    out.reserve(points.size());
    for (const Point& p : points) out.push_back(p * m);
    return out;
}

Matrix4 rigidMotion(const Quat& rotation, const Vec3& translation) {
    Matrix4 m = rotation.asMatrix();
    m.setTranslation(translation);
    return m;
}

}  // namespace vorlan::testing
