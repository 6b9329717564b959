/*
 * Runs small synthetic scenes through the deform pipeline and compares the points with closed-form
 * results or with a second run that must match bit for bit. Each stage feeds the next: deformFlags
 * decides which steps apply, prepareIslandTransforms fits the islands to the body,
 * makeVertexPassContext joins the fits with the bind and the world matrix, and runVertexPass
 * writes the points in place. The deform helper wraps this chain for tests that need just the
 * points; the others call the stages by hand to look at flags, solver use or the mode of the pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "core/bind/BindBuilder.h"
#include "core/deform/DeformPipeline.h"
#include "core/record/BindText.h"
#include "support/IslandFixtures.h"
#include "support/SyntheticCreature.h"

namespace vorlan {
namespace {

using testing::islandOnTriangles;
using testing::rigidMotion;
using testing::transformed;

// Islands of four samples each, laid out along x, with driven vertices scattered above them.
struct DeformScene {
    // Its scaleIds run in step with driven: entry v is the index of the island that carries driven
    // vertex v.
    BindData bind;
    std::vector<Point> body;    // driver points at rest
    std::vector<Point> driven;  // driven vertices at rest, world space
};

// Every call seeds its own generator, so the same arguments give the same scene again. The islands
// share one body: islandOnTriangles is handed the same vector each time and the sample vertex ids
// index into it.
DeformScene deformScene(int islandCount, int verticesPerIsland, unsigned seed = 1) {
    DeformScene scene;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    for (int i = 0; i < islandCount; ++i) {
        // Island 4, for example, starts at x = 12, y = 0.5. The step of 3 in x keeps the
        // unit-sized islands apart.
        const Vec3 at{3.0 * i, 0.5 * (i % 3), 0.0};
        // The fourth sample is raised by 0.2, so the four do not lie in one plane.
        const std::vector<Point> samples = {Point(at), Point(at + Vec3{1, 0, 0}), Point(at + Vec3{0, 1, 0}),
                                            Point(at + Vec3{1, 1, 0.2})};
        scene.bind.islands.push_back(islandOnTriangles(samples, scene.body));
        for (int v = 0; v < verticesPerIsland; ++v) {
            // The vertices may overhang the unit square by 0.2 on each side and sit between 0.08
            // and 0.22 above it. Braced initialisers are evaluated left to right, so the order of
            // the three draws is fixed.
            scene.driven.push_back(Point(at + Vec3{u(rng), u(rng), 0.1 + 0.1 * u(rng)}));
            scene.bind.scaleIds.push_back(i);
        }
        // The edges form a chain, so n islands give n - 1 of them. A scene with a single island
        // has no spacing edge, which keeps spacing relaxation out of the tests that use one.
        if (i > 0) scene.bind.spacingEdges.push_back({i - 1, i, 3.0, 0.0});
    }
    scene.bind.vertexCount = static_cast<std::int32_t>(scene.bind.scaleIds.size());
    return scene;
}

// Runs the whole pipeline on object-space points (driven points mapped through world⁻¹).
std::vector<Point> deform(DeformScene& scene, const std::vector<Point>& body, const DeformSettings& settings,
                          const Matrix4& world = Matrix4::identity(), IslandWeightSource* weights = nullptr) {
    // The flags depend on both the settings and the edges in the bind, and the two later stages
    // take the same flags, so they must be computed again whenever either changes.
    const DeformFlags flags = deformFlags(settings, scene.bind);
    const IslandTransforms transforms = prepareIslandTransforms(scene.bind, body, settings, flags, weights);
    // The context holds the scale ids as a raw pointer, so the ids must stay alive and in place
    // until the vertex pass is done.
    const VertexPassContext context = makeVertexPassContext(scene.bind, transforms, settings, flags, world);
    // The result stays in object space too: a caller that passes a world matrix has to multiply
    // the returned points by it before comparing them with world-space positions.
    std::vector<Point> points = transformed(scene.driven, world.inverse());
    // Indices and weights keep their defaults here. The tests that use this helper expect element
    // i to be vertex i then, moved at full weight.
    VertexArrays arrays;
    arrays.points = points.data();
    arrays.count = points.size();
    runVertexPass(context, arrays);
    return points;
}

// Absolute for expected points within 1 of the origin and relative beyond. A distance of 2e-8 at
// length 20 gives 1e-9, while at length 0.5 the distance is divided by 1, so a tiny length cannot
// inflate the error.
double relativeError(const Point& got, const Point& expected) {
    return got.distanceTo(expected) / std::max(1.0, expected.asVector().length());
}

// The end-to-end invariant: when the whole body moves rigidly, every driven vertex moves by
// exactly that motion, whatever the settings that do not change shapes.
TEST(Deform, RigidBodyMotionMovesEveryVertexRigidly) {
    struct Row {
        const char* name;
        std::function<void(DeformSettings&)> edit;
        Matrix4 world;
    };
    Matrix4 world = rigidMotion(Quat::fromAxisAngle(0.4, Vec3{1, 1, 0}), {2, -1, 5});
    // Changing a single element leaves the rows no longer orthonormal, so a world inverse taken by
    // transposing the rotation part would fail this row.
    world(0, 0) *= 2.0;  // a scaled, not only rigid, world matrix
    // Relaxation 0.7 brings in the solver, as six islands have five spacing edges. A rigid motion
    // keeps the distances between islands, so the solver must leave the fitted motion as it is.
    const Row rows[] = {
        {"defaults", [](DeformSettings&) {}, Matrix4::identity()},
        {"no stabilisation", [](DeformSettings& s) { s.rotationStability = 0.0; }, Matrix4::identity()},
        {"spacing relaxation on", [](DeformSettings& s) { s.relaxation = 0.7; }, Matrix4::identity()},
        {"non-identity world matrix", [](DeformSettings& s) { s.relaxation = 0.7; }, world},
    };
    // A turn of 2.8 radians is about 160 degrees, well outside the range where a small-angle
    // shortcut would still pass.
    const Matrix4 motion = rigidMotion(Quat::fromAxisAngle(2.8, Vec3{0.3, -0.2, 0.9}), {10, -4, 7});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeformScene scene = deformScene(6, 10);
        DeformSettings settings;
        row.edit(settings);
        const std::vector<Point> out = deform(scene, transformed(scene.body, motion), settings, row.world);
        for (std::size_t v = 0; v < out.size(); ++v)
            EXPECT_LT(relativeError(out[v] * row.world, scene.driven[v] * motion), 1e-9) << "vertex " << v;
    }
}

// Each row changes the settings and states in closed form where a rest vertex must go. The body
// moves rigidly, so the fitted pose is known to be the motion itself, and any difference comes
// from the step that the setting controls.
TEST(Deform, SettingsActOnTheFittedPoses) {
    const Matrix4 motion = rigidMotion(Quat::fromAxisAngle(1.1, Vec3{0.5, 0.5, -0.7}), {1, 2, 3});
    // A Vec3 times a matrix takes the rotation alone, while a Point also takes the translation, so
    // this stays a unit direction.
    const Vec3 movedNormal = Vec3{0, 0, 1} * motion;
    // Weighted sample origin of the single island: weights 1, 3, 0, 2 on its four samples.
    const double sampleWeights[4] = {1.0, 3.0, 0.0, 2.0};
    struct Row {
        const char* name;
        std::function<void(DeformSettings&)> edit;
        // Where rest vertex v of the island goes, given the island's rest center and
        // sample-weighted origin.
        std::function<Point(const Point& v, const Point& center, const Point& origin)> expected;
    };
    // The stretch happens in rest space, before the motion. With origin.x = 5/6, a vertex at x = 1
    // goes to 5/6 + 2 * 1/6 = 7/6, and a vertex at x = 5/6 stays.
    auto scaleX2 = [](const Point& v, const Point& origin) {
        return Point(origin + Vec3{2.0 * (v.x - origin.x), v.y - origin.y, v.z - origin.z});
    };
    const Row rows[] = {
        {"rotation strength 1 keeps the full pose", [](DeformSettings&) {},
         [&](const Point& v, const Point&, const Point&) { return v * motion; }},
        {"rotation strength 0 only translates the rest center",
         [](DeformSettings& s) { s.rotationStrength = 0.0; },
         [&](const Point& v, const Point& c, const Point&) { return v + ((c * motion) - c); }},
        {"scale 2 on X about the sample-weighted rest origin", [](DeformSettings& s) { s.scaleX = 2.0; },
         [&](const Point& v, const Point&, const Point& o) { return scaleX2(v, o) * motion; }},
        {"rotation strength 0 keeps the scaled rest center",
         [](DeformSettings& s) {
             s.rotationStrength = 0.0;
             s.scaleX = 2.0;
         },
         [&](const Point& v, const Point& c, const Point& o) {
             // The island is translated so that its scaled center lands where the full pose would
             // put it. A center at x = 0.5 with the origin at 5/6 scales to 5/6 - 2/3 = 1/6, so
             // using the unscaled center would give another translation.
             const Point sc = scaleX2(c, o);
             return scaleX2(v, o) + ((sc * motion) - sc);
         }},
        {"normal offset 0.5 pushes along the fitted normal", [](DeformSettings& s) { s.normalOffset = 0.5; },
         [&](const Point& v, const Point&, const Point&) { return (v * motion) + movedNormal * 0.5; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeformScene scene = deformScene(1, 12);
        // The weights are set after the fixture has built the island, so the stored center takes
        // no account of them. They do not alter the fit either, because a rigid motion fits the
        // samples exactly under any weights that leave three samples off one line.
        for (int s = 0; s < 4; ++s)
            scene.bind.islands[0].samples[static_cast<std::size_t>(s)].weight = sampleWeights[s];
        // The weights sum to 6. For samples at (0,0,0), (1,0,0), (0,1,0) and (1,1,0.2) the origin
        // is (5/6, 1/3, 1/15); the third sample has weight 0 and adds nothing.
        Vec3 origin;
        for (int s = 0; s < 4; ++s)
            origin += scene.bind.islands[0].samples[static_cast<std::size_t>(s)].restPoint.asVector() *
                      (sampleWeights[s] / 6.0);
        DeformSettings settings;
        row.edit(settings);
        const std::vector<Point> out = deform(scene, transformed(scene.body, motion), settings);
        for (std::size_t v = 0; v < out.size(); ++v)
            EXPECT_LT(relativeError(
                          out[v], row.expected(scene.driven[v], scene.bind.islands[0].center, Point(origin))),
                      1e-9)
                << "vertex " << v;
    }
    // Below 1e-10 the offset is not applied at all: bit-identical to no offset.
    DeformScene scene = deformScene(2, 12);
    DeformSettings tiny;
    tiny.normalOffset = 1e-11;
    const std::vector<Point> withTiny = deform(scene, transformed(scene.body, motion), tiny);
    const std::vector<Point> without = deform(scene, transformed(scene.body, motion), DeformSettings{});
    // An offset of 1e-11 is far above the rounding step of coordinates of this size, so adding it
    // would change bits. A comparison with a tolerance of 1e-9 would not notice.
    EXPECT_EQ(std::memcmp(withTiny.data(), without.data(), without.size() * sizeof(Point)), 0);
}

// Calls the single-vertex function directly, to check both its return value and that a refused
// vertex leaves the output argument as it was.
TEST(Deform, VerticesThatAreNotMovedKeepTheirInput) {
    struct Row {
        const char* name;
        std::int32_t index;  // element's vertex index
        double weight;
        bool islandFails;
        bool moved;
    };
    // Comparisons with NaN are false, so a guard written as weight <= 0 would let it through; the
    // rule has to be that the weight is greater than 0.
    const double nan = std::nan("");
    // The scene below has eight vertices, so indices 0 to 7 are bound and 8 is the first one past
    // the end.
    const Row rows[] = {
        {"bound vertex, weight 1", 3, 1.0, false, true}, {"weight 0", 3, 0.0, false, false},
        {"negative weight", 3, -0.5, false, false},      {"NaN weight", 3, nan, false, false},
        {"island fit failed", 3, 1.0, true, false},      {"index past vertexCount", 8, 1.0, false, false},
        {"negative index", -1, 1.0, false, false},
    };
    const Matrix4 motion = Matrix4::translation({0, 0, 1});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeformScene scene = deformScene(1, 8);
        // With all weights at zero no sample counts, so the fit has nothing to work on and the
        // island gets no valid pose.
        if (row.islandFails)
            for (DriverSample& s : scene.bind.islands[0].samples) s.weight = 0.0;
        const DeformSettings settings;
        const DeformFlags flags = deformFlags(settings, scene.bind);
        const IslandTransforms t =
            prepareIslandTransforms(scene.bind, transformed(scene.body, motion), settings, flags, nullptr);
        const VertexPassContext context =
            makeVertexPassContext(scene.bind, t, settings, flags, Matrix4::identity());
        // This need not be the rest position of vertex 3: the index merely selects the island,
        // whose transform applies to whatever point is given. The translation by 1 in z takes 0.75
        // to 1.75.
        const Point input{0.25, 0.5, 0.75};
        // A marker far from the expected result, so that any write to it shows.
        Point moved{9, 9, 9};
        EXPECT_EQ(applyIslandTransform(context, row.index, input, row.weight, moved), row.moved);
        if (row.moved) {
            EXPECT_LT(moved.distanceTo(Point{0.25, 0.5, 1.75}), 1e-12);
        } else {
            EXPECT_EQ(moved, (Point{9, 9, 9}));
        }
    }
}

// Stands in for the source of solver weights and records how often it is asked and for what. The
// lists stay empty, and as they are returned by reference they must be a member that outlives the
// call.
class CountingWeights : public IslandWeightSource {
public:
    const IslandWeightLists& islandWeights(const IslandWeightRequest& request) override {
        ++calls;
        last = request;
        return lists;
    }
    int calls = 0;
    IslandWeightRequest last;
    IslandWeightLists lists;
};

// Solving needs a nonzero setting together with edges of the matching kind. Each of the first
// three rows lacks one half of such a pair, and the source must then not be asked at all.
TEST(Deform, SolverRunsOnlyWhenSpacingOrCollisionApplies) {
    struct Row {
        const char* name;
        double relaxation;
        double collisionStrength;
        bool spacingEdges;
        bool collisionEdges;
        bool solved;
        IslandWeightRequest request;
    };
    const Row rows[] = {
        {"relaxation 0 and collision strength 0", 0.0, 0.0, true, true, false, {}},
        {"relaxation without spacing edges", 0.5, 0.0, false, true, false, {}},
        {"collision without collision edges", 0.0, 1.0, true, false, false, {}},
        {"relaxation with spacing edges", 0.5, 0.0, true, false, true, {true, false, true}},
        {"collision with collision edges", 0.0, 1.0, false, true, true, {true, true, false}},
        {"both", 0.5, 1.0, true, true, true, {true, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeformScene scene = deformScene(3, 2);
        // This comes before the choice of collision edges, which copies the spacing edges if there
        // are some and otherwise uses one edge of its own between islands 0 and 1.
        if (!row.spacingEdges) scene.bind.spacingEdges.clear();
        if (row.collisionEdges)
            scene.bind.collisionEdges = scene.bind.spacingEdges.empty()
                                            ? std::vector<NeighborEdge>{{0, 1, 3.0, 0.0}}
                                            : scene.bind.spacingEdges;
        DeformSettings settings;
        settings.relaxation = row.relaxation;
        settings.collisionStrength = row.collisionStrength;
        CountingWeights weights;
        const DeformFlags flags = deformFlags(settings, scene.bind);
        // The body is passed at rest, so the settings and the edges alone decide whether the
        // solver runs, not how far anything has moved.
        const IslandTransforms t = prepareIslandTransforms(scene.bind, scene.body, settings, flags, &weights);
        EXPECT_EQ(t.solved, row.solved);
        EXPECT_EQ(weights.calls, row.solved ? 1 : 0);
        if (row.solved) {
            EXPECT_EQ(weights.last.spacingWeights, row.request.spacingWeights);
            EXPECT_EQ(weights.last.collisionWeights, row.request.collisionWeights);
            EXPECT_EQ(weights.last.spacingBias, row.request.spacingBias);
        }
    }
}

// Values just on either side of each limit fix where the flags switch: a scale off by 1e-11 counts
// as 1 while one off by 1e-9 does not.
TEST(Deform, FlagThresholds) {
    struct Row {
        const char* name;
        std::function<void(DeformSettings&)> edit;
        bool scaling;
        bool rotationBlend;
    };
    const Row rows[] = {
        {"defaults", [](DeformSettings&) {}, false, false},
        {"scale within 1e-10 of 1", [](DeformSettings& s) { s.scaleY = 1.0 + 1e-11; }, false, false},
        {"scale beyond 1e-10 of 1", [](DeformSettings& s) { s.scaleZ = 1.0 - 1e-9; }, true, false},
        {"strength of ten nines keeps rotations",
         [](DeformSettings& s) { s.rotationStrength = 0.9999999999; }, false, false},
        {"strength just below ten nines blends", [](DeformSettings& s) { s.rotationStrength = 0.9999999998; },
         false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeformSettings s;
        row.edit(s);
        // An empty bind is enough, as these two flags must follow from the settings alone.
        const DeformFlags f = deformFlags(s, BindData{});
        EXPECT_EQ(f.scaling, row.scaling);
        EXPECT_EQ(f.rotationBlend, row.rotationBlend);
    }
}

// A host-like iterator: a membership list over a mesh that may have more vertices than the bind.
class IteratorSource {
public:
    // The mesh and the weights are held by reference and must outlive the iterator; the member
    // list is its own. Weights are looked up by vertex index, not by position in the list.
    IteratorSource(std::vector<std::int32_t> members, std::vector<Point>& mesh,
                   const std::vector<double>& weights)
        : members_(std::move(members)), mesh_(mesh), weights_(weights) {}
    // Rewinds the position in the list alone; points already written to the mesh stay written.
    void reset() { i_ = 0; }
    bool isDone() const { return i_ >= members_.size(); }
    void next() { ++i_; }
    // Valid only while isDone() is false, as the list is read without a bounds check. The same
    // holds for position, weight and setPosition.
    std::int32_t index() const { return members_[i_]; }
    Point position() const { return mesh_[static_cast<std::size_t>(members_[i_])]; }
    double weight() const { return weights_[static_cast<std::size_t>(members_[i_])]; }
    // Writes straight into the caller's mesh, so a later position() for the same vertex returns
    // the new point.
    void setPosition(const Point& p) { mesh_[static_cast<std::size_t>(members_[i_])] = p; }

private:
    std::vector<std::int32_t> members_;
    std::vector<Point>& mesh_;
    const std::vector<double>& weights_;
    std::size_t i_ = 0;
};

// Serial, gathered-parallel, fallback and plain-array passes write the same bits.
TEST(Deform, VertexPassesAgreeBitForBit) {
    DeformScene scene = deformScene(250, 80);  // exactly 20000 bound vertices
    ASSERT_EQ(scene.bind.vertexCount, 20000);
    std::vector<Point> body = scene.body;
    // The sine and the slope along x bend the body, so the islands get different poses and a
    // vertex given the wrong island would show.
    for (Point& p : body) p = Point{p.x, p.y + 0.1 * std::sin(p.x), p.z + 0.05 * p.x};
    DeformSettings settings;
    settings.rotationStrength = 0.5;
    settings.scaleX = 1.5;
    settings.normalOffset = 0.2;
    const Matrix4 world = rigidMotion(Quat::fromAxisAngle(0.3, Vec3{0, 1, 0}), {1, 2, 3});
    const DeformFlags flags = deformFlags(settings, scene.bind);
    const IslandTransforms t = prepareIslandTransforms(scene.bind, body, settings, flags, nullptr);
    const VertexPassContext context = makeVertexPassContext(scene.bind, t, settings, flags, world);

    // The mesh has one vertex more than the bind; weights vary, some are 0.
    std::vector<Point> rest = transformed(scene.driven, world.inverse());
    // This is vertex 20000. Its weight below is 1/6, not 0, so it stays put because of its index
    // and not because of its weight.
    rest.push_back(Point{7, 7, 7});
    std::vector<double> weights(rest.size());
    // The weights run through 0, 1/6, up to 1 and start again, so vertex 0 has weight 0 and vertex
    // 1 is the first that moves. That is why the check after the reference pass looks at vertex 1.
    for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = (i % 7) / 6.0;
    std::vector<std::int32_t> all(rest.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i);

    // The passes write in place, so each one starts from its own copy of rest.
    std::vector<Point> reference = rest;
    VertexArrays serialArrays{all.data(), reference.data(), weights.data(), 1.0, reference.size()};
    runVertexPass(context, serialArrays, Execution::Serial);
    EXPECT_NE(reference[1], rest[1]);

    struct Row {
        const char* name;
        std::vector<std::int32_t> members;
        Execution execution;
        // The mode tells which path was chosen, not how many threads ran: forcing serial execution
        // on a gathered pass still reports Parallel.
        VertexPassMode mode;
    };
    // The bind still has 20000 vertices, so the fallback comes from the length of the list. A bind
    // that is itself too small reports Serial instead, as checked further down.
    std::vector<std::int32_t> fewer(all.begin() + 2, all.end());  // 19999 elements: fallback
    const Row rows[] = {
        {"gathered, parallel", all, Execution::Automatic, VertexPassMode::Parallel},
        {"gathered, forced serial", all, Execution::Serial, VertexPassMode::Parallel},
        {"fewer elements than the threshold", fewer, Execution::Automatic, VertexPassMode::SerialFallback},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Point> mesh = rest;
        IteratorSource source(row.members, mesh, weights);
        EXPECT_EQ(runVertexPass(context, source, row.execution), row.mode);
        // Vertices outside the list are left out, as the reference pass moved them and this one
        // does not visit them.
        for (std::int32_t m : row.members)
            EXPECT_EQ(std::memcmp(&mesh[static_cast<std::size_t>(m)], &reference[static_cast<std::size_t>(m)],
                                  sizeof(Point)),
                      0)
                << "vertex " << m;
        EXPECT_EQ(mesh[0], row.members.size() == all.size() ? reference[0] : rest[0]);
        EXPECT_EQ(mesh.back(), rest.back());  // past vertexCount
    }

    std::vector<Point> arrays = rest;
    VertexArrays parallelArrays{all.data(), arrays.data(), weights.data(), 1.0, arrays.size()};
    EXPECT_EQ(runVertexPass(context, parallelArrays), VertexPassMode::Parallel);
    EXPECT_EQ(std::memcmp(arrays.data(), reference.data(), arrays.size() * sizeof(Point)), 0);

    // One bound vertex fewer than the threshold: the one-by-one pass, same points.
    BindData smaller = scene.bind;
    smaller.vertexCount = 19999;
    smaller.scaleIds.pop_back();
    // The transforms of the full bind can be used again, as dropping one vertex changes no island.
    const VertexPassContext smallerContext = makeVertexPassContext(smaller, t, settings, flags, world);
    std::vector<Point> mesh = rest;
    IteratorSource source(all, mesh, weights);
    EXPECT_EQ(runVertexPass(smallerContext, source), VertexPassMode::Serial);
    EXPECT_EQ(std::memcmp(mesh.data(), reference.data(), 19999 * sizeof(Point)), 0);
    EXPECT_EQ(mesh[19999], rest[19999]);
}

// The deformer only ever sees binds parsed from text, so the builder's record must carry nothing
// the text drops: deformed with scaling, spacing and collision on, both give the same bits.
TEST(Deform, BuiltBindDeformsLikeItsParsedTwin) {
    testing::Tube tube;
    testing::Plates plates;
    plates.count = 150;  // above the parallel thresholds of the fit and the solver
    const MeshSnapshot body = testing::makeTubeBody(tube);
    const MeshSnapshot scales = testing::makePlates(tube, plates);
    const BuildResult built = buildBind(scales, body, {}, {});
    ASSERT_TRUE(built.ok) << built.error;
    BindData parsed;
    std::string error;
    ASSERT_TRUE(parseBindText(built.text, parsed, error)) << error;

    testing::Tube bent = tube;
    // Just the bend differs from the rest tube, so the vertex ids in the bind still fit the new
    // points while the islands no longer move as one rigid body.
    bent.bend = 1.35;
    const std::vector<Point> driver = testing::makeTubeBody(bent).points;
    struct Row {
        const char* name;
        std::function<void(DeformSettings&)> change;
    };
    const Row rows[] = {
        {"scaleX 2", [](DeformSettings& s) { s.scaleX = 2.0; }},
        {"scaled, weakened rotation, lifted",
         [](DeformSettings& s) {
             s.scaleX = 1.5;
             s.scaleZ = 0.5;
             s.rotationStrength = 0.5;
             s.normalOffset = 0.05;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeformSettings settings;
        settings.relaxation = 0.5;
        settings.collisionStrength = 1.0;
        settings.collisionMode = CollisionMode::ConvexHull;
        row.change(settings);
        std::vector<Point> results[2];
        for (int twin = 0; twin < 2; ++twin) {
            // Each run works on its own copy, so nothing done to one bind can reach the next row
            // or the other twin.
            BindData bind = twin == 0 ? built.bind : parsed;
            const DeformFlags flags = deformFlags(settings, bind);
            // Without the solver and the scaling, the fields they read would not be compared, and
            // equal output would prove less.
            ASSERT_TRUE(flags.solverNeeded && flags.scaling);
            const IslandTransforms t = prepareIslandTransforms(bind, driver, settings, flags, nullptr);
            EXPECT_TRUE(t.solved);
            const VertexPassContext context = makeVertexPassContext(bind, t, settings, flags, Matrix4{});
            results[twin] = scales.points;
            VertexArrays arrays;
            arrays.points = results[twin].data();
            arrays.count = results[twin].size();
            runVertexPass(context, arrays);
        }
        ASSERT_EQ(results[0].size(), results[1].size());
        // A number that lost digits on its way through the text would show up here as different
        // bits.
        EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(Point)), 0);
    }
}

}  // namespace
}  // namespace vorlan
