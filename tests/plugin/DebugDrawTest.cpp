// The debug locator in the viewport: the draw manager calls it records for small scenes, checked
// against the drawing's table of colours, widths, alphas and styles, its modes, x-ray, and what it
// must not draw.
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DebugSceneSupport.h"
#include "core/record/BindText.h"

namespace plugintest {
namespace {

using vorlanhost::DrawCall;
using vorlanhost::DrawOp;

// The lists of the drawing by their colour, with their alpha factor, width kind and style.
enum class Width { Thin, Axis, Shape, Bold };
// A row of the expected drawing. Colour is the key as well as an expectation: a recorded line list
// carries no name, so listOf recognises it by r, g and b alone. Two rows must therefore never
// share a colour, and changing a colour in the drawing without changing it here makes the list
// count as unknown.
struct ListStyle {
    const char* name;
    float r, g, b;
    // Multiplied by the locator's opacity to give the alpha of the call, so edges at opacity 0.85
    // are expected at 0.72 * 0.85 = 0.612.
    float alphaFactor;
    Width width;
    int style;  // 0 solid, 1 short dotted
};
// The closest pair is contacts and corrections, 0.08 apart in green, far more than the tolerance
// of sameColour, so the order of the rows does not affect which one is found.
const ListStyle kLists[] = {
    {"edges", 0.42f, 1.0f, 0.30f, 0.72f, Width::Thin, 1},
    {"contacts", 0.95f, 0.24f, 0.36f, 0.28f, Width::Thin, 1},
    {"unresolved", 1.0f, 0.05f, 0.05f, 1.0f, Width::Bold, 0},
    {"radius", 0.95f, 0.72f, 0.20f, 0.90f, Width::Shape, 0},
    {"capsule", 0.10f, 0.72f, 0.86f, 0.90f, Width::Shape, 0},
    {"hull", 0.82f, 0.42f, 1.0f, 0.90f, Width::Shape, 0},
    {"axes", 0.12f, 0.42f, 1.0f, 0.92f, Width::Axis, 0},
    {"disc rings", 1.0f, 1.0f, 1.0f, 0.86f, Width::Axis, 0},
    {"corrections", 0.95f, 0.16f, 0.34f, 0.88f, Width::Bold, 0},
    {"lift", 0.46f, 0.92f, 0.34f, 0.88f, Width::Bold, 0},
};

// Alpha is left out on purpose of the match: it varies with opacity and is checked separately once
// the list is known.
bool sameColour(const MColor& c, const ListStyle& s) {
    return std::abs(c.r - s.r) < 1e-6f && std::abs(c.g - s.g) < 1e-6f && std::abs(c.b - s.b) < 1e-6f;
}

// The pointer goes into the static table and stays valid for the whole run; a colour outside the
// table gives nullptr, which the caller has to handle.
const ListStyle* listOf(const DrawCall& call) {
    for (const ListStyle& s : kLists)
        if (sameColour(call.state.color, s)) return &s;
    return nullptr;
}

class DebugDraw : public DebugScene {
protected:
    // Looks at the point (3, 0, 0) from 30 units along z and slightly below. Tests that draw in
    // x-ray get pixel positions that depend on this view, so a comparison between two refreshes
    // needs the same camera in both.
    static vorlanhost::ViewportCamera camera() {
        vorlanhost::ViewportCamera cam;
        cam.eye = MPoint(3.0, -4.0, 30.0);
        cam.target = MPoint(3.0, 0.0, 0.0);
        return cam;
    }
    // What the locator "dbg" drew in a fresh refresh.
    static vorlanhost::LocatorDraw drawn() {
        // The frame is local, so the draw is returned by value and not as the pointer that find
        // gives.
        const vorlanhost::ViewportFrame frame = vorlanhost::refreshViewport(camera());
        const vorlanhost::LocatorDraw* d = frame.find("dbgShape");
        // A locator missing from the frame is a failure even in tests that expect no primitives.
        // The empty draw returned then lets the caller go on without reading through null.
        EXPECT_NE(d, nullptr);
        return d != nullptr ? *d : vorlanhost::LocatorDraw{};
    }
    // Line lists by list name; a list drawn twice fails the test.
    static std::map<std::string, DrawCall> lineLists(const vorlanhost::LocatorDraw& d) {
        // Holds copies of the calls, so the map outlives the draw it was made from. Callers use
        // count to ask whether a list was drawn, and at where its absence should end the test with
        // an exception.
        std::map<std::string, DrawCall> out;
        for (const DrawCall& call : d.primitives) {
            if (call.op != DrawOp::LineList) continue;
            const ListStyle* list = listOf(call);
            EXPECT_NE(list, nullptr) << "a line list in no colour of the table";
            // EXPECT_NE records the failure but does not stop, so the null pointer has to be
            // skipped before list->name is read.
            if (list == nullptr) continue;
            EXPECT_EQ(out.count(list->name), 0u) << list->name << " drawn in more than one call";
            out[list->name] = call;
        }
        return out;
    }
    // Counts in primitives, which holds the drawing calls; state changes such as BeginXray or
    // SetLineStyle are looked for in d.calls instead.
    static std::size_t count(const vorlanhost::LocatorDraw& d, DrawOp op) {
        std::size_t n = 0;
        for (const DrawCall& call : d.primitives) n += call.op == op;
        return n;
    }
    // The scene of the contact report: plates pressed together hard enough that the collision
    // solve leaves contacts unresolved.
    void collidingScene() {
        // Built once and shared by the tests that call this; only the scene around it is made
        // anew. It is const so that one test cannot alter the input of another.
        static const Creature creature = makeCreature(60, true);
        buildScene(creature);
        // The body is moved after the deformer has been bound and connected, so the scales have a
        // changed driver to follow. The settings after it turn the collision on at full strength,
        // with enlarged shapes and only 2 iterations.
        setShapePoints("bodyShape", posedBody(creature.body.points, 2.5));
        ok("setAttr vd.collisionStrength 1");
        ok("setAttr vd.collisionMode 2");
        ok("setAttr vd.collisionIterations 2");
        ok("setAttr vd.collisionScale 1.6");
        ok("setAttr vd.collisionLift 0.5");
        addLocator("dbg");
    }
    // A lighter scene for tests that look at shapes and discs and not at contacts: the deformer
    // keeps its default collisionStrength of 0.
    void smallScene() {
        static const Creature creature = makeCreature(12);
        buildScene(creature);
        setShapePoints("bodyShape", posedBody(creature.body.points));
        addLocator("dbg");
    }
};

// Every list in one lineList call, with the table's colour, alpha, width and style, the style set
// back to solid after it.
TEST_F(DebugDraw, ListsAreStyledAsTheTable) {
    // One setting of the two style attributes and the four line widths it must give. The widths
    // are written out, not computed, so that the test does not repeat the formula it checks.
    struct Row {
        float lineWidth, opacity;
        float thin, axis, shape, bold;  // worked out by hand
    };
    // The rows are the lower limits, the upper limits and the defaults of the two attributes. At 6
    // and 2 the widths are 0.55, 0.75, 1 and 1.15 times lineWidth, for example 2 * 0.55 = 1.1. At
    // 0.5 those products would be 0.275, 0.375, 0.5 and 0.575, and the expected values are higher:
    // 0.5, 0.5, 0.75 and 1.0, a minimum for each kind.
    const Row rows[] = {
        {0.5f, 0.1f, 0.5f, 0.5f, 0.75f, 1.0f},
        {6.0f, 1.0f, 3.3f, 4.5f, 6.0f, 6.9f},
        {2.0f, 0.85f, 1.1f, 1.5f, 2.0f, 2.3f},
    };
    collidingScene();
    // These four settings bring out every row of the table: mode 4 draws all three shapes, turning
    // off the result mesh centres makes the locator solve and so have contacts, and the last two
    // add corrections and lift.
    ok("setAttr dbgShape.debugMode 4");
    ok("setAttr dbgShape.useResultMeshCenters 0");
    ok("setAttr dbgShape.solveCollisionDebug 1");
    ok("setAttr dbgShape.showLift 1");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lineWidth);
        ok("setAttr dbgShape.lineWidth " + std::to_string(row.lineWidth));
        ok("setAttr dbgShape.opacity " + std::to_string(row.opacity));
        const vorlanhost::LocatorDraw d = drawn();
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(d.problems.empty()) << d.problems.front();
        const std::map<std::string, DrawCall> lists = lineLists(d);
        for (const ListStyle& s : kLists) {
            SCOPED_TRACE(s.name);
            const auto found = lists.find(s.name);
            // Has to be an ASSERT, since found is dereferenced on the next line.
            ASSERT_NE(found, lists.end()) << "the scene shows every list";
            const DrawCall& call = found->second;
            const float width = s.width == Width::Thin    ? row.thin
                                : s.width == Width::Axis  ? row.axis
                                : s.width == Width::Shape ? row.shape
                                                          : row.bold;
            EXPECT_FLOAT_EQ(call.state.lineWidth, width);
            EXPECT_FLOAT_EQ(call.state.color.a, std::min(s.alphaFactor * row.opacity, 1.0f));
            EXPECT_EQ(call.state.lineStyle, s.style);
            EXPECT_FALSE(call.draw2D);
            // A line list is made of pairs of end points, so an odd count would mean a segment
            // with one end.
            EXPECT_EQ(call.points.size() % 2, 0u);
        }
        // A dotted list sets the style back to solid right after it.
        for (std::size_t i = 0; i + 1 < d.calls.size(); ++i) {
            // Only dotted calls are examined, and the call straight after each must be the reset;
            // otherwise the style would carry over to whatever is drawn next. The bound i + 1 <
            // size keeps calls[i + 1] in range and also copes with an empty list, where size - 1
            // would wrap around.
            if (d.calls[i].op != DrawOp::LineList || d.calls[i].state.lineStyle == 0) continue;
            EXPECT_EQ(d.calls[i + 1].op, DrawOp::SetLineStyle);
            EXPECT_EQ(d.calls[i + 1].style, 0);
        }
        EXPECT_EQ(count(d, DrawOp::Mesh), 1u) << "one mesh of centre discs";
        // front() and back() need at least one call, so the test stops here if there is none.
        ASSERT_FALSE(d.calls.empty());
        EXPECT_EQ(d.calls.front().op, DrawOp::BeginDrawable);
        EXPECT_EQ(d.calls.front().state.selectability, 0);
        EXPECT_EQ(d.calls.back().op, DrawOp::EndDrawable);
    }
    // The attributes still hold the last row, the defaults, so this draw must have edges at 0.85 *
    // 0.72 = 0.612. The numbers are spelled out to check one alpha without going through the
    // table.
    const vorlanhost::LocatorDraw d = drawn();
    const std::map<std::string, DrawCall> lists = lineLists(d);
    EXPECT_FLOAT_EQ(lists.at("edges").state.color.a, 0.85f * 0.72f);
}

