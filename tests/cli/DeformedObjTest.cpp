#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cli/DeformedObj.h"

namespace vorlan::cli {
namespace {

constexpr double kTolerance = 1e-12;

void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, kTolerance);
    EXPECT_NEAR(a.y, b.y, kTolerance);
    EXPECT_NEAR(a.z, b.z, kTolerance);
}

// Two triangles (islands 0 and 1) sharing one normal index, plus a vertex outside the bind.
io::ObjMesh twoIslands() {
    const io::ObjParseResult r = io::parseObj(
        "v 0 0 0 1\nv 1 0 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\nv 2 1 0\nv 9 9 9\nvt 0 0\nvn 0 0 2\n"
        "g a\nf 1/1/1 2/1/1 3/1/1\ng b\nf 4//1 5//1 6//1 7//1\n",
        "t.obj");
    EXPECT_TRUE(r.ok) << r.error;
    return r.mesh;
}

TEST(DeformedObj, TurnsNormalsWithTheirIslandAndSplitsSharedOnes) {
    const io::ObjMesh rest = twoIslands();
    const std::vector<std::int32_t> scaleIds{0, 0, 0, 1, 1, 1};  // vertex 6 is not bound
    DeformedFrame frame;
    for (std::size_t i = 0; i < rest.positions.size(); ++i)
        frame.points.push_back(rest.positions[i] + Vec3(0, 0, 1));
    frame.points.resize(6);
    // Island 0 turns +z onto +x (a quarter turn about y); island 1 is scaled by 2 along x only.
    Matrix4 turn = Quat::fromAxisAngle(M_PI / 2, Vec3(0, 1, 0)).asMatrix();
    Matrix4 stretch;
    stretch(0, 0) = 2.0;
    frame.islandLinear = {turn, stretch};
    frame.islandMoved = {1, 1};

    const io::ObjMesh out = deformedObj(rest, scaleIds, frame, std::vector<double>(6, 1.0));
    // Positions replaced (w kept), the unbound vertex left alone, faces and carried text unchanged.
    EXPECT_EQ(out.positions[0], Point(0, 0, 1, 1));
    EXPECT_EQ(out.positions[6], rest.positions[6]);
    EXPECT_EQ(out.faceSizes, rest.faceSizes);
    EXPECT_EQ(out.faceVertexIds(), rest.faceVertexIds());
    EXPECT_EQ(out.statements.size(), 2u);
    EXPECT_EQ(out.corners[0].uv, 0);
    // Island 0 keeps index 0 with the turned normal, at the rest normal's length; island 1 gets
    // one appended copy (a stretch along x leaves a z normal alone); the unbound corner another.
    ASSERT_EQ(out.normals.size(), 3u);
    expectNear(out.normals[0], Vec3(2, 0, 0));
    expectNear(out.normals[1], Vec3(0, 0, 2));
    expectNear(out.normals[2], Vec3(0, 0, 2));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.corners[c].normal, 0);
    for (int c = 3; c < 6; ++c) EXPECT_EQ(out.corners[c].normal, 1);
    EXPECT_EQ(out.corners[6].normal, 2);
}

TEST(DeformedObj, NormalsStayPerpendicularUnderIslandScale) {
    // A tilted plane's normal under a non-uniform scale: the cofactor map keeps it perpendicular
    // to the scaled tangents (the oracle is the cross product of the mapped tangents).
    const Vec3 a(1, 0, 1), b(0, 1, 0);
    const Vec3 n = cross(a, b);
    Matrix4 l;
    l(0, 0) = 3.0;
    l(1, 1) = 0.5;
    l(2, 2) = 2.0;
    l = l * Quat::fromAxisAngle(0.3, Vec3(1, 2, 3)).asMatrix();
    io::ObjMesh rest;
    rest.positions = {Point(0, 0, 0), Point(1, 0, 1), Point(0, 1, 0)};
    rest.positionArity = {3, 3, 3};
    rest.normals = {n};
    rest.faceSizes = {3};
    rest.corners = {{0, -1, 0}, {1, -1, 0}, {2, -1, 0}};
    DeformedFrame frame;
    frame.points = rest.positions;
    frame.islandLinear = {l};
    frame.islandMoved = {1};
    const io::ObjMesh out = deformedObj(rest, {0, 0, 0}, frame, {1.0, 1.0, 1.0});
    ASSERT_EQ(out.normals.size(), 1u);
    const Vec3 expected = cross(a * l, b * l).normalized() * n.length();
    expectNear(out.normals[0], expected);

    // A zero weight or an island not moved leaves the normal alone.
    frame.islandMoved = {0};
    EXPECT_EQ(deformedObj(rest, {0, 0, 0}, frame, {1.0, 1.0, 1.0}).normals[0], n);
    frame.islandMoved = {1};
    EXPECT_EQ(deformedObj(rest, {0, 0, 0}, frame, {0.0, 0.0, 0.0}).normals[0], n);
}

// The tool streams a deformed frame instead of copying the mesh and its text: the parts must add
// up to the copy's text, whether the mesh has normals (the copy is made) or not (it is not), with
// more than one part, and a refused part must stop the write.
TEST(DeformedObj, StreamedTextIsTheCopysText) {
    for (const bool withNormals : {true, false}) {
        SCOPED_TRACE(withNormals ? "normals" : "no normals");
        io::ObjMesh rest = twoIslands();
        if (!withNormals) {
            rest.normals.clear();
            for (io::ObjCorner& c : rest.corners) c.normal = -1;
        }
        // Enough points for several parts of the stream; the frame moves all but the last.
        const std::size_t extra = 60000;
        for (std::size_t i = 0; i < extra; ++i)
            rest.positions.push_back(Point(0.1 * i, 1.0 / (i + 3), 0.5, 1.0));
        DeformedFrame frame;
        for (std::size_t i = 0; i + 1 < rest.positions.size(); ++i)
            frame.points.push_back(rest.positions[i] + Vec3(0.25, -1.0 / 3.0, 1.0));
        frame.points[0].w = 7.0;  // the file's w stays
        std::vector<std::int32_t> scaleIds(frame.points.size(), 1);
        scaleIds[0] = scaleIds[1] = scaleIds[2] = 0;
        frame.islandLinear = {Quat::fromAxisAngle(M_PI / 2, Vec3(0, 1, 0)).asMatrix(), Matrix4()};
        frame.islandMoved = {1, 1};
        const std::vector<double> weights(frame.points.size(), 1.0);

        std::string streamed;
        int parts = 0;
        ASSERT_TRUE(writeDeformedObj(rest, scaleIds, frame, weights, [&](std::string_view part) {
            streamed += part;
            ++parts;
            return true;
        }));
        EXPECT_GT(parts, 1);
        // Compared by hand: a failing EXPECT_EQ would diff megabytes of text.
        const std::string copied = io::writeObj(deformedObj(rest, scaleIds, frame, weights));
        const auto differ = std::mismatch(streamed.begin(), streamed.end(), copied.begin(), copied.end());
        EXPECT_TRUE(streamed == copied) << "first difference at byte " << (differ.first - streamed.begin())
                                        << " of " << streamed.size() << " and " << copied.size();

        int offered = 0;
        EXPECT_FALSE(writeDeformedObj(rest, scaleIds, frame, weights, [&](std::string_view) {
            ++offered;
            return false;
        }));
        EXPECT_EQ(offered, 1);
    }
}

}  // namespace
}  // namespace vorlan::cli
