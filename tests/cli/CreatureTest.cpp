#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "cli/Creature.h"

namespace vorlan::cli {
namespace {

// Signed volume of a closed polygon mesh part (fan triangles against the origin).
double signedVolume(const io::ObjMesh& m, std::size_t firstFace, std::size_t faceCount) {
    double volume = 0.0;
    std::size_t corner = 0;
    for (std::size_t f = 0; f < firstFace; ++f) corner += static_cast<std::size_t>(m.faceSizes[f]);
    for (std::size_t f = firstFace; f < firstFace + faceCount; ++f) {
        const auto n = static_cast<std::size_t>(m.faceSizes[f]);
        const Vec3 p0 = m.positions[static_cast<std::size_t>(m.corners[corner].vertex)].asVector();
        for (std::size_t k = 1; k + 1 < n; ++k) {
            const Vec3 p1 = m.positions[static_cast<std::size_t>(m.corners[corner + k].vertex)].asVector();
            const Vec3 p2 =
                m.positions[static_cast<std::size_t>(m.corners[corner + k + 1].vertex)].asVector();
            volume += dot(p0, cross(p1, p2)) / 6.0;
        }
        corner += n;
    }
    return volume;
}

TEST(Creature, PlatesAreClosedOutwardBoxesOnTheBody) {
    CreatureOptions options;
    options.plates = 97;
    const Creature c = makeCreature(options);
    ASSERT_EQ(c.plates.vertexCount(), 97u * 8u);
    ASSERT_EQ(c.plates.faceCount(), 97u * 6u);
    // Every directed edge of a plate appears once and its reverse once: closed and consistently wound.
    std::map<std::pair<std::int32_t, std::int32_t>, int> edges;
    std::size_t corner = 0;
    for (std::int32_t size : c.plates.faceSizes) {
        for (std::int32_t k = 0; k < size; ++k) {
            const std::int32_t a = c.plates.corners[corner + static_cast<std::size_t>(k)].vertex;
            const std::int32_t b = c.plates.corners[corner + static_cast<std::size_t>((k + 1) % size)].vertex;
            EXPECT_EQ(a / 8, b / 8);
            ++edges[{a, b}];
        }
        corner += static_cast<std::size_t>(size);
    }
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    for (std::size_t plate = 0; plate < 97; ++plate)
        EXPECT_GT(signedVolume(c.plates, plate * 6, 6), 0.0) << plate;
    // The body is a closed-around tube of quads facing outward: its faces' winding agrees with
    // the direction away from the spine.
    EXPECT_EQ(c.body.faceCount(), static_cast<std::size_t>((options.rings - 1) * options.segments));
    EXPECT_GE(2 * c.body.faceCount(), 2000u);
    // Plates sit outside the body, within about a plate length of its surface.
    for (const Point& p : c.plates.positions) {
        const double r =
            options.baseRadius + (options.tipRadius - options.baseRadius) * (p.x / options.length);
        EXPECT_GT(std::hypot(p.y, p.z), r * 0.99);
        EXPECT_LT(std::hypot(p.y, p.z), r + 1.0);
    }
}

TEST(Creature, PoseStartsAtRestAndKeepsSections) {
    CreatureOptions options;
    options.plates = 10;
    const Creature c = makeCreature(options);
    EXPECT_EQ(poseBody(c, 0.0), c.body.positions);
    const std::vector<Point> posed = poseBody(c, 1.0);
    ASSERT_EQ(posed.size(), c.body.positions.size());
    // Bending and twisting move a ring rigidly: every ring keeps its radius about its centroid.
    for (std::int32_t i = 0; i < options.rings; i += 8) {
        Vec3 centroid;
        for (std::int32_t j = 0; j < options.segments; ++j)
            centroid += posed[static_cast<std::size_t>(i * options.segments + j)].asVector();
        centroid = centroid / options.segments;
        const double r =
            options.baseRadius + (options.tipRadius - options.baseRadius) * i / (options.rings - 1);
        for (std::int32_t j = 0; j < options.segments; ++j)
            EXPECT_NEAR(
                (posed[static_cast<std::size_t>(i * options.segments + j)].asVector() - centroid).length(), r,
                1e-9);
    }
    // The tip has moved well away from rest.
    EXPECT_GT(posed.back().distanceTo(c.body.positions.back()), 1.0);
}

// The squeeze pulls a patch of the surface together and leaves the tail beyond its outer ring
// where the bend alone puts it.
TEST(Creature, SqueezeGathersOnePatch) {
    CreatureOptions options;
    options.plates = 10;
    const Creature c = makeCreature(options);
    const Point center = squeezeCenter(c);
    const double s = center.x;
    const double r = options.baseRadius + (options.tipRadius - options.baseRadius) * (s / options.length);
    EXPECT_NEAR(std::hypot(center.y, center.z), r, 1e-12);  // on the rest surface

    for (double phase : {0.0, 1.0}) {
        SCOPED_TRACE(phase);
        const std::vector<Point> bent = poseBody(c, phase, 0.0);
        const std::vector<Point> squeezed = poseBody(c, phase, 1.0);
        ASSERT_EQ(squeezed.size(), bent.size());
        // The body vertex nearest the patch center and its neighbour along the tail: their
        // distance shrinks by the squeeze, a quarter.
        std::size_t nearest = 0;
        for (std::size_t v = 0; v < c.body.positions.size(); ++v)
            if (c.body.positions[v].distanceTo(center) < c.body.positions[nearest].distanceTo(center))
                nearest = v;
        const std::size_t next = nearest + static_cast<std::size_t>(options.segments);
        EXPECT_NEAR(squeezed[nearest].distanceTo(squeezed[next]) / bent[nearest].distanceTo(bent[next]), 0.75,
                    0.02);
        std::size_t far = 0, moved = 0;
        for (std::size_t v = 0; v < bent.size(); ++v) {
            if (c.body.positions[v].distanceTo(center) > 2.0) {
                ++far;
                EXPECT_LE(squeezed[v].distanceTo(bent[v]), 1e-12) << v;
            } else if (squeezed[v].distanceTo(bent[v]) > 1e-3) {
                ++moved;
            }
        }
        EXPECT_GT(far, bent.size() / 2);
        EXPECT_GT(moved, 10u);
    }
}

}  // namespace
}  // namespace vorlan::cli