// The shape kinds drawn for each mode; Current follows the deformer's collision mode.
TEST_F(DebugDraw, ModesChooseTheShapes) {
    struct Row {
        const char* name;
        int debugMode, collisionMode;
        bool radius, capsule, hull;
    };
    // The fixed modes are paired with a different collisionMode, such as Radius with 2, which is
    // the hull, so a drawing that wrongly followed the deformer would fail. The debug modes lie
    // one above the collision modes because 0 is taken by Current.
    const Row rows[] = {
        {"Current, radius", 0, 0, true, false, false},
        {"Current, capsule", 0, 1, false, true, false},
        {"Current, hull", 0, 2, false, false, true},
        {"Radius", 1, 2, true, false, false},
        {"Capsule", 2, 0, false, true, false},
        {"ConvexHull", 3, 0, false, false, true},
        {"All", 4, 1, true, true, true},
    };
    smallScene();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ok("setAttr dbgShape.debugMode " + std::to_string(row.debugMode));
        ok("setAttr vd.collisionMode " + std::to_string(row.collisionMode));
        const std::map<std::string, DrawCall> lists = lineLists(drawn());
        EXPECT_EQ(lists.count("radius"), row.radius ? 1u : 0u);
        EXPECT_EQ(lists.count("capsule"), row.capsule ? 1u : 0u);
        EXPECT_EQ(lists.count("hull"), row.hull ? 1u : 0u);
        // Edges and axes do not depend on the mode and must be there in every row.
        EXPECT_EQ(lists.count("edges"), 1u);
        EXPECT_EQ(lists.count("axes"), 1u);
    }
    // A collision scale of 0 on the deformer still draws the shapes, at scale 1.
    ok("setAttr vd.collisionScale 1");
    // The loop ended with mode All, so the radius list is present whatever the deformer's
    // collisionMode is. The points are copied out of the temporary map for the comparisons below.
    const std::vector<MPoint> atOne = lineLists(drawn()).at("radius").points;
    ok("setAttr vd.collisionScale 0");
    EXPECT_EQ(lineLists(drawn()).at("radius").points, atOne);
    // Shows that the scale does reach the points; without this the equality above would also hold
    // for a drawing that ignored collisionScale.
    ok("setAttr vd.collisionScale 2");
    EXPECT_NE(lineLists(drawn()).at("radius").points, atOne);
}

