/*
 * Copies Maya arrays and matrices to the core's types and back, entry by entry in index order, so
 * a vertex or polygon has the same index on both sides. Outputs are sized from their input first,
 * and empty input gives empty output.
 */
#include "plugin/HostConvert.h"

namespace vorlan {

std::vector<std::int32_t> toInt32Vector(const MIntArray& values) {
    std::vector<std::int32_t> out(values.length());
    for (unsigned int i = 0; i < values.length(); ++i) out[i] = values[i];
    return out;
}

std::vector<Point> toPoints(const MPointArray& points) {
    std::vector<Point> out(points.length());
    for (unsigned int i = 0; i < points.length(); ++i) {
        const MPoint& p = points[i];
        // w is carried along as it is, neither divided out nor assumed to be 1.
        out[i] = Point{p.x, p.y, p.z, p.w};
    }
    return out;
}

MIntArray toMIntArray(const std::vector<std::int32_t>& values) {
    MIntArray out(static_cast<unsigned int>(values.size()), 0);
    for (unsigned int i = 0; i < out.length(); ++i) out[i] = values[i];
    return out;
}

MFloatArray toMFloatArray(const std::vector<float>& values) {
    MFloatArray out(static_cast<unsigned int>(values.size()), 0.0f);
    for (unsigned int i = 0; i < out.length(); ++i) out[i] = values[i];
    return out;
}

MPointArray toMPointArray(const std::vector<Point>& points) {
    MPointArray out(static_cast<unsigned int>(points.size()));
    for (unsigned int i = 0; i < out.length(); ++i)
        out[i] = MPoint(points[i].x, points[i].y, points[i].z, points[i].w);
    return out;
}

Matrix4 toMatrix4(const MMatrix& matrix) {
    Matrix4 out;
    // No transpose: a translation in x at (3, 0) lands in m[3][0].
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c) out.m[r][c] = matrix(r, c);
    return out;
}

}  // namespace vorlan
