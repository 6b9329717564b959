#include "cli/Creature.h"

#include <algorithm>
#include <cmath>

namespace vorlan::cli {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxCurl = 2.0;    // radians of spine turn at the tip, at phase 1
constexpr double kMaxTwist = 0.9;   // radians of section twist at the tip, at phase 1
constexpr int kSpineSubsteps = 16;  // integration steps of the spine per ring
// The squeezed patch: centred this far along the tail (a fraction of its length) and this far
// around it (radians from +y toward +z, the side the previews look at); pulled together within
// kSqueezeInner of its center (surface units) by up to kMaxSqueeze of its size, with the ring out
// to kSqueezeOuter stretched to make up for it.
constexpr double kSqueezeCenter = 0.45;
constexpr double kSqueezeAngle = 2.37;
constexpr double kSqueezeInner = 0.6;
constexpr double kSqueezeOuter = 1.5;
constexpr double kMaxSqueeze = 0.25;

double radiusAt(const CreatureOptions& o, double s) {
    return o.baseRadius + (o.tipRadius - o.baseRadius) * (s / o.length);
}

void addQuad(io::ObjMesh& mesh, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    mesh.faceSizes.push_back(4);
    for (std::int32_t v : {a, b, c, d}) mesh.corners.push_back(io::ObjCorner{v, -1, -1});
}

void addPoint(io::ObjMesh& mesh, const Vec3& p) {
    mesh.positions.emplace_back(p.x, p.y, p.z);
    mesh.positionArity.push_back(3);
}

// A box with its center, right-handed unit axes x, y, z (x × y = z) and half sizes.
void addBox(io::ObjMesh& mesh, const Vec3& center, const Vec3& x, const Vec3& y, const Vec3& z, double hx,
            double hy, double hz) {
    const auto first = static_cast<std::int32_t>(mesh.positions.size());
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 2; ++b)
            for (int a = 0; a < 2; ++a)
                addPoint(mesh,
                         center + x * ((2 * a - 1) * hx) + y * ((2 * b - 1) * hy) + z * ((2 * c - 1) * hz));
    // Corner (a, b, c) has index a + 2b + 4c; each quad turns counter-clockwise seen from outside.
    static constexpr std::int32_t kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : kFaces) addQuad(mesh, first + f[0], first + f[1], first + f[2], first + f[3]);
}

}  // namespace

Creature makeCreature(const CreatureOptions& options) {
    Creature creature;
    CreatureOptions& o = creature.options;
    o = options;
    o.rings = std::max(o.rings, 2);
    o.segments = std::max(o.segments, 3);
    o.plates = std::max(o.plates, 0);

    io::ObjMesh& body = creature.body;
    for (std::int32_t i = 0; i < o.rings; ++i) {
        const double s = o.length * i / (o.rings - 1);
        const double r = radiusAt(o, s);
        for (std::int32_t j = 0; j < o.segments; ++j) {
            const double phi = 2.0 * kPi * j / o.segments;
            addPoint(body, Vec3(s, r * std::cos(phi), r * std::sin(phi)));
        }
    }
    // (i, j), (i, j+1), (i+1, j+1), (i+1, j): the around direction, then along, faces outward.
    for (std::int32_t i = 0; i + 1 < o.rings; ++i)
        for (std::int32_t j = 0; j < o.segments; ++j) {
            const std::int32_t j1 = (j + 1) % o.segments;
            addQuad(body, i * o.segments + j, i * o.segments + j1, (i + 1) * o.segments + j1,
                    (i + 1) * o.segments + j);
        }

    // Plates: rows along the tail, columns around it, every other row offset by half a column,
    // each plate a little longer than the row pitch and tilted so that it overlaps the next row
    // like a shingle.
    if (o.plates > 0) {
        const double meanRadius = 0.5 * (o.baseRadius + o.tipRadius);
        const auto columns = static_cast<std::int32_t>(
            std::max(3.0, std::round(std::sqrt(o.plates * 2.0 * kPi * meanRadius / o.length))));
        const std::int32_t rows = (o.plates + columns - 1) / columns;
        const double pitch = o.length / rows;
        std::int32_t made = 0;
        for (std::int32_t row = 0; row < rows && made < o.plates; ++row) {
            const double s = (row + 0.5) * pitch;
            const double r = radiusAt(o, s);
            const double width = 0.9 * 2.0 * kPi * r / columns;
            const double along = 1.3 * pitch;
            const double thickness = 0.12 * std::min(width, along);
            const double tilt = std::asin(std::min(0.5, 1.5 * thickness / along));
            for (std::int32_t col = 0; col < columns && made < o.plates; ++col, ++made) {
                const double phi = 2.0 * kPi * (col + 0.5 * (row % 2)) / columns;
                const Vec3 normal(0.0, std::cos(phi), std::sin(phi));
                const Vec3 tangent(1.0, 0.0, 0.0);
                const Vec3 x = tangent * std::cos(tilt) + normal * std::sin(tilt);
                const Vec3 z = normal * std::cos(tilt) - tangent * std::sin(tilt);
                const Vec3 y = cross(z, x);
                const Vec3 surface = tangent * s + normal * r;
                // Rests on the surface at its near end (clearing the tube's curve across its width
                // and the taper along it); the far end rises over the next row.
                const double halfWidth = std::min(0.5 * width, r);
                const double sagitta = r - std::sqrt(r * r - halfWidth * halfWidth);
                const double taper = std::fabs(o.baseRadius - o.tipRadius) / o.length * 0.5 * along;
                const Vec3 center =
                    surface + normal * (0.5 * thickness + 0.5 * along * std::sin(tilt) + sagitta + taper);
                addBox(creature.plates, center, x, y, z, 0.5 * along, 0.5 * width, 0.5 * thickness);
            }
        }
    }
    return creature;
}