// With the output mesh's centres the solver need not run: shapes, yes; contacts, no.
TEST_F(DebugDraw, ResultMeshCentresDrawNoContacts) {
    // The locator is left at its default of useResultMeshCenters 1. The deformer itself has its
    // collision on, so the missing contacts come from the locator's choice and not from a scene
    // without any.
    collidingScene();
    ok("setAttr dbgShape.debugMode 4");
    std::map<std::string, DrawCall> lists = lineLists(drawn());
    EXPECT_EQ(lists.count("hull"), 1u);
    EXPECT_EQ(lists.count("contacts"), 0u);
    EXPECT_EQ(lists.count("unresolved"), 0u);
    EXPECT_EQ(lists.count("corrections"), 0u);
    // The same scene solved here shows them.
    ok("setAttr dbgShape.useResultMeshCenters 0");
    lists = lineLists(drawn());
    EXPECT_EQ(lists.count("contacts"), 1u);
    EXPECT_EQ(lists.count("unresolved"), 1u);
    EXPECT_EQ(lists.count("corrections"), 0u) << "only with solveCollisionDebug";
}

TEST_F(DebugDraw, XrayDrawsOnTopInViewportPixels) {
    // Every row sets all of its attributes, since the scene is built once and a value left out
    // would carry over from the row before.
    struct Row {
        const char* name;
        double centerSize;
        double scale;  // the deformer's island scale on every axis
        bool xray;
        DrawOp discs;       // the disc mesh expected, or BeginDrawable for none
        double discRadius;  // in pixels (x-ray) for the disc mesh
    };
    // In x-ray the radius is 14 pixels times centerSize, up to 14: 0.2 gives 2.8, 0.03 gives 0.42,
    // too small to be drawn, and 2.0 would give 28 but is held at 14. The last two rows set the
    // island scale to 0: the 3D discs shrink to nothing and are left out, while the pixel discs
    // keep their 2.8. A discRadius of 0 means that the radius is not checked.
    const Row rows[] = {
        {"3D discs", 0.2, 1.0, false, DrawOp::Mesh, 0.0},
        {"x-ray, 0.42 px: no discs", 0.03, 1.0, true, DrawOp::BeginDrawable, 0.0},
        {"x-ray, capped at 14 px", 2.0, 1.0, true, DrawOp::Mesh2d, 14.0},
        {"zero-size marks skipped in 3D", 0.2, 0.0, false, DrawOp::BeginDrawable, 0.0},
        {"zero-size marks drawn in x-ray", 0.2, 0.0, true, DrawOp::Mesh2d, 2.8},
    };
    smallScene();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ok("setAttr dbgShape.centerSize " + std::to_string(row.centerSize));
        ok("setAttr dbgShape.xray " + std::string(row.xray ? "1" : "0"));
        for (const char* axis : {"scaleX", "scaleY", "scaleZ"})
            ok(std::string("setAttr vd.") + axis + " " + std::to_string(row.scale));
        const vorlanhost::LocatorDraw d = drawn();
        EXPECT_TRUE(d.problems.empty()) << d.problems.front();
        std::size_t begins = 0, ends = 0;
        // The x-ray markers are state calls, so they are counted in d.calls. There must be one
        // begin and one end in x-ray and neither otherwise; an unmatched begin would leave the
        // state on.
        for (const DrawCall& call : d.calls) {
            begins += call.op == DrawOp::BeginXray;
            ends += call.op == DrawOp::EndXray;
        }
        EXPECT_EQ(begins, row.xray ? 1u : 0u);
        EXPECT_EQ(ends, row.xray ? 1u : 0u);
        for (const DrawCall& call : d.primitives) {
            // The state recorded with each primitive shows that it was drawn between the two
            // markers, which the counts alone do not.
            EXPECT_EQ(call.state.xray, row.xray);
            if (call.op == DrawOp::LineList) {
                EXPECT_EQ(call.draw2D, row.xray);
                if (row.xray) {
                    // 2D lines are given in viewport pixels, where only x and y carry a position.
                    EXPECT_EQ(call.points.front().z, 0.0);
                }
            }
        }
        const std::size_t meshes = count(d, DrawOp::Mesh) + count(d, DrawOp::Mesh2d);
        if (row.discs == DrawOp::BeginDrawable) {
            EXPECT_EQ(meshes, 0u);
            continue;
        }
        ASSERT_EQ(count(d, row.discs), 1u);
        if (row.discRadius > 0.0)
            for (const DrawCall& call : d.primitives)
                if (call.op == DrawOp::Mesh2d) {
                    EXPECT_EQ(call.points.size() % 96, 0u);
                    // The first two points of the disc mesh are one radius apart, so their
                    // distance is the radius in pixels.
                    EXPECT_NEAR(call.points[1].distanceTo(call.points[0]), row.discRadius, 1e-9);
                }
    }
}

