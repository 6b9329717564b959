// The debug drawing's geometry on plain points, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/DebugDrawGeometry.h"

namespace plugintest {
namespace {

using vorlan::LineList;
using vorlan::Point;
using vorlan::Vec3;

double distance(const Point& a, const Point& b) {
    return (a - b).length();
}

// An arrow is six points, read in pairs: the shaft from base to tip, then two head strokes that
// both start at the tip.
TEST(DebugDrawGeometry, ArrowHeadsScaleWithShortArrows) {
    struct Row {
        const char* name;
        Vec3 vector, reference;
        double headScale;
        double headLength, halfWidth;  // expected; no arrow at all when headLength < 0
    };
    // The expected heads fit a quarter of the arrow's length, at most 0.5, times the head scale,
    // with a half width of 0.45 of that. Length 0.4 gives 0.1 * 0.6 = 0.06 and 0.027; length 4 is
    // capped at 0.5 * 0.6 = 0.3 and gives 0.135.
    const Row rows[] = {
        {"length 4: head capped", {0, 0, 4}, {1, 0, 0}, 0.6, 0.3, 0.135},
        {"length 0.4: head a quarter", {0.4, 0, 0}, {0, 0, 1}, 0.6, 0.06, 0.027},
        {"reference along the arrow", {0, 2, 0}, {0, 1, 0}, 0.6, 0.3, 0.135},
        {"negative head scale: no head", {1, 0, 0}, {0, 0, 1}, -1.0, 0.0, 0.0},
        {"too short to draw", {1e-11, 0, 0}, {0, 0, 1}, 0.6, -1.0, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LineList lines;
        const Point base{1, 2, 3};
        vorlan::addArrow(lines, base, row.vector, row.reference, row.headScale);
        if (row.headLength < 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // Stops the row here if points are missing, since the lines below index up to 5. A
        // negative head scale still gives six points, with strokes of no length.
        ASSERT_EQ(lines.size(), 6u);
        const Point tip = base + row.vector;
        EXPECT_EQ(lines[0], base);
        const Vec3 d = row.vector.normalized();
        for (int stroke = 0; stroke < 2; ++stroke) {
            SCOPED_TRACE(stroke);
            EXPECT_EQ(lines[2 + 2 * stroke], tip);
            const Vec3 back = lines[3 + 2 * stroke] - tip;
            // Splits the stroke into its part along the shaft, which is the head length, and the
            // sideways rest, which is the half width. This holds whichever side the reference
            // vector chooses.
            EXPECT_NEAR(-vorlan::dot(back, d), row.headLength, 1e-12);
            EXPECT_NEAR((back + d * row.headLength).length(), row.halfWidth, 1e-12);
        }
        // The two strokes open to opposite sides of the shaft.
        EXPECT_NEAR(distance(lines[3], lines[5]), 2.0 * row.halfWidth, 1e-12);
    }
}

TEST(DebugDrawGeometry, LineWidthsFollowTheLocatorsWidth) {
    struct Row {
        float lineWidth;
        vorlan::LineWidths expected;
    };
    // At width 2 the factors show: 0.55, 0.75, 1 and 1.15 give 1.1, 1.5, 2 and 2.3. At width 0.5
    // the lower limits 0.5, 0.5, 0.75 and 1 take over.
    const Row rows[] = {
        {0.5f, {0.5f, 0.5f, 0.75f, 1.0f}},
        {6.0f, {3.3f, 4.5f, 6.0f, 6.9f}},
        {2.0f, {1.1f, 1.5f, 2.0f, 2.3f}},
        {0.1f, {0.5f, 0.5f, 0.75f, 1.0f}},  // below the attribute's minimum: as 0.5
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lineWidth);
        const vorlan::LineWidths w = vorlan::lineWidths(row.lineWidth);
        EXPECT_FLOAT_EQ(w.thin, row.expected.thin);
        EXPECT_FLOAT_EQ(w.axis, row.expected.axis);
        EXPECT_FLOAT_EQ(w.shape, row.expected.shape);
        EXPECT_FLOAT_EQ(w.bold, row.expected.bold);
    }
    // The two factors are multiplied and held at 1: 0.96 * 2 would be 1.92.
    EXPECT_FLOAT_EQ(vorlan::listAlpha(0.72f, 0.1f), 0.072f);
    EXPECT_FLOAT_EQ(vorlan::listAlpha(1.0f, 0.1f), 0.1f);
    EXPECT_FLOAT_EQ(vorlan::listAlpha(0.96f, 2.0f), 1.0f);
}

TEST(DebugDrawGeometry, XrayDiscRadiusIsCappedAndVanishesWhenTiny) {
    EXPECT_EQ(vorlan::xrayDiscRadius(0.03), 0.0) << "0.42 px is no disc";
    EXPECT_EQ(vorlan::xrayDiscRadius(2.0), 14.0) << "capped at 14 px, not 28";
    // Below the cap the radius is 14 px times the argument, so 0.5 gives 7.
    EXPECT_EQ(vorlan::xrayDiscRadius(0.5), 7.0);
    EXPECT_EQ(vorlan::xrayDiscRadius(0.0), 0.0);
}

TEST(DebugDrawGeometry, DiscsHave32TrianglesAndARing) {
    vorlan::DiscBatch batch;
    const Point centre{1, 1, 1};
    // The two axes span the plane x = 1 through the centre. The filled disc has radius 0.65 and
    // the ring around it 1.0.
    vorlan::addDisc(batch, centre, {0, 1, 0}, {0, 0, 1}, 0.65, 1.0);
    ASSERT_EQ(batch.triangles.size(), 96u);
    // The ring is stored as 32 separate segments of two points, not as a strip, so inner points
    // appear twice.
    ASSERT_EQ(batch.ring.size(), 64u);
    for (std::size_t t = 0; t < 96; t += 3) {
        EXPECT_EQ(batch.triangles[t], centre);
        EXPECT_NEAR(distance(batch.triangles[t + 1], centre), 0.65, 1e-12);
        EXPECT_NEAR(batch.triangles[t + 1].x, 1.0, 1e-15) << "in the plane of u and v";
    }
    for (const Point& p : batch.ring) EXPECT_NEAR(distance(p, centre), 1.0, 1e-12);
    EXPECT_EQ(batch.ring.back(), batch.ring.front()) << "the ring closes";
}

TEST(DebugDrawGeometry, ShapeOutlinesSkipWhatCannotBeDrawn) {
    const Vec3 offset{0, 0, 10};
    vorlan::Shape hull;
    hull.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // With three vertices the valid indices are 0 to 2. The edges with -1, 3 and 99 are dropped
    // whole, and the two that remain give four points, moved by the offset.
    hull.edges = {{{-1, 0}}, {{0, 3}}, {{0, 1}}, {{2, 99}}, {{1, 2}}};
    LineList lines;
    vorlan::addShapeOutline(hull, true, offset, lines);
    EXPECT_EQ(lines, (LineList{{0, 0, 10}, {1, 0, 10}, {1, 0, 10}, {0, 1, 10}}));

    vorlan::Shape twoRingsOfTwo;
    // Without edges the vertices are taken as a bottom half and a top half. Two per half make no
    // ring, so nothing is drawn.
    twoRingsOfTwo.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    lines.clear();
    vorlan::addShapeOutline(twoRingsOfTwo, false, offset, lines);
    EXPECT_TRUE(lines.empty());

    vorlan::Shape prism;  // two triangles: a bottom ring and its top copy
    prism.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    lines.clear();
    vorlan::addShapeOutline(prism, false, Vec3{}, lines);
    // Nine segments of two points each: three for the bottom, three for the top and three rungs.
    ASSERT_EQ(lines.size(), 18u) << "two rings of three and three rungs";
    EXPECT_EQ(lines[4], (Point{0, 1, 0}));
    EXPECT_EQ(lines[5], (Point{0, 0, 0})) << "the ring closes";
    // The last segment joins bottom vertex 2 to vertex 5, its copy half the list further on.
    EXPECT_EQ(lines[16], (Point{0, 1, 0}));
    EXPECT_EQ(lines[17], (Point{0, 1, 1})) << "a rung to the top copy";
}

}  // namespace
}  // namespace plugintest