std::vector<Point> poseBody(const Creature& creature, double phase, double squeeze) {
    const CreatureOptions& o = creature.options;
    if (phase == 0.0 && squeeze == 0.0) return creature.body.positions;
    const double curl = kMaxCurl * phase;
    const double twist = kMaxTwist * phase;
    // The spine turns by angle(s) = curl·(s/L)², so it bends more toward the tip; its points are
    // integrated with the midpoint rule between rings.
    auto angle = [&](double s) { return curl * (s / o.length) * (s / o.length); };
    const double ringStep = o.length / (o.rings - 1);
    auto advance = [&](Vec3 at, double from, double to) {
        const double step = (to - from) / kSpineSubsteps;
        for (int k = 0; k < kSpineSubsteps; ++k) {
            const double a = angle(from + (k + 0.5) * step);
            at += Vec3(std::cos(a), 0.0, std::sin(a)) * step;
        }
        return at;
    };
    std::vector<Vec3> spine(static_cast<std::size_t>(o.rings));
    Vec3 at(0.0, 0.0, 0.0);
    double previous = 0.0;
    for (std::int32_t i = 0; i < o.rings; ++i) {
        const double s = o.length * i / (o.rings - 1);
        at = advance(at, previous, s);
        spine[static_cast<std::size_t>(i)] = at;
        previous = s;
    }
    // A section point (rest coordinates y, z about the spine) at distance s along the tail whose
    // spine point is spineAt.
    auto place = [&](double s, const Vec3& spineAt, double restY, double restZ) {
        const double a = angle(s);
        // Section frame: the spine's normal in the bend plane, and +y across it.
        const Vec3 bendNormal(-std::sin(a), 0.0, std::cos(a));
        const double t = twist * s / o.length;
        const double ct = std::cos(t), st = std::sin(t);
        const double y = restY * ct - restZ * st;
        const double z = restY * st + restZ * ct;
        return Point(spineAt + Vec3(0.0, y, 0.0) + bendNormal * z);
    };

    // The squeeze works in the rest surface's own coordinates, distance along the tail and arc
    // length around it (measured at the patch's radius).
    const double centerS = kSqueezeCenter * o.length;
    const double centerRadius = radiusAt(o, centerS);
    const double inner = (1.0 - kMaxSqueeze * std::clamp(squeeze, 0.0, 1.0));

    std::vector<Point> points;
    points.reserve(creature.body.positions.size());
    for (std::int32_t i = 0; i < o.rings; ++i) {
        const double s = o.length * i / (o.rings - 1);
        for (std::int32_t j = 0; j < o.segments; ++j) {
            const Point& rest = creature.body.positions[static_cast<std::size_t>(i * o.segments + j)];
            const double around = std::remainder(2.0 * kPi * j / o.segments - kSqueezeAngle, 2.0 * kPi);
            const double du = s - centerS, dv = around * centerRadius;
            const double rho = std::hypot(du, dv);
            if (inner == 1.0 || !(rho < kSqueezeOuter)) {
                points.push_back(place(s, spine[static_cast<std::size_t>(i)], rest.y, rest.z));
                continue;
            }
            // Pulled toward the patch center by `inner` within kSqueezeInner; the ring out to
            // kSqueezeOuter is stretched to keep the surface continuous.
            const double moved = rho <= kSqueezeInner
                                     ? inner * rho
                                     : inner * kSqueezeInner + (rho - kSqueezeInner) *
                                                                   (kSqueezeOuter - inner * kSqueezeInner) /
                                                                   (kSqueezeOuter - kSqueezeInner);
            const double ratio = rho > 0.0 ? moved / rho : inner;
            const double s2 = std::clamp(centerS + du * ratio, 0.0, o.length);
            const double phi = kSqueezeAngle + dv * ratio / centerRadius;
            const double r = radiusAt(o, s2);
            const auto ring = static_cast<std::size_t>(std::min(std::floor(s2 / ringStep), o.rings - 1.0));
            const Vec3 spineAt = advance(spine[ring], static_cast<double>(ring) * ringStep, s2);
            points.push_back(place(s2, spineAt, r * std::cos(phi), r * std::sin(phi)));
        }
    }
    return points;
}

Point squeezeCenter(const Creature& creature) {
    const CreatureOptions& o = creature.options;
    const double s = kSqueezeCenter * o.length;
    const double r = radiusAt(o, s);
    return Point(s, r * std::cos(kSqueezeAngle), r * std::sin(kSqueezeAngle));
}

}  // namespace vorlan::cli