// The draw data is kept between refreshes, and a refresh that reads the same inputs keeps its
// lists. Whatever changed in between, the refresh must draw exactly what a new override (a new
// viewport) draws for the scene as it is now.
TEST_F(DebugDraw, KeptDrawDataDrawsWhatANewOverrideDraws) {
    static const Creature creature = makeCreature(60, true);
    vorlan::BindData bind;
    std::string error;
    ASSERT_TRUE(vorlan::parseBindText(creature.bindText, bind, error)) << error;
    // Gives the vertices of island 0 to island 1. Island 0 remains in the bind data but owns
    // nothing, which is the case of an island without a centre.
    for (std::int32_t& id : bind.scaleIds)
        if (id == 0) id = 1;
    const std::string withoutIsland0 = vorlan::writeBindText(bind);
    // The ASSERT inside returns from the lambda only; the test itself goes on.
    auto setBind = [](const std::string& text) {
        ASSERT_TRUE(plugOf("vd", "bindData").setString(text.c_str()));
    };
    auto solveHere = [] {
        ok("setAttr dbgShape.useResultMeshCenters 0");
        ok("setAttr dbgShape.solveCollisionDebug 1");
        ok("setAttr dbgShape.showLift 1");
    };
    // Declared ahead of the rows because the camera row changes it by reference, and refresh reads
    // the same variable.
    vorlanhost::ViewportCamera cam = camera();
    // The before step runs ahead of the first refresh and so shapes the data that is kept; edit
    // runs between the first refresh and the second. The changes flag guards against an edit
    // without effect, for which stale data would look right.
    struct Row {
        const char* name;
        std::function<void()> before, edit;
        bool changes;  // the edit changes the drawing
    };
    const Row rows[] = {
        {"nothing changed", [] {}, [] {}, false},
        {"body moved", [] {}, [&] { setShapePoints("bodyShape", posedBody(creature.body.points, 1.2)); },
         true},
        {"deformer setting", [] {}, [] { ok("setAttr vd.scaleX 1.4"); }, true},
        {"locator setting", [] {}, [] { ok("setAttr dbgShape.showAxes 0"); }, true},
        {"an island loses its vertices", [] {}, [&] { setBind(withoutIsland0); }, true},
        {"an island gets them back", [&] { setBind(withoutIsland0); }, [&] { setBind(creature.bindText); },
         true},
        {"part of the body not finite", [] {},
         [&] {
             std::vector<Point> body = posedBody(creature.body.points, 2.5);
             // Every third point, starting with 0, gets a NaN in x, so finite and non-finite input
             // are mixed in one body.
             for (std::size_t i = 0; i < body.size(); i += 3) body[i] = Point{std::nan(""), 0.0, 0.0};
             setShapePoints("bodyShape", body);
         },
         true},
        {"painted collision weights while solving", solveHere,
         [&] {
             for (std::size_t v = 0; v < creature.scales.points.size(); ++v)
                 ok("setAttr vd.collisionWeightList[0].collisionWeights[" + std::to_string(v) + "] 0");
         },
         true},
        {"x-ray, camera moved", [] { ok("setAttr dbgShape.xray 1"); },
         [&] { cam.eye = MPoint(1.0, 2.0, 20.0); }, true},
        {"x-ray, body moved", [] { ok("setAttr dbgShape.xray 1"); },
         [&] { setShapePoints("bodyShape", posedBody(creature.body.points, 1.2)); }, true},
    };
    auto refresh = [&] {
        const vorlanhost::ViewportFrame frame = vorlanhost::refreshViewport(cam);
        const vorlanhost::LocatorDraw* d = frame.find("dbgShape");
        return d != nullptr ? d->primitives : std::vector<DrawCall>{};
    };
    // Compares the calls in order, with exact points, since both sides are computed from the same
    // inputs. Sizes come first so that b[i] stays in range.
    auto same = [](const std::vector<DrawCall>& a, const std::vector<DrawCall>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const DrawCall &x = a[i], &y = b[i];
            if (x.op != y.op || x.draw2D != y.draw2D || x.points != y.points ||
                x.state.color != y.state.color || x.state.lineWidth != y.state.lineWidth ||
                x.state.lineStyle != y.state.lineStyle || x.state.xray != y.state.xray)
                return false;
        }
        return true;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the draw data of the previous row before its scene goes, so the first refresh
        // below starts with none. The camera is put back as well, because one row moves it.
        vorlanhost::resetViewport();
        vorlanhost::newScene();
        cam = camera();
        buildScene(creature);
        setShapePoints("bodyShape", posedBody(creature.body.points, 2.5));
        ok("setAttr vd.collisionStrength 1");
        ok("setAttr vd.collisionScale 1.6");
        addLocator("dbg");
        ok("setAttr dbgShape.debugMode 4");
        row.before();
        const std::vector<DrawCall> first = refresh();
        // refresh returns an empty list when the locator is missing, and two empty lists compare
        // equal, so the row would pass without having drawn anything.
        ASSERT_FALSE(first.empty());
        row.edit();
        // Drawn by the override that already holds data from the first refresh. The reset after it
        // discards that data, so the next refresh builds everything from the scene as edited and
        // serves as the reference.
        const std::vector<DrawCall> kept = refresh();
        vorlanhost::resetViewport();
        const std::vector<DrawCall> fresh = refresh();
        EXPECT_TRUE(same(kept, fresh)) << "the kept data draws otherwise than a new override";
        // For the row without an edit this demands that two independent builds of one scene give
        // the same calls.
        EXPECT_EQ(!same(first, fresh), row.changes);
    }
}

