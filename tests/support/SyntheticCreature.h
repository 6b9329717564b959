// Synthetic creatures for bind tests and benchmarks: a body that is a bent tube of quads (with
// the two-triangles-per-quad triangulation a host would give), and a scales mesh of small plates
// (prisms, 12-sided by default) lying on it, some overlapping their neighbours.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/bind/MeshSnapshot.h"

namespace vorlan::testing {

inline Vec3 perpendicular(const Vec3& n) {
    const Vec3 a = std::fabs(n.x) < 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
    return (a - n * dot(a, n)).normalized();
}

struct Tube {
    int rings = 40;     // quads along the tube
    int around = 24;    // quads around it
    double bend = 1.2;  // radians the centerline turns
    double length = 12.0;

    // Surface point and outward normal at u in [0, 1] along, v in [0, 2 pi) around.
    void frame(double u, double v, Point& point, Vec3& normal) const {
        const double bendRadius = length / bend;
        const double a = bend * u;
        const Vec3 center{bendRadius * std::sin(a), 0.0, bendRadius * (1.0 - std::cos(a))};
        const Vec3 tangent{std::cos(a), 0.0, std::sin(a)};
        const Vec3 n1{0.0, 1.0, 0.0};
        const Vec3 n2 = cross(tangent, n1);
        const double r = 1.0 + 0.25 * std::sin(3.0 * u * 3.141592653589793);
        normal = n1 * std::cos(v) + n2 * std::sin(v);
        point = Point(center + normal * r);
    }
};

// Open tube (no caps), quads wound outward, triangulated as a host would.
inline MeshSnapshot makeTubeBody(const Tube& tube, bool withTriangulation = true) {
    MeshSnapshot body;
    const double twoPi = 6.283185307179586;
    for (int i = 0; i <= tube.rings; ++i) {
        for (int j = 0; j < tube.around; ++j) {
            Point p;
            Vec3 n;
            tube.frame(static_cast<double>(i) / tube.rings, twoPi * j / tube.around, p, n);
            body.points.push_back(p);
        }
    }
    for (int i = 0; i < tube.rings; ++i) {
        for (int j = 0; j < tube.around; ++j) {
            const int a = i * tube.around + j, b = i * tube.around + (j + 1) % tube.around;
            const int c = b + tube.around, d = a + tube.around;
            body.polygonVertexCounts.push_back(4);
            body.polygonVertexIds.insert(body.polygonVertexIds.end(), {a, d, c, b});
            if (withTriangulation) {
                body.triangleCounts.push_back(2);
                body.triangleVertexIds.insert(body.triangleVertexIds.end(), {a, d, c, a, c, b});
            }
        }
    }
    return body;
}

struct Plates {
    int count = 200;
    double radius = 0.25;     // plate radius
    double thickness = 0.02;  // 0 gives flat plates (no collision hull)
    double lift = 0.01;       // height of the plate's underside above the body
    bool scattered = true;    // random placement (scattered ids) or a grid in id order
    unsigned seed = 11;
    // A regular grid of rows along the tube and columns around it, ids in row order, ignoring
    // `scattered`: scales tiling the body side by side (with gaps when the radius is below half
    // the spacing) instead of heaped at random.
    bool tiled = false;
    int sides = 12;  // of each prism: 2 * sides vertices, two sides-gons and sides quads
};

// Each plate is a prism of `sides` sides: 2 * sides vertices, two sides-gons and sides quads.
inline MeshSnapshot makePlates(const Tube& tube, const Plates& plates) {
    MeshSnapshot scales;
    std::mt19937_64 rng(plates.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double twoPi = 6.283185307179586;
    const int columns = std::max(1, static_cast<int>(std::sqrt(plates.count / 4.0)));
    // Tiles: as many columns around as make the cells about square on a tube of radius 1.
    const int around =
        std::max(1, static_cast<int>(std::lround(std::sqrt(plates.count * twoPi / tube.length))));
    const int rowsTiled = (plates.count + around - 1) / around;
    for (int k = 0; k < plates.count; ++k) {
        double u, v;
        if (plates.tiled) {
            u = 0.02 + 0.96 * ((k / around) + 0.5) / rowsTiled;
            v = twoPi * ((k % around) + 0.5 * ((k / around) % 2)) / around;
        } else if (plates.scattered) {
            u = 0.02 + 0.96 * unit(rng);
            v = twoPi * unit(rng);
        } else {
            const int rows = (plates.count + columns - 1) / columns;
            u = 0.02 + 0.96 * ((k / columns) + 0.5) / rows;
            v = twoPi * ((k % columns) + 0.5) / columns * 4.0;  // wraps around four times
        }
        Point base;
        Vec3 n;
        tube.frame(u, v, base, n);
        const Vec3 e1 = perpendicular(n);
        const Vec3 e2 = cross(n, e1);
        const double spin = twoPi * unit(rng);
        const int first = static_cast<int>(scales.points.size());
        const int m = plates.sides;
        for (int layer = 0; layer < 2; ++layer) {
            const double h = plates.lift + layer * plates.thickness;
            for (int s = 0; s < m; ++s) {
                const double a = spin + twoPi * s / m;
                scales.points.push_back(base + n * h + e1 * (plates.radius * std::cos(a)) +
                                        e2 * (plates.radius * std::sin(a)));
            }
        }
        // Top (outward) and bottom polygons, then the sides.
        scales.polygonVertexCounts.push_back(m);
        for (int s = 0; s < m; ++s) scales.polygonVertexIds.push_back(first + m + s);
        scales.polygonVertexCounts.push_back(m);
        for (int s = m - 1; s >= 0; --s) scales.polygonVertexIds.push_back(first + s);
        for (int s = 0; s < m; ++s) {
            const int t = (s + 1) % m;
            scales.polygonVertexCounts.push_back(4);
            scales.polygonVertexIds.insert(scales.polygonVertexIds.end(),
                                           {first + s, first + t, first + m + t, first + m + s});
        }
    }
    return scales;
}

}  // namespace vorlan::testing
