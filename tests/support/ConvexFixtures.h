// Small convex fixtures and brute-force references for collision tests and benchmarks.
// Header-only so the benchmarks can share it without linking the test support files.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/base/Math.h"
#include "core/record/BindData.h"
#include "core/solve/collision/CollisionShape.h"

namespace vorlan::fixtures {

using Triangle = std::array<std::int32_t, 3>;

// Outward triangles of the convex hull of points in general position (no four coplanar), by
// testing every triple: a triple is a face when all other points lie strictly on one side.
inline std::vector<Triangle> hullTriangles(const std::vector<Point>& p) {
    std::vector<Triangle> out;
    const auto n = static_cast<std::int32_t>(p.size());
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = i + 1; j < n; ++j)
            for (std::int32_t k = j + 1; k < n; ++k) {
                const Vec3 normal = cross(p[j] - p[i], p[k] - p[i]);
                int above = 0, below = 0;
                for (std::int32_t q = 0; q < n; ++q) {
                    if (q == i || q == j || q == k) continue;
                    (dot(p[q] - p[i], normal) > 0.0 ? above : below) += 1;
                }
                if (above == 0) out.push_back({i, j, k});
                if (below == 0) out.push_back({i, k, j});
            }
    return out;
}

inline Vec3 randomUnit(std::mt19937_64& rng) {
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (;;) {
        const Vec3 v{gauss(rng), gauss(rng), gauss(rng)};
        if (v.length() > 1e-3) return v.normalized();
    }
}

// A random rotation with a translation in [-range, range]^3.
inline Matrix4 randomPose(std::mt19937_64& rng, double range) {
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> shift(-range, range);
    const Quat q = Quat{gauss(rng), gauss(rng), gauss(rng), gauss(rng)}.normalized();
    Matrix4 m = q.asMatrix();
    m.setTranslation({shift(rng), shift(rng), shift(rng)});
    return m;
}

// Every bit of a shape, in one string: two shapes are the same exactly when these are.
inline std::string shapeBits(const Shape& s) {
    std::string bits;
    const auto add = [&bits](const void* data, std::size_t size) {
        bits.append(static_cast<const char*>(data), size);
    };
    const auto list = [&add](const auto& v) {
        const std::size_t n = v.size();
        add(&n, sizeof n);
        if (n > 0) add(v.data(), n * sizeof v[0]);
    };
    list(s.vertices);
    for (const auto& coordinates : s.coordinateArrays) list(coordinates);
    list(s.faceIntervals);
    list(s.faceAxes);
    list(s.edgeAxes);
    for (const EdgeCone& c : s.edgeCones) {
        add(&c.u1, sizeof c.u1);
        add(&c.u2, sizeof c.u2);
        add(&c.valid, sizeof c.valid);
    }
    list(s.edgeConeStart);
    list(s.edgeArcs);
    list(s.edges);
    for (const auto* v : {&s.boundsMin, &s.boundsMax}) add(v, sizeof *v);
    for (const auto* p : {&s.worldCentroid, &s.localCenter}) add(p, sizeof *p);
    for (double d : {s.epsilon, s.contactTolerance, s.minWidth, s.radiusSquared}) add(&d, sizeof d);
    for (bool b : {s.soaReady, s.exactHull}) add(&b, sizeof b);
    return bits;
}

// An island around the origin with one sample at the origin; footprint in the xy plane.
inline BindIsland baseIsland() {
    BindIsland island;
    island.footprintAxis = {1.0, 0.0, 0.0};
    island.footprintNormal = {0.0, 0.0, 1.0};
    island.driverNormal = {0.0, 0.0, 1.0};
    DriverSample s;
    s.weight = 1.0;
    island.samples.push_back(s);
    return island;
}

inline BindIsland hullIsland(const std::vector<Point>& points) {
    BindIsland island = baseIsland();
    island.collisionHull = points;
    island.collisionTriangles = hullTriangles(points);
    return island;
}

// Points on an ellipsoid with the given radii (in general position with probability 1).
inline std::vector<Point> ellipsoidPoints(std::mt19937_64& rng, int count, const Vec3& radii) {
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        const Vec3 u = randomUnit(rng);
        points.push_back({u.x * radii.x, u.y * radii.y, u.z * radii.z});
    }
    return points;
}