// A locator that cannot show its deformer draws nothing and reports nothing.
TEST_F(DebugDraw, DrawsNothingWithoutAUsableDeformer) {
    static const Creature creature = makeCreature(12);
    vorlan::MeshSnapshot other = creature.body;
    // Overwrites one vertex id, which leaves the number of vertices and of polygon corners as it
    // was. A check that compared only counts would take this mesh for the original driver.
    other.polygonVertexIds[0] = other.polygonVertexIds[1];
    struct Row {
        const char* name;
        std::string bind;
        bool twoMeshes;
        std::string edit;
    };
    const Row rows[] = {
        {"unlinked", creature.bindText, false, "disconnectAttr vd.message dbgShape.vorlanNode"},
        {"linked to a mesh", creature.bindText, false,
         "connectAttr -force bodyShape.message dbgShape.vorlanNode"},
        {"corrupt bind", "vorlanBind 103 garbage", false, ""},
        {"no bind", "", false, ""},
        {"driver topology changed", creature.bindText, false,
         "connectAttr -force otherShape.worldMesh[0] vd.driverMesh"},
        {"two driven meshes", creature.bindText, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::resetViewport();
        vorlanhost::newScene();
        buildScene(creature, row.bind, row.twoMeshes);
        // Present in every row but connected only by the topology row, whose edit replaces the
        // driver of the deformer.
        addMesh("other", other);
        addLocator("dbg");
        ok("setAttr dbgShape.debugMode 4");
        if (!row.edit.empty()) ok(row.edit);
        // Messages from building and editing the scene are dropped, so those examined below come
        // from the refresh.
        vorlanhost::clearMessages();
        const vorlanhost::LocatorDraw d = drawn();
        EXPECT_TRUE(d.primitives.empty());
        EXPECT_TRUE(d.problems.empty());
        for (const vorlanhost::Message& m : vorlanhost::messages())
            EXPECT_EQ(m.kind, vorlanhost::MessageKind::Warning)
                << m.text;  // the deformer's own warnings only
    }
}

// An island the output mesh gives no vertices has no centre: nothing of it is drawn, and no edge
// runs to the origin in its place.
TEST_F(DebugDraw, IslandsWithoutACentreDrawNothing) {
    static const Creature creature = makeCreature(12);
    vorlan::BindData bind;
    std::string error;
    ASSERT_TRUE(vorlan::parseBindText(creature.bindText, bind, error)) << error;
    for (std::int32_t& id : bind.scaleIds)
        if (id == 0) id = 1;
    buildScene(creature, vorlan::writeBindText(bind));
    addLocator("dbg");
    std::size_t edgesAway = 0;
    // Edges between two islands other than 0 are the ones that may still be drawn. The ASSERT
    // below makes sure that some edge does touch island 0; without one the test would prove
    // nothing.
    for (const vorlan::NeighborEdge& e : bind.spacingEdges) edgesAway += e.a != 0 && e.b != 0;
    ASSERT_LT(edgesAway, bind.spacingEdges.size()) << "island 0 has spacing edges";
    const vorlanhost::LocatorDraw d = drawn();
    const std::map<std::string, DrawCall> lists = lineLists(d);
    // Two end points for each remaining edge: an edge to island 0 that was still drawn would add
    // 2.
    EXPECT_EQ(lists.at("edges").points.size(), 2 * edgesAway);
    for (const DrawCall& call : d.primitives)
        for (const MPoint& p : call.points) EXPECT_FALSE(p.x == 0.0 && p.y == 0.0 && p.z == 0.0);
}

}  // namespace
}  // namespace plugintest
