// polyReduce as the proxy mesh uses it: pieces are reduced to a vertex budget, never joined or
// removed, stay closed with their genus, and keep their face-vertex UVs. The oracles work on the
// reduced mesh alone: surviving points are input points, so each one is traced back to its
// input vertex (and piece) by position.
#include <maya/MFnMesh.h>

#include <cmath>
#include <map>
#include <set>

#include "HostTestSupport.h"

namespace {

constexpr int kRing = 12;  // vertices per ring of a piece
constexpr int kPieceVertices = 2 * kRing;

// `pieces` closed 12-sided plates (24 vertices: a bottom and a top ring, two 12-gon caps and 12
// side quads) in a row, with planar per-vertex UVs: u = x, v = y.
MDagPath plates(const std::string& name, int pieces) {
    std::vector<std::array<double, 3>> pts;
    std::vector<int> counts, ids;
    for (int k = 0; k < pieces; ++k) {
        const int base = k * kPieceVertices;
        for (int level = 0; level < 2; ++level)
            for (int i = 0; i < kRing; ++i) {
                const double a = 2.0 * M_PI * i / kRing;
                pts.push_back({3.0 * k + std::cos(a), std::sin(a), 0.2 * level});
            }
        counts.push_back(kRing);  // bottom, facing down
        for (int i = kRing - 1; i >= 0; --i) ids.push_back(base + i);
        counts.push_back(kRing);  // top
        for (int i = 0; i < kRing; ++i) ids.push_back(base + kRing + i);
        for (int i = 0; i < kRing; ++i) {
            const int j = (i + 1) % kRing;
            counts.push_back(4);
            for (int v : {base + i, base + j, base + kRing + j, base + kRing + i}) ids.push_back(v);
        }
    }
    const MDagPath path = vorlanhost::createMesh(name, pts, counts, ids);
    MFnMesh fn(path);
    MFloatArray u, v;
    for (const auto& p : pts) u.append(static_cast<float>(p[0])), v.append(static_cast<float>(p[1]));
    EXPECT_TRUE(fn.setUVs(u, v));
    MIntArray uvCounts, uvIds;
    uvCounts.items() = counts;
    uvIds.items() = ids;
    EXPECT_TRUE(fn.assignUVs(uvCounts, uvIds));
    return path;
}

struct Reduced {
    std::vector<MPoint> points;
    std::vector<int> counts, ids, uvCounts, uvIds;
    std::vector<float> u, v;
};

Reduced read(const std::string& shape) {
    MFnMesh fn(MDagPath::getAPathTo(vorlanhost::findNode(shape)));
    Reduced r;
    MPointArray pts;
    MIntArray counts, ids, uvCounts, uvIds;
    MFloatArray u, v;
    fn.getPoints(pts);
    fn.getVertices(counts, ids);
    fn.getUVs(u, v);
    fn.getAssignedUVs(uvCounts, uvIds);
    r.points = pts.items(), r.counts = counts.items(), r.ids = ids.items();
    r.uvCounts = uvCounts.items(), r.uvIds = uvIds.items(), r.u = u.items(), r.v = v.items();
    return r;
}

const char* kProxyFlags =
    "polyReduce -constructionHistory false -replaceOriginal true -version 1 -termination 1"
    " -keepQuadsWeight 1.0 -keepBorder true -keepMapBorder true -keepHardEdge true -keepCreaseEdge true"
    " -keepFaceGroupBorder true -preserveTopology true";

// What a reduction of plates() must leave: a vertex count at most `slack` above `reached`, every
// piece present with 4 or more vertices, faces inside one piece, closed manifold pieces of sphere
// topology (facing out, when asked), and every face-vertex mapped to its own vertex's planar UV.
void checkPieces(const Reduced& r, int pieces, int reached, int slack, bool facingOut) {
    ASSERT_GE(static_cast<int>(r.points.size()), reached);
    EXPECT_LE(static_cast<int>(r.points.size()), reached + slack);

    // Piece of every surviving point: pieces sit 3 units apart along x.
    std::vector<int> piece;
    for (const MPoint& p : r.points) piece.push_back(static_cast<int>(std::lround(p.x / 3.0)));
    std::map<int, std::set<int>> verticesOf;
    for (size_t i = 0; i < piece.size(); ++i) verticesOf[piece[i]].insert(static_cast<int>(i));
    EXPECT_EQ(verticesOf.size(), static_cast<size_t>(pieces)) << "no piece vanished";
    for (const auto& kv : verticesOf) EXPECT_GE(kv.second.size(), 4u) << "piece " << kv.first;

    // Faces: within one piece, non-degenerate, every edge shared by exactly two faces (closed and
    // manifold), and each piece keeps the Euler characteristic of a sphere (V - E + F = 2).
    std::map<std::pair<int, int>, int> edgeUse;
    std::map<int, int> faces, edges;
    std::map<int, MVector> centre;
    for (size_t i = 0; i < piece.size(); ++i)
        centre[piece[i]] += MVector(r.points[i]) / static_cast<double>(verticesOf[piece[i]].size());
    size_t fv = 0;
    for (const int n : r.counts) {
        std::set<int> distinct(r.ids.begin() + static_cast<long>(fv),
                               r.ids.begin() + static_cast<long>(fv) + n);
        EXPECT_EQ(distinct.size(), static_cast<size_t>(n));
        const int owner = piece[static_cast<size_t>(r.ids[fv])];
        for (int k = 0; k < n; ++k) {
            const int a = r.ids[fv + static_cast<size_t>(k)],
                      b = r.ids[fv + static_cast<size_t>((k + 1) % n)];
            EXPECT_EQ(piece[static_cast<size_t>(a)], owner) << "a face spans two pieces";
            if (++edgeUse[{std::min(a, b), std::max(a, b)}] == 1) ++edges[owner];
        }
        ++faces[owner];
        // Still facing out: pieces with enough vertices left stay convex enough that no face turns
        // towards the centre of its piece's vertices (a piece reduced to 4 may end up flat).
        MVector normal, centroid;
        for (int k = 0; k < n; ++k) {
            const MPoint& a = r.points[static_cast<size_t>(r.ids[fv + static_cast<size_t>(k)])];
            const MPoint& b = r.points[static_cast<size_t>(r.ids[fv + static_cast<size_t>((k + 1) % n)])];
            normal +=
                MVector((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
            centroid += MVector(a) / n;
        }
        EXPECT_TRUE(!facingOut || normal * (centroid - centre[owner]) > 0.0) << "a face turned inside out";
        fv += static_cast<size_t>(n);
    }
    for (const auto& e : edgeUse) EXPECT_EQ(e.second, 2) << "edge " << e.first.first << "-" << e.first.second;
    for (const auto& kv : verticesOf)
        EXPECT_EQ(static_cast<int>(kv.second.size()) - edges[kv.first] + faces[kv.first], 2)
            << "piece " << kv.first;

    // UVs: every face mapped, and each face-vertex's UV is its own vertex's planar UV.
    ASSERT_EQ(r.uvCounts, r.counts);
    ASSERT_EQ(r.uvIds.size(), r.ids.size());
    for (size_t i = 0; i < r.ids.size(); ++i) {
        const MPoint& p = r.points[static_cast<size_t>(r.ids[i])];
        EXPECT_EQ(r.u[static_cast<size_t>(r.uvIds[i])], static_cast<float>(p.x));
        EXPECT_EQ(r.v[static_cast<size_t>(r.uvIds[i])], static_cast<float>(p.y));
    }
}

class PolyReduce : public hosttest::HostTest {};

TEST_F(PolyReduce, ReducesSeparatePiecesWithoutJoiningThemAndKeepsUVs) {
    constexpr int kPieces = 100, kSlack = 4;
    struct Row {
        const char* name;
        int target, reached;
        bool facingOut;
    };
    // Down to nothing stops at a tetrahedron's 4 vertices per piece.
    const std::vector<Row> rows = {{"16 per piece", 1600, 1600, true}, {"to nothing", 0, 4 * kPieces, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        plates("p", kPieces);
        ok(std::string(kProxyFlags) + " -vertexCount " + std::to_string(row.target) + " p");
        checkPieces(read("pShape"), kPieces, row.reached, kSlack, row.facingOut);
    }
}

// One plate, reduced with the flags of a row; what must hold afterwards.
TEST_F(PolyReduce, FlagsDoWhatTheySay) {
    struct Row {
        const char* name;
        const char* flags;
        int vertices;       // expected vertex count
        bool allTriangles;  // every face is a triangle
        bool someQuads;     // at least one original quad survives
    };
    const std::vector<Row> rows = {
        {"vertex count", "-termination 1 -vertexCount 20", 20, false, true},
        {"quads weight 0 triangulates", "-termination 1 -vertexCount 20 -keepQuadsWeight 0", 20, true, false},
        {"percentage", "-termination 0 -percentage 25", 18, false, true},
        {"target above the count changes nothing", "-termination 1 -vertexCount 30", 24, false, true},
        {"a piece keeps a tetrahedron", "-termination 1 -vertexCount 0", 4, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        plates("p", 1);
        ok(std::string("polyReduce -ch false -rpo true ") + row.flags + " p");
        const Reduced r = read("pShape");
        EXPECT_EQ(static_cast<int>(r.points.size()), row.vertices);
        const bool triangles = std::all_of(r.counts.begin(), r.counts.end(), [](int n) { return n == 3; });
        const bool quads = std::any_of(r.counts.begin(), r.counts.end(), [](int n) { return n == 4; });
        EXPECT_TRUE(!row.allTriangles || triangles);
        EXPECT_TRUE(!row.someQuads || quads);
    }
}

// Vertices that must stay: an open grid's border with keepBorder, and UV seam vertices always.
TEST_F(PolyReduce, BorderAndSeamVerticesStay) {
    // A 5x5 grid of vertices (4x4 quads); the left two columns of quads in their own UV shell.
    std::vector<std::array<double, 3>> pts;
    std::vector<int> counts, ids;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            pts.push_back({static_cast<double>(x), static_cast<double>(y), 0.1 * ((x * y) % 3)});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            counts.push_back(4);
            for (int v : {y * 5 + x, y * 5 + x + 1, (y + 1) * 5 + x + 1, (y + 1) * 5 + x}) ids.push_back(v);
        }
    const MDagPath path = vorlanhost::createMesh("g", pts, counts, ids);
    MFnMesh fn(path);
    MFloatArray u, v;
    for (int shell = 0; shell < 2; ++shell)
        for (const auto& p : pts)
            u.append(static_cast<float>(p[0] + 10 * shell)), v.append(static_cast<float>(p[1]));
    fn.setUVs(u, v);
    MIntArray uvCounts, uvIds;
    uvCounts.items() = counts;
    for (size_t f = 0; f < counts.size(); ++f)
        for (int k = 0; k < 4; ++k) {
            const int vertex = ids[4 * f + static_cast<size_t>(k)];
            uvIds.append(vertex + ((f % 4) >= 2 ? 25 : 0));  // right two columns: the second shell
        }
    fn.assignUVs(uvCounts, uvIds);

    ok("polyReduce -ch 0 -rpo 1 -termination 1 -vertexCount 0 -keepBorder true g");
    const Reduced r = read("gShape");
    std::set<std::pair<double, double>> kept;
    for (const MPoint& p : r.points) kept.insert({p.x, p.y});
    for (const auto& p : pts) {
        const bool border = p[0] == 0 || p[0] == 4 || p[1] == 0 || p[1] == 4;
        const bool seam = p[0] == 2;
        EXPECT_TRUE(!(border || seam) || kept.count({p[0], p[1]})) << p[0] << "," << p[1];
    }
    EXPECT_LT(r.points.size(), pts.size()) << "the inside was reduced";
}

TEST_F(PolyReduce, UndoRestoresTheMesh) {
    plates("p", 2);
    const Reduced before = read("pShape");
    ok(std::string(kProxyFlags) + " -vertexCount 32 p");
    EXPECT_EQ(read("pShape").points.size(), 32u);
    ok("undo");
    const Reduced after = read("pShape");
    EXPECT_EQ(after.points, before.points);
    EXPECT_EQ(after.ids, before.ids);
    EXPECT_EQ(after.uvIds, before.uvIds);
    ok("redo");
    EXPECT_EQ(read("pShape").points.size(), 32u);
}

TEST_F(PolyReduce, UnsupportedRequestsAreRefused) {
    plates("p", 1);
    hosttest::quad("q");
    ok("createNode transform -n empty");
    struct Row {
        const char* command;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"polyReduce -termination 1 -vertexCount 8 p",
         "polyReduce: this host reduces in place only: pass -constructionHistory false."},
        {"polyReduce -ch 0 -rpo 0 -termination 1 -vertexCount 8 p",
         "polyReduce: -replaceOriginal false is not supported by this host."},
        {"polyReduce -ch 0 -termination 2 p",
         "polyReduce: -termination must be 0 (percentage) or 1 (vertex count) here."},
        {"polyReduce -ch 0 -termination 1 -vertexCount -3 p",
         "polyReduce: -vertexCount must be a non-negative integer."},
        {"polyReduce -ch 0 -termination 1 p", "polyReduce: -vertexCount must be a non-negative integer."},
        {"polyReduce -ch 0 -termination 0 -percentage 120 p",
         "polyReduce: -percentage must be between 0 and 100."},
        {"polyReduce -ch 0 -termination 1 -vertexCount 8 -keepQuadsWeight 2 p",
         "polyReduce: -keepQuadsWeight must be between 0 and 1."},
        {"polyReduce -ch 0 -termination 1 -vertexCount 8 empty", "polyReduce: 'empty' is not a mesh."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const auto r = vorlanhost::run(row.command);
        EXPECT_FALSE(r.ok());
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages.back().text, row.message);
    }
    EXPECT_EQ(read("pShape").points.size(), static_cast<size_t>(kPieceVertices)) << "nothing changed";
}

}  // namespace
