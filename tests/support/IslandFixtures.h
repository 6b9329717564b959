// Tiny bind fixtures built in code: islands whose driver samples sit on small triangles of a
// synthetic body, so a test can move the body and know where every sample goes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/Math.h"
#include "core/record/BindData.h"

namespace vorlan::testing {

// Barycentric coordinates every fixture sample uses on its triangle.
constexpr double kFixtureBarycentric[3] = {0.2, 0.3, 0.5};

// Appends one body triangle per sample point (p, p + 0.1x, p + 0.1y, so all face +z) to
// `body`, and returns an island whose samples sit on them at kFixtureBarycentric with the
// given weight. driverNormal is +z with stability 1; center is the mean of the points.
BindIsland islandOnTriangles(const std::vector<Point>& samplePoints, std::vector<Point>& body,
                             double weight = 1.0);

// Where a sample of the fixture is on the (possibly moved) body.
Point samplePosition(const DriverSample& sample, const std::vector<Point>& body);

std::vector<Point> transformed(const std::vector<Point>& points, const Matrix4& m);

Matrix4 rigidMotion(const Quat& rotation, const Vec3& translation);

}  // namespace vorlan::testing