// A convex outline of points on an ellipse, counter-clockwise, in footprint coordinates.
inline std::vector<Point> ellipseOutline(std::mt19937_64& rng, int count, double rx, double ry) {
    std::uniform_real_distribution<double> angle(0.0, 2.0 * std::acos(-1.0));
    std::vector<double> angles(count);
    for (double& a : angles) a = angle(rng);
    std::sort(angles.begin(), angles.end());
    std::vector<Point> outline;
    for (double a : angles) outline.push_back({rx * std::cos(a), ry * std::sin(a), 0.0});
    return outline;
}

// The cube [-0.5, 0.5]^3 split into twelve outward triangles.
inline BindIsland unitCubeIsland() {
    std::vector<Point> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({(i & 1) - 0.5, ((i >> 1) & 1) - 0.5, ((i >> 2) & 1) - 0.5});
    BindIsland island = baseIsland();
    island.collisionHull = corners;
    island.collisionTriangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                 {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return island;
}

struct PlainResult {
    double depth = 0.0;       // what a penetration query must answer
    double minOverlap = 0.0;  // smallest overlap over the axes (negative when apart)
    double threshold = 0.0;   // the separation threshold of the pair
};

inline double projectionOverlap(const Shape& a, const Vec3& offsetA, const Shape& b, const Vec3& offsetB,
                                const Vec3& axis) {
    const double huge = std::numeric_limits<double>::max();
    double aMin = huge, aMax = -huge, bMin = huge, bMax = -huge;
    for (const Point& p : a.vertices) {
        const double d = dot(p.asVector() + offsetA, axis);
        aMin = std::min(aMin, d);
        aMax = std::max(aMax, d);
    }
    for (const Point& p : b.vertices) {
        const double d = dot(p.asVector() + offsetB, axis);
        bMin = std::min(bMin, d);
        bMax = std::max(bMax, d);
    }
    return std::min(aMax - bMin, bMax - aMin);
}

inline PlainResult finish(double minOverlap, const Shape& a, const Shape& b) {
    PlainResult r;
    r.minOverlap = minOverlap;
    r.threshold = std::max(a.epsilon, b.epsilon);
    r.depth = minOverlap <= r.threshold ? 0.0 : minOverlap;
    return r;
}

// The plain separating-axis test: every face axis of both shapes and every cross product of an
// edge axis of A with one of B, projected from scratch; no pruning, storage or cache.
inline PlainResult plainPenetration(const Shape& a, const Vec3& offsetA, const Shape& b,
                                    const Vec3& offsetB) {
    double best = std::numeric_limits<double>::max();
    for (const Vec3& axis : a.faceAxes)
        best = std::min(best, projectionOverlap(a, offsetA, b, offsetB, axis));
    for (const Vec3& axis : b.faceAxes)
        best = std::min(best, projectionOverlap(a, offsetA, b, offsetB, axis));
    for (const Vec3& ea : a.edgeAxes)
        for (const Vec3& eb : b.edgeAxes) {
            const Vec3 x = cross(ea, eb);
            if (x.lengthSquared() > 1e-24)
                best = std::min(best, projectionOverlap(a, offsetA, b, offsetB, x.normalized()));
        }
    return finish(best, a, b);
}

// Penetration from the vertices alone: the normal of every vertex triple of either shape and the
// cross product of every vertex difference of A with every one of B. This superset of the
// separating-axis candidates holds every face normal and edge-pair axis of the two hulls, so its
// minimum overlap is the exact depth whatever axis lists the shapes carry. O(n^4): small shapes.
inline PlainResult vertexPenetration(const Shape& a, const Vec3& offsetA, const Shape& b,
                                     const Vec3& offsetB) {
    double best = std::numeric_limits<double>::max();
    const auto consider = [&](const Vec3& x) {
        if (x.lengthSquared() > 1e-24)
            best = std::min(best, projectionOverlap(a, offsetA, b, offsetB, x.normalized()));
    };
    const auto differences = [](const Shape& s) {
        std::vector<Vec3> d;
        for (std::size_t i = 0; i < s.vertices.size(); ++i)
            for (std::size_t j = i + 1; j < s.vertices.size(); ++j)
                d.push_back(s.vertices[j] - s.vertices[i]);
        return d;
    };
    for (const Shape* s : {&a, &b}) {
        const auto& v = s->vertices;
        for (std::size_t i = 0; i < v.size(); ++i)
            for (std::size_t j = i + 1; j < v.size(); ++j)
                for (std::size_t k = j + 1; k < v.size(); ++k) consider(cross(v[j] - v[i], v[k] - v[i]));
    }
    const std::vector<Vec3> da = differences(a), db = differences(b);
    for (const Vec3& x : da)
        for (const Vec3& y : db) consider(cross(x, y));
    return finish(best, a, b);
}

}  // namespace vorlan::fixtures
