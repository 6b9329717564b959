/*
 * Runs whole binds of plate meshes onto body meshes and checks the resulting record, its text
 * form, the error messages and the use of the callbacks. Small flat grids give cases whose numbers
 * can be worked out by hand, while a synthetic tube carrying many plates is large enough for the
 * invariants, the text round trip and the parallel build. Where a table cannot hold the expected
 * result, it is computed along a second path, such as a plain neighbour scan or a serial build,
 * and the two are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "core/bind/BindBuilder.h"
#include "core/bind/BodyTriangleIndex.h"
#include "core/bind/Islands.h"
#include "core/bind/Neighbours.h"
#include "core/record/BindText.h"
#include "support/PlainNeighbourScan.h"
#include "support/SyntheticCreature.h"

namespace vorlan {
namespace {

// Extends the count list and the id list together, so the counts sum to the number of ids, as
// buildBind requires. The triangulation lists stay empty, so meshes made this way leave the
// triangles to the core.
void addPolygon(MeshSnapshot& m, std::vector<std::int32_t> ids) {
    m.polygonVertexCounts.push_back(static_cast<std::int32_t>(ids.size()));
    m.polygonVertexIds.insert(m.polygonVertexIds.end(), ids.begin(), ids.end());
}

// A 4 x 4 flat grid of unit quads at z = 0.
MeshSnapshot flatBody() {
    MeshSnapshot m;
    for (int j = 0; j <= 4; ++j) {
        for (int i = 0; i <= 4; ++i) m.points.emplace_back(i, j, 0.0);
    }
    for (int j = 0; j < 4; ++j) {
        // Points run along x first, five to a row, so adding 5 moves one row up. Quad i = 1, j = 1
        // is polygon 5 and gets the ids 6, 7, 12, 11, counter-clockwise seen from above.
        for (int i = 0; i < 4; ++i) addPolygon(m, {j * 5 + i, j * 5 + i + 1, j * 5 + i + 6, j * 5 + i + 5});
    }
    return m;
}

// Small square plates (a quad each) hovering above the grid at the given (x, y).
MeshSnapshot platesAt(const std::vector<std::pair<double, double>>& centers) {
    MeshSnapshot m;
    for (const auto& [x, y] : centers) {
        // Must be read before the corners are appended, because it is the index the first corner
        // will get. Plates share no vertex ids, even where their squares overlap, so each one
        // becomes an island of its own.
        const std::int32_t first = static_cast<std::int32_t>(m.points.size());
        for (const auto& [dx, dy] :
             std::vector<std::pair<double, double>>{{-0.2, -0.2}, {0.2, -0.2}, {0.2, 0.2}, {-0.2, 0.2}}) {
            m.points.emplace_back(x + dx, y + dy, 0.1);
        }
        addPolygon(m, {first, first + 1, first + 2, first + 3});
    }
    return m;
}

BindOptions patchOptions() {
    BindOptions o;
    o.driverRegionMode = RegionMode::Patch;
    return o;
}

TEST(BindBuilder, Failures) {
    const MeshSnapshot plates = platesAt({{1.5, 1.5}, {2.5, 1.5}});
    MeshSnapshot lines;  // a body of two-vertex polygons: no triangles
    lines.points = {{0, 0, 0}, {1, 0, 0}};
    addPolygon(lines, {0, 1});
    MeshSnapshot sliver;  // triangles without area only
    // The last two points coincide: the triangle has three valid, distinct ids but no area, so it
    // passes the id checks and fails only when a closest triangle is wanted.
    sliver.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    addPolygon(sliver, {0, 1, 2});
    const MeshSnapshot noBody;
    const MeshSnapshot flat = flatBody();

    MeshSnapshot badId = plates;
    // The two plates have 8 points, so valid ids are 0 to 7.
    badId.polygonVertexIds[2] = 99;
    MeshSnapshot badCounts = plates;
    // The counts now sum to 5 + 4 = 9 while the list holds 8 ids.
    badCounts.polygonVertexCounts[0] = 5;
    MeshSnapshot negativeCount = plates;
    // Chosen so that -4 + 12 = 8 still equals the number of ids. A check of the sum alone would
    // let it through, so the sign of each count has to be tested separately.
    negativeCount.polygonVertexCounts = {-4, 12};
    MeshSnapshot nanPoint = plates;
    nanPoint.points[3].y = std::numeric_limits<double>::quiet_NaN();
    MeshSnapshot badTriangulation = flat;
    // Two entries for a body of 16 polygons; a triangulation that is present at all has to cover
    // them all.
    badTriangulation.triangleCounts = {2, 2};

    const ClosestPolygonQuery nothing = [](const Point&) { return PolygonHit{}; };
    const ClosestPolygonQuery negative = [](const Point&) { return PolygonHit{true, -1}; };
    const ClosestPolygonQuery first = [](const Point&) { return PolygonHit{true, 0}; };
    BindOptions spacingPatch;
    spacingPatch.spacingRegionMode = RegionMode::Patch;
    BindOptions noSamples;
    noSamples.sampleCount = 0;
    BindOptions badRadius;
    badRadius.spacingNeighborRadius = std::numeric_limits<double>::infinity();
    BindOptions badRings = patchOptions();
    badRings.driverRegionRings = -1;

    struct Row {
        const char* name;
        // The meshes are held by reference, so they must outlive the table, while the query and
        // the options are copies. An empty query makes the core search with its own index.
        const MeshSnapshot& scales;
        const MeshSnapshot& body;
        ClosestPolygonQuery query;
        BindOptions options;
        // The text depends on which stage fails first. The same body of lines gives the local
        // driver patch message when the driver region is a patch, but the message about the whole
        // body when only the spacing region is one.
        std::string error;
    } rows[] = {
        {"anchor query fails", plates, flat, nothing, spacingPatch,
         "vorlanBind: could not find a driver patch anchor polygon."},
        {"anchor query gives a negative polygon", plates, flat, negative, patchOptions(),
         "vorlanBind: could not find a driver patch anchor polygon."},
        {"patch without triangles", plates, lines, first, patchOptions(),
         "vorlanBind: local driver patch contains no valid triangles."},
        {"body without triangles", plates, lines, first, {}, "vorlanBind: body mesh has no triangles."},
        {"patch of degenerate triangles", plates, sliver, first, patchOptions(),
         "vorlanBind: could not find a valid body triangle in the local driver patch."},
        // The core's own query (no query given) finds the polygons of such bodies as the host's
        // does, so the same messages name the problem.
        {"own query, patch without triangles",
         plates,
         lines,
         {},
         patchOptions(),
         "vorlanBind: local driver patch contains no valid triangles."},
        {"own query, body without triangles, spacing patch",
         plates,
         lines,
         {},
         spacingPatch,
         "vorlanBind: body mesh has no triangles."},
        {"own query, patch of degenerate triangles",
         plates,
         sliver,
         {},
         patchOptions(),
         "vorlanBind: could not find a valid body triangle in the local driver patch."},
        {"own query, body without polygons",
         plates,
         noBody,
         {},
         patchOptions(),
         "vorlanBind: could not find a driver patch anchor polygon."},
        {"body without polygons, no patch",
         plates,
         noBody,
         {},
         {},
         "vorlanBind: body mesh has no triangles."},
        {"body of degenerate triangles",
         plates,
         sliver,
         {},
         {},
         "vorlanBind: could not find a valid body triangle."},
        {"scales vertex id outside the points",
         badId,
         flat,
         {},
         {},
         "vorlanBind: scales mesh has a polygon vertex id outside its points."},
        {"scales counts do not match the ids",
         badCounts,
         flat,
         {},
         {},
         "vorlanBind: scales mesh polygon vertex counts do not match its vertex id list."},
        {"negative polygon vertex count",
         negativeCount,
         flat,
         {},
         {},
         "vorlanBind: scales mesh has a negative polygon vertex count."},
        {"non-finite scales point",
         nanPoint,
         flat,
         {},
         {},
         "vorlanBind: scales mesh has a non-finite point."},
        {"triangulation for too few polygons",
         plates,
         badTriangulation,
         {},
         {},
         "vorlanBind: body mesh triangulation does not match its polygons."},
        {"sample count 0", plates, flat, {}, noSamples, "vorlanBind: sampleCount must be greater than 0."},
        {"infinite radius",
         plates,
         flat,
         {},
         badRadius,
         "vorlanBind: spacingNeighborRadius must be a finite value of 0 or more."},
        {"negative rings", plates, flat, {}, badRings, "vorlanBind: region rings must be 0 or more."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BuildResult r = buildBind(row.scales, row.body, row.query, row.options);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, row.error);
        // A failed build must hand back nothing that could be mistaken for a bind: no text, no
        // islands and a count of 0.
        EXPECT_TRUE(r.text.empty());
        EXPECT_TRUE(r.bind.islands.empty());
        EXPECT_EQ(r.islandCount, 0);
    }
}

TEST(BindBuilder, EmptyScalesAndLoneVertices) {
    MeshSnapshot none;
    // No scales at all is a valid input and gives an empty bind, not an error.
    BuildResult r = buildBind(none, flatBody(), {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.islandCount, 0);
    EXPECT_TRUE(r.bind.spacingEdges.empty());
    EXPECT_EQ(r.bind.vertexCount, 0);

    // One plate plus a vertex in no polygon: two islands, the lone one with one sample, radius 0.
    MeshSnapshot scales = platesAt({{1.5, 1.5}});
    // Becomes vertex 4, after the plate's four corners, and so the last entry of scaleIds. At x =
    // 3.25, y = 3.5 it lies above the 4 x 4 grid, so its closest body point is straight below at z
    // = 0.
    scales.points.emplace_back(3.25, 3.5, 2.0);
    r = buildBind(scales, flatBody(), {}, {});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.islandCount, 2);
    EXPECT_EQ(r.bind.scaleIds, (std::vector<std::int32_t>{0, 0, 0, 0, 1}));
    const BindIsland& lone = r.bind.islands[1];
    ASSERT_EQ(lone.samples.size(), 1u);
    EXPECT_EQ(lone.radius, 0.0);
    EXPECT_EQ(lone.center, Point(3.25, 3.5, 2.0));
    EXPECT_NEAR((lone.samples[0].restPoint - Point(3.25, 3.5, 0.0)).length(), 0.0, 1e-15);
    // A flat plate has no collision hull, and the bind still succeeds.
    EXPECT_TRUE(r.bind.islands[0].collisionHull.empty());
    EXPECT_TRUE(r.bind.islands[0].collisionTriangles.empty());
    // Two islands can form just one pair, and the lone vertex takes part in it like any other
    // island.
    EXPECT_EQ(r.bind.spacingEdges.size(), 1u);
}

TEST(BindBuilder, SingleIslandHasNoEdges) {
    const BuildResult r = buildBind(platesAt({{2, 2}}), flatBody(), {}, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.islandCount, 1);
    EXPECT_TRUE(r.bind.spacingEdges.empty());
    EXPECT_TRUE(r.bind.collisionEdges.empty());
}

// The progress callback hears every island before it is built and the end of the islands; a
// false answer stops the build at once, with nothing returned but the interruption.
TEST(BindBuilder, ProgressIsHeardAndCanStopTheBuild) {
    const MeshSnapshot scales = platesAt({{0.5, 0.5}, {1.5, 0.5}, {3.5, 3.5}});
    std::vector<std::pair<std::size_t, std::size_t>> heard;
    const BuildResult whole = buildBind(scales, flatBody(), {}, {}, [&](std::size_t done, std::size_t total) {
        heard.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(whole.ok);
    EXPECT_FALSE(whole.interrupted);
    // Three islands give four calls: one before each island with the number already done, and a
    // last one with 3 of 3.
    EXPECT_EQ(heard, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    // Listening must not influence the result, so the text equals that of a build without a
    // callback.
    EXPECT_EQ(whole.text, buildBind(scales, flatBody(), {}, {}).text);

    // The answer turns false when done reaches stopAt, and done starts at 0, so that is call
    // number stopAt + 1. For stopAt = 3 the refusal comes after the last island is built and must
    // still count as an interruption.
    for (std::size_t stopAt = 0; stopAt <= 3; ++stopAt) {
        SCOPED_TRACE(stopAt);
        std::size_t calls = 0;
        const BuildResult r = buildBind(scales, flatBody(), {}, {}, [&](std::size_t done, std::size_t) {
            ++calls;
            return done < stopAt;
        });
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.interrupted);
        EXPECT_EQ(r.error, "vorlanBind: the bind was interrupted.");
        EXPECT_TRUE(r.text.empty());
        EXPECT_TRUE(r.bind.islands.empty());
        EXPECT_EQ(calls, stopAt + 1);
    }
}

// A host's query and progress callback may not be called off the host's thread. With islands
// enough for several parallel waves, both are called from the caller's thread only, progress
// hears every island in order, the query's answers land on the islands that asked (the text is
// the one built with the core's own index), and a stop in a later wave ends the build there.
TEST(BindBuilder, QueryAndProgressStayOnTheCallingThread) {
    testing::Tube tube;
    testing::Plates plates;
    plates.count = 5000;
    plates.sides = 3;
    plates.radius = 0.03;
    plates.thickness = 0.005;
    const MeshSnapshot scales = testing::makePlates(tube, plates);
    const MeshSnapshot body = testing::makeTubeBody(tube);
    const DriverSurface surface = buildDriverSurface(body, polygonStarts(body));
    const BodyTriangleIndex index(surface, body.points);
    const ClosestPolygonQuery own = makeClosestPolygonQuery(index, body);
    const std::thread::id caller = std::this_thread::get_id();
    // Plain counters are enough only because the callbacks are expected on one thread, which is
    // the very thing checked; no locking hides a call from a worker.
    std::size_t offThread = 0, queries = 0;
    const ClosestPolygonQuery host = [&](const Point& p) {
        offThread += std::this_thread::get_id() != caller ? 1 : 0;
        ++queries;
        return own(p);
    };
    BindOptions o;
    o.collisionRegionMode = RegionMode::Patch;  // anchors asked too
    o.collisionRegionRings = 1;
    std::vector<std::size_t> heard;
    const BuildResult r = buildBind(scales, body, host, o, [&](std::size_t done, std::size_t total) {
        // Progress adds to the same counter as the query, so a single zero check covers both
        // callbacks.
        offThread += std::this_thread::get_id() != caller ? 1 : 0;
        EXPECT_EQ(total, 5000u);
        heard.push_back(done);
        return true;
    });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(offThread, 0u);
    // Exactly 5000 * 7 = 35000 calls. An exact count shows that splitting the islands into waves
    // neither repeats a question nor drops one.
    EXPECT_EQ(queries, 5000u * (1 + 6));  // an anchor and the six vertices sampled per plate
    ASSERT_EQ(heard.size(), 5001u);
    for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], i);
    // Comparing inside EXPECT_TRUE keeps a failure message short; EXPECT_EQ would print both
    // texts, each covering 5000 islands.
    EXPECT_TRUE(r.text == buildBind(scales, body, {}, o).text);

    std::size_t calls = 0;
    const BuildResult stopped = buildBind(scales, body, host, o, [&](std::size_t done, std::size_t) {
        ++calls;
        return done < 4500;
    });
    EXPECT_TRUE(stopped.interrupted);
    // Calls for 0 to 4500 make 4501. One more would mean that the build went on asking after it
    // was told to stop.
    EXPECT_EQ(calls, 4501u);
}

TEST(BindBuilder, AnchorsAreQueriedOnlyWhenARegionNeedsThem) {
    const MeshSnapshot scales = platesAt({{0.5, 0.5}, {1.5, 0.5}, {3.5, 3.5}});
    const MeshSnapshot body = flatBody();
    const DriverSurface surface = buildDriverSurface(body, polygonStarts(body));
    const BodyTriangleIndex index(surface, body.points);
    std::vector<Point> asked;
    const ClosestPolygonQuery counting = [&](const Point& p) {
        asked.push_back(p);
        return index.closestPolygon(p);
    };
    const BuildResult global = buildBind(scales, body, counting, {});
    ASSERT_TRUE(global.ok);
    // Three plates with four corners each are sampled at every corner. The default regions need no
    // anchors, so the centers add nothing.
    EXPECT_EQ(asked.size(), 12u);  // one per sample, none for island centers
    // Exact equality: the query has to receive the plate's height as stored, not a recomputed one.
    for (const Point& p : asked) EXPECT_EQ(p.z, 0.1);

    // The list collects over builds, so without clearing it the next count would include the first
    // 12 points.
    asked.clear();
    BindOptions o;
    o.collisionRegionMode = RegionMode::Patch;
    ASSERT_TRUE(buildBind(scales, body, counting, o).ok);
    // 12 samples + 3 centers. A patch for the collision region alone is enough to make anchors
    // necessary.
    EXPECT_EQ(asked.size(), 15u);  // plus one per island center
}

TEST(BindBuilder, CollisionEdgesCopyOrRecompute) {
    // Plates on a row of the grid; with rings 0 only islands over the same quad pair.
    const MeshSnapshot scales =
        platesAt({{0.3, 0.5}, {0.7, 0.5}, {1.5, 0.5}, {2.5, 0.5}, {2.6, 0.5}, {3.5, 0.5}});
    const MeshSnapshot body = flatBody();
    // The six plates stand over quads 0, 0, 1, 2, 2 and 3, so with rings 0 only the pairs 0-1 and
    // 3-4 can be joined. The flag says whether both edge lists should name the same pairs. In the
    // first row the rings differ, 0 against 5, but a global region does not use them, so the lists
    // still agree.
    struct Row {
        const char* name;
        RegionMode spacing, collision;
        int spacingRings, collisionRings;
        bool same;
    } rows[] = {
        {"both global", RegionMode::Global, RegionMode::Global, 0, 5, true},
        {"both patch, equal rings", RegionMode::Patch, RegionMode::Patch, 1, 1, true},
        {"both patch, different rings", RegionMode::Patch, RegionMode::Patch, 0, 2, false},
        {"different modes", RegionMode::Global, RegionMode::Patch, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindOptions o;
        o.spacingRegionMode = row.spacing;
        o.collisionRegionMode = row.collision;
        o.spacingRegionRings = row.spacingRings;
        o.collisionRegionRings = row.collisionRings;
        const BuildResult r = buildBind(scales, body, {}, o);
        ASSERT_TRUE(r.ok) << r.error;
        // Reduces an edge to its pair of islands, so the comparisons below also check the order of
        // the edges but not their distances.
        const auto key = [](const std::vector<NeighborEdge>& edges) {
            std::vector<std::pair<int, int>> out;
            for (const NeighborEdge& e : edges) out.emplace_back(e.a, e.b);
            return out;
        };
        EXPECT_EQ(key(r.bind.spacingEdges) == key(r.bind.collisionEdges), row.same);
        // Whatever the path, the collision edges are the neighbour edges of their own region.
        std::vector<std::int32_t> anchors;
        const DriverSurface surface = buildDriverSurface(body, polygonStarts(body));
        const BodyTriangleIndex index(surface, body.points);
        // One anchor per island, pushed in island order, so that position i in the list belongs to
        // island i.
        for (const BindIsland& island : r.bind.islands)
            anchors.push_back(index.closestPolygon(island.center).polygon);
        EXPECT_EQ(key(r.bind.collisionEdges),
                  key(neighbourEdges(r.bind.islands, o.spacingNeighborCount, 0.0, row.collision,
                                     row.collisionRings, surface, anchors)));
    }
}

// Everything a consumer of a bind relies on, checked on a whole creature.
void expectInvariants(const BuildResult& r, const MeshSnapshot& scales, const MeshSnapshot& body,
                      const BindOptions& options) {
    // A fatal assertion in a helper leaves only the helper; the calling test carries on with its
    // own checks.
    ASSERT_TRUE(r.ok) << r.error;
    const BindData& bind = r.bind;
    EXPECT_EQ(bind.vertexCount, static_cast<std::int32_t>(scales.points.size()));
    EXPECT_EQ(bind.scaleIds.size(), scales.points.size());
    EXPECT_EQ(static_cast<std::int32_t>(bind.islands.size()), r.islandCount);
    for (std::int32_t id : bind.scaleIds) EXPECT_TRUE(id >= 0 && id < r.islandCount);
    for (const BindIsland& island : bind.islands) {
        ASSERT_FALSE(island.samples.empty());
        // An upper limit, not an exact number, because an island with fewer vertices than
        // sampleCount has fewer points to sample.
        EXPECT_LE(island.samples.size(), static_cast<std::size_t>(options.sampleCount));
        for (const DriverSample& s : island.samples) {
            // Barycentric weights that sum to 1 make the sample a weighted mean of the triangle's
            // corners, so it moves along when the whole triangle is shifted.
            EXPECT_NEAR(s.barycentric[0] + s.barycentric[1] + s.barycentric[2], 1.0, 1e-12);
            for (std::int32_t v : s.vertexIds)
                EXPECT_TRUE(v >= 0 && static_cast<std::size_t>(v) < body.points.size());
        }
        // Has to accept an empty hull as well, since flat plates have none and one of the layouts
        // consists of them.
        EXPECT_TRUE(isClosedConvexHull(island.collisionHull, island.collisionTriangles));
        EXPECT_GE(island.driverNormalStability, 0.0);
        EXPECT_LE(island.driverNormalStability, 1.0);
        EXPECT_NEAR(island.footprintAxis.length(), 1.0, 1e-12);
    }
    for (const auto* edges : {&bind.spacingEdges, &bind.collisionEdges}) {
        std::set<std::pair<int, int>> seen;
        for (const NeighborEdge& e : *edges) {
            // The strict order rules out an edge from an island to itself and gives each pair a
            // single spelling. The duplicate check below relies on it: 2-5 and 5-2 would otherwise
            // count as different pairs. It also means that testing a against 0 and b against the
            // count bounds both ends.
            EXPECT_LT(e.a, e.b);
            EXPECT_TRUE(e.a >= 0 && e.b < r.islandCount);
            EXPECT_TRUE(seen.insert({e.a, e.b}).second);
            EXPECT_GT(e.restDistance, 1e-5);
            // A radius of 0 is not read as a limit, so the distance is compared only when the
            // option is positive.
            if (options.spacingNeighborRadius > 0) {
                EXPECT_LE(e.restDistance, options.spacingNeighborRadius);
            }
        }
    }
}

TEST(BindBuilder, CreatureBindsAndRoundTrips) {
    testing::Tube tube;
    const MeshSnapshot body = testing::makeTubeBody(tube);
    struct Row {
        const char* name;
        testing::Plates plates;
        BindOptions options;
    } rows[] = {
        {"scattered plates, defaults", {300, 0.3, 0.02, 0.01, true, 11}, {}},
        {"lattice of flat plates, patches and a radius",
         {240, 0.35, 0.0, 0.0, false, 12},
         [] {
             // Called on the spot, so the options can be set by name inside the table. Spacing
             // uses patches while collision keeps its global default, so the two edge lists of
             // this row come from different regions.
             BindOptions o;
             o.sampleCount = 5;
             o.driverRegionMode = RegionMode::Patch;
             o.driverRegionRings = 1;
             o.spacingRegionMode = RegionMode::Patch;
             o.spacingRegionRings = 2;
             o.spacingNeighborRadius = 0.9;
             return o;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MeshSnapshot scales = testing::makePlates(tube, row.plates);
        const BuildResult r = buildBind(scales, body, {}, row.options);
        expectInvariants(r, scales, body, row.options);
        EXPECT_EQ(r.islandCount, row.plates.count);
        // Only plates with thickness enclose a volume; the flat layout would fail this check
        // although its bind is valid.
        if (row.plates.thickness > 0) {
            for (const BindIsland& island : r.bind.islands) EXPECT_FALSE(island.collisionHull.empty());
        }

        BindData parsed;
        std::string error;
        ASSERT_TRUE(parseBindText(r.text, parsed, error)) << error;
        EXPECT_EQ(parsed.targetTopology, r.bind.targetTopology);
        EXPECT_EQ(parsed.driverTopology, r.bind.driverTopology);
        EXPECT_EQ(parsed.scaleIds, r.bind.scaleIds);
        // Fatal on purpose: the loop below indexes both lists with the same i, and a shorter built
        // list would be read past its end.
        ASSERT_EQ(parsed.islands.size(), r.bind.islands.size());
        for (std::size_t i = 0; i < parsed.islands.size(); ++i) {
            const BindIsland &a = parsed.islands[i], &b = r.bind.islands[i];
            // The numbers are compared without tolerance, so the text must carry enough digits to
            // restore each double. Written with six decimals, 1/3 would come back as 0.333333 and
            // fail here.
            EXPECT_EQ(a.center, b.center);
            EXPECT_EQ(a.footprintCenter, b.footprintCenter);
            EXPECT_EQ(a.footprintAxis, b.footprintAxis);
            EXPECT_EQ(a.footprintRadius, b.footprintRadius);
            EXPECT_EQ(a.hull, b.hull);
            EXPECT_EQ(a.collisionHull, b.collisionHull);
            EXPECT_EQ(a.collisionTriangles, b.collisionTriangles);
            EXPECT_EQ(a.footprintNormal, b.footprintNormal);
            EXPECT_EQ(a.driverNormal, b.driverNormal);
            EXPECT_EQ(a.driverNormalStability, b.driverNormalStability);
            EXPECT_EQ(a.radius, b.radius);
            EXPECT_EQ(a.footprintHalfLength, b.footprintHalfLength);
            ASSERT_EQ(a.samples.size(), b.samples.size());
            for (std::size_t s = 0; s < a.samples.size(); ++s) {
                EXPECT_EQ(a.samples[s].vertexIds, b.samples[s].vertexIds);
                EXPECT_EQ(a.samples[s].barycentric, b.samples[s].barycentric);
                EXPECT_EQ(a.samples[s].weight, b.samples[s].weight);
                EXPECT_EQ(a.samples[s].restPoint, b.samples[s].restPoint);
            }
        }
        // Pairs of pointers let one loop check both edge lists without copying them, and the order
        // of the edges has to survive the text too.
        for (const auto& [got, built] : {std::pair{&parsed.spacingEdges, &r.bind.spacingEdges},
                                         std::pair{&parsed.collisionEdges, &r.bind.collisionEdges}}) {
            ASSERT_EQ(got->size(), built->size());
            for (std::size_t e = 0; e < got->size(); ++e) {
                EXPECT_EQ((*got)[e].a, (*built)[e].a);
                EXPECT_EQ((*got)[e].b, (*built)[e].b);
                EXPECT_EQ((*got)[e].restDistance, (*built)[e].restDistance);
                EXPECT_EQ((*got)[e].restAxisDistance, (*built)[e].restAxisDistance);
            }
        }
        // The same meshes bind to the same text, with the core's query passed in or not.
        const DriverSurface surface = buildDriverSurface(body, polygonStarts(body));
        const BodyTriangleIndex index(surface, body.points);
        EXPECT_EQ(buildBind(scales, body, makeClosestPolygonQuery(index, body), row.options).text, r.text);
    }
}

// The parallel build with the indexed neighbour search writes, byte for byte, the text of the
// plain path: every stage on one thread and the edges from the quadratic scan. Layouts: plates
// numbered row by row (the search's slow case), scattered plates, and flat plates on an exact
// grid of a flat body (equal distances everywhere, ties in the samples' triangles too). Each
// holds enough islands for several parallel tasks.
TEST(BindBuilder, ParallelBuildWritesThePlainPathsText) {
    testing::Tube tube;
    MeshSnapshot grid;
    // Gives 41 x 41 points and 1600 quads, and with one plate per quad also 1600 islands.
    const int side = 40;
    for (int j = 0; j <= side; ++j) {
        for (int i = 0; i <= side; ++i) grid.points.emplace_back(i, j, 0.0);
    }
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            // A row holds side + 1 = 41 points, so the quad at i = 0, j = 1 starts at 41 and gets
            // the ids 41, 42, 83, 82.
            const int a = j * (side + 1) + i;
            addPolygon(grid, {a, a + 1, a + side + 2, a + side + 1});
        }
    }
    std::vector<std::pair<double, double>> gridCenters;
    for (int j = 0; j < side; ++j) {
        // Halves are exact in binary, so neighbouring centers passed to platesAt are exactly 1
        // apart; this is what produces the ties.
        for (int i = 0; i < side; ++i) gridCenters.emplace_back(i + 0.5, j + 0.5);
    }
    testing::Plates rows, scattered;
    rows.count = scattered.count = 1500;
    rows.tiled = true;
    rows.sides = 6;
    rows.radius = scattered.radius = 0.12;
    rows.thickness = scattered.thickness = 0.02;
    BindOptions radiusAndPatch;
    // On the unit grid 1.5 admits the side neighbours at 1 and the diagonal ones at about 1.414,
    // but not those at 2.
    radiusAndPatch.spacingNeighborRadius = 1.5;
    radiusAndPatch.collisionRegionMode = RegionMode::Patch;
    radiusAndPatch.collisionRegionRings = 3;
    struct Row {
        const char* name;
        // Held by value, because most rows are filled from meshes made on the spot.
        MeshSnapshot scales, body;
        BindOptions options;
    } cases[] = {
        {"plates in rows", testing::makePlates(tube, rows), testing::makeTubeBody(tube), {}},
        {"scattered plates", testing::makePlates(tube, scattered), testing::makeTubeBody(tube), {}},
        {"flat grid, exact ties", platesAt(gridCenters), grid, {}},
        {"flat grid, radius and collision patches", platesAt(gridCenters), grid, radiusAndPatch},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        const BuildResult fast = buildBind(row.scales, row.body, {}, row.options);
        ASSERT_TRUE(fast.ok) << fast.error;

        // Supplies everything but the edges: whatever edge lists the serial record holds are
        // replaced below before the text is written, which is why the bind is taken by non-const
        // reference.
        BuildResult plain = buildBindRecord(row.scales, row.body, {}, row.options, {}, Execution::Serial);
        ASSERT_TRUE(plain.ok) << plain.error;
        BindData& bind = plain.bind;
        const BindOptions& o = row.options;
        const DriverSurface surface = buildDriverSurface(row.body, polygonStarts(row.body));
        std::vector<std::int32_t> anchors;
        // Anchors are gathered for collision patches only, since no row here uses spacing patches.
        // A row that does would have to be covered by this condition, or the spacing scan would
        // get an empty list.
        if (o.collisionRegionMode == RegionMode::Patch) {
            const BodyTriangleIndex index(surface, row.body.points);
            for (const BindIsland& island : bind.islands)
                anchors.push_back(index.closestPolygon(island.center).polygon);
        }
        bind.spacingEdges =
            testing::plainNeighbourScan(bind.islands, o.spacingNeighborCount, o.spacingNeighborRadius,
                                        o.spacingRegionMode, o.spacingRegionRings, surface, anchors);
        // Collision edges share the neighbour count and radius of the spacing edges; only the
        // region mode and the rings are options of their own.
        bind.collisionEdges =
            testing::plainNeighbourScan(bind.islands, o.spacingNeighborCount, o.spacingNeighborRadius,
                                        o.collisionRegionMode, o.collisionRegionRings, surface, anchors);
        // Two empty edge lists would agree without proving anything about the search.
        EXPECT_FALSE(bind.spacingEdges.empty());
        EXPECT_TRUE(writeBindText(bind) == fast.text);
    }
}

}  // namespace
}  // namespace vorlan
