// The viewport refresh draws each visible locator through its registered draw override, keeps
// overrides and user data between refreshes, and records exactly what was drawn.
#include <maya/MDrawRegistry.h>
#include <maya/MPxDrawOverride.h>

#include "ViewportTestSupport.h"

namespace {

using DM = MHWRender::MUIDrawManager;
using vorlanhost::DrawCall;
using vorlanhost::DrawOp;

// The fixture loads the locator plug-in before each test; afterwards it empties the scene and
// resets the viewport before unloading, so the counts of live overrides and data below start from
// nothing.
class Viewport : public hosttest::LocatorHostTest {};

// Reduces the calls to their order, so a test can compare the whole sequence at once and leave
// points and state to separate checks.
std::vector<DrawOp> opsOf(const std::vector<DrawCall>& calls) {
    std::vector<DrawOp> ops;
    for (const auto& c : calls) ops.push_back(c.op);
    return ops;
}

// A substring is enough, so a row can give just the telling part of a problem text.
bool mentions(const std::vector<std::string>& problems, const std::string& part) {
    for (const auto& p : problems)
        if (p.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(Viewport, RecordsExactlyWhatTheOverrideAsked) {
    ok("createNode hostTestLocator -n loc");
    ok("setAttr loc.size 2");
    ok("setAttr transform1.translate 1 2 3");
    const auto frame = vorlanhost::refreshViewport();
    // Fatal, because the lines below index the first draw; the same guard recurs in the later
    // tests.
    ASSERT_EQ(frame.draws.size(), 1u);
    const auto& d = frame.draws[0];
    EXPECT_EQ(d.node, "loc");
    EXPECT_EQ(d.path, "|transform1|loc");
    EXPECT_EQ(d.classification, "drawdb/geometry/hostTestLocator");
    EXPECT_TRUE(d.prepared);
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(d.problems.empty()) << d.problems.front();
    // State changes are recorded as calls too. The second SetLineStyle returns to solid after the
    // dotted lines, and the mesh check below relies on that.
    EXPECT_EQ(opsOf(d.calls),
              std::vector<DrawOp>({DrawOp::BeginDrawable, DrawOp::SetColor, DrawOp::SetLineWidth,
                                   DrawOp::SetLineStyle, DrawOp::LineList, DrawOp::SetLineStyle,
                                   DrawOp::SetColor, DrawOp::Mesh, DrawOp::EndDrawable}));
    // Of the nine calls above, just the line list and the mesh draw something, so they alone
    // appear as primitives.
    ASSERT_EQ(d.primitives.size(), 2u);
    const DrawCall& lines = d.primitives[0];
    EXPECT_EQ(lines.op, DrawOp::LineList);
    EXPECT_FALSE(lines.draw2D);
    // Points come in pairs, one pair per axis. With size 2 they run from -2 to 2 and leave out the
    // 1 2 3 translation, which is checked separately through worldMatrix.
    const std::vector<MPoint> axes = {MPoint(-2, 0, 0), MPoint(2, 0, 0),  MPoint(0, -2, 0),
                                      MPoint(0, 2, 0),  MPoint(0, 0, -2), MPoint(0, 0, 2)};
    EXPECT_EQ(lines.points, axes);
    // Each primitive carries the state in force when it was called, so the later SetColor for the
    // mesh must not show here.
    EXPECT_EQ(lines.state.color, MColor(1.0f, 0.5f, 0.0f, 0.8f));
    EXPECT_EQ(lines.state.lineWidth, 2.5f);
    EXPECT_EQ(lines.state.lineStyle, DM::kShortDotted);
    EXPECT_EQ(lines.state.selectability, DM::kNonSelectable);
    EXPECT_FALSE(lines.state.xray);
    const DrawCall& mesh = d.primitives[1];
    EXPECT_EQ(mesh.op, DrawOp::Mesh);
    EXPECT_EQ(mesh.meshMode, DM::kTriangles);
    EXPECT_EQ(mesh.points, std::vector<MPoint>({MPoint(0, 0, 0), MPoint(2, 0, 0), MPoint(0, 2, 0)}));
    // The mesh was given positions alone: its three points make the one triangle without indices.
    EXPECT_TRUE(mesh.indices.empty() && mesh.normals.empty() && mesh.colors.empty());
    EXPECT_EQ(mesh.state.color, MColor(0.2f, 0.4f, 1.0f, 0.6f));
    EXPECT_EQ(mesh.state.lineStyle, DM::kSolid) << "the style was set back before the mesh";
    // Both primitives belong to the same beginDrawable/endDrawable pair, the first one of this
    // draw.
    EXPECT_EQ(lines.drawable, 0);
    EXPECT_EQ(mesh.drawable, 0);
    // 3D primitives are in the locator's space; the override's transform takes them to world.
    MMatrix translate;
    // The translation sits in row 3 because Maya multiplies a point as a row vector, p * M.
    translate[3][0] = 1, translate[3][1] = 2, translate[3][2] = 3;
    EXPECT_TRUE(d.worldMatrix.isEquivalent(translate));
}

TEST_F(Viewport, XrayDrawsViewportPixelsOnTop) {
    ok("createNode hostTestLocator -n loc");
    ok("setAttr loc.xray 1");
    ok("setAttr transform1.translate 1 2 3");
    const auto frame = vorlanhost::refreshViewport();
    ASSERT_EQ(frame.draws.size(), 1u);
    const auto& d = frame.draws[0];
    EXPECT_TRUE(d.problems.empty());
    // The x-ray section encloses all state and drawing calls. Lines keep the op LineList and are
    // told apart by draw2D, whereas the mesh has an op of its own, Mesh2d.
    EXPECT_EQ(opsOf(d.calls), std::vector<DrawOp>({DrawOp::BeginDrawable, DrawOp::BeginXray, DrawOp::SetColor,
                                                   DrawOp::SetLineWidth, DrawOp::SetLineStyle,
                                                   DrawOp::LineList, DrawOp::SetLineStyle, DrawOp::SetColor,
                                                   DrawOp::Mesh2d, DrawOp::EndXray, DrawOp::EndDrawable}));
    ASSERT_EQ(d.primitives.size(), 2u);
    // Each point is the pinhole projection of the world point (locator point + translation).
    const hosttest::Pinhole pinhole;
    const std::vector<MPoint> local = {MPoint(-1, 0, 0), MPoint(1, 0, 0),  MPoint(0, -1, 0),
                                       MPoint(0, 1, 0),  MPoint(0, 0, -1), MPoint(0, 0, 1)};
    const DrawCall& lines = d.primitives[0];
    EXPECT_TRUE(lines.draw2D && lines.state.xray);
    ASSERT_EQ(lines.points.size(), local.size());
    for (size_t i = 0; i < local.size(); ++i) {
        double x, y;
        // For the local point (1, 0, 0) the world point is (2, 2, 3) and its depth 10 - 3 = 7. The
        // focal length is 240 / tan(22.5 degrees), about 579.41, so x is about 320 + 579.41 * 2 /
        // 7 = 485.55 and y about 405.55.
        pinhole.project(local[i] + MVector(1, 2, 3), x, y);
        EXPECT_NEAR(lines.points[i].x, x, 1e-9);
        EXPECT_NEAR(lines.points[i].y, y, 1e-9);
        // These are pixel positions, so no depth is left in z.
        EXPECT_EQ(lines.points[i].z, 0.0);
    }
    EXPECT_EQ(d.primitives[1].op, DrawOp::Mesh2d);
    EXPECT_TRUE(d.primitives[1].state.xray);
}

TEST_F(Viewport, OverrideAndUserDataLiveWithTheLocator) {
    ok("createNode hostTestLocator -n loc");
    for (int i = 0; i < 3; ++i) {
        const auto frame = vorlanhost::refreshViewport();
        ASSERT_EQ(frame.draws.size(), 1u);
        EXPECT_TRUE(frame.draws[0].prepared) << "always dirty: prepared on every refresh";
    }
    EXPECT_EQ(vorlanhost::liveDrawOverrides(), 1u);
    // Three prepares but one creation: the override received its earlier data each time and reused
    // it.
    EXPECT_EQ(counter("hostTestLocatorDataCreated"), 1) << "the previous data was handed back";
    // A size change is picked up by the next prepare.
    ok("setAttr loc.size 3");
    // Point 1 is the positive end of the x axis, which lies at the size itself.
    EXPECT_EQ(vorlanhost::refreshViewport().draws[0].primitives[0].points[1], MPoint(3, 0, 0));
    // Hidden: not drawn, the override stays.
    ok("setAttr transform1.visibility 0");
    // Visibility is switched off on the parent transform, so this also covers hiding that the
    // locator inherits.
    EXPECT_TRUE(vorlanhost::refreshViewport().draws.empty());
    EXPECT_EQ(vorlanhost::liveDrawOverrides(), 1u);
    // Deleted: the override and its data go at the next refresh; undo brings a fresh one.
    ok("setAttr transform1.visibility 1");
    ok("delete transform1");
    EXPECT_TRUE(vorlanhost::refreshViewport().draws.empty());
    // The refresh in the line above has to come first, as it is what releases the override of a
    // deleted node.
    EXPECT_EQ(vorlanhost::liveDrawOverrides(), 0u);
    EXPECT_EQ(counter("hostTestLocatorDataAlive"), 0);
    ok("undo");
    EXPECT_EQ(vorlanhost::refreshViewport().draws.size(), 1u);
    // The count was 0 after the delete, so this one object was made anew for the restored node.
    EXPECT_EQ(counter("hostTestLocatorDataAlive"), 1);
}

TEST_F(Viewport, UnloadReleasesOverridesAndData) {
    ok("createNode hostTestLocator -n loc");
    ASSERT_EQ(vorlanhost::refreshViewport().draws.size(), 1u);
    // The scene is emptied first, so that no locator of the plug-in's type remains when its code
    // is unloaded.
    vorlanhost::newScene();
    ok("unloadPlugin hostTestLocator");
    EXPECT_EQ(vorlanhost::liveDrawOverrides(), 0u);
    // Loaded again, it draws again (its registration was removed cleanly at unload).
    ok(std::string("loadPlugin \"") + VORLAN_TEST_LOCATOR_PLUGIN + "\"");
    ok("createNode hostTestLocator -n loc");
    EXPECT_EQ(vorlanhost::refreshViewport().draws.size(), 1u);
}

TEST_F(Viewport, DrawManagerMisuseIsRecordedAndRefused) {
    struct Row {
        const char* name;
        int misuse;
        std::string problem;
        // BeginDrawable doubles as the mark for "no call is refused", which the loop turns into
        // expectRefusal.
        DrawOp refused;     // the call recorded as refused
        size_t primitives;  // what was still drawn
    };
    // The number beside each name selects the misuse in the plug-in. With the bad index the mesh
    // is dropped and the lines remain, giving 1. In the other rows both normal primitives are
    // still drawn, and the odd line list is reported but accepted.
    const Row rows[] = {
        {"primitive before any drawable", 1, "lineList: called outside beginDrawable/endDrawable",
         DrawOp::LineList, 2},
        {"drawable left open", 2, "still open; the host closed them", DrawOp::BeginDrawable, 2},
        {"mesh index past the positions", 3, "mesh: index 7 names no position (there are 3)", DrawOp::Mesh,
         1},
        {"odd line list", 4, "lineList: an odd number of points (5)", DrawOp::BeginDrawable, 2},
        {"x-ray end without begin", 5, "endDrawInXray: no x-ray section is open", DrawOp::EndXray, 2},
    };
    ok("createNode hostTestLocator -n loc");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The same locator serves all rows, so each setting replaces the previous misuse.
        ok("setAttr loc.misuse " + std::to_string(r.misuse));
        const auto frame = vorlanhost::refreshViewport();
        ASSERT_EQ(frame.draws.size(), 1u);
        const auto& d = frame.draws[0];
        EXPECT_TRUE(mentions(d.problems, r.problem)) << (d.problems.empty() ? "no problem" : d.problems[0]);
        EXPECT_EQ(d.primitives.size(), r.primitives);
        bool refused = false;
        // A refused call counts only when its op matches too, so a refusal of some other call does
        // not satisfy the row.
        for (const auto& c : d.calls) refused = refused || (!c.accepted && c.op == r.refused);
        const bool expectRefusal = r.refused != DrawOp::BeginDrawable;
        EXPECT_EQ(refused, expectRefusal);
    }
}

// Overrides defined here exercise the host's side of the override contract on the plug-in's
// locator, registered for its classification under a second registrant (the latest wins).
struct Probe {
    // The first members are settings that a row chooses, and the integers are results. Keeping
    // them in one struct means that assigning a row's setup also sets the counts back to zero.
    bool alwaysDirty = true, withCallback = false, deleteAfterUse = false;
    MHWRender::DrawAPI apis = MHWRender::kAllDevices;
    int prepares = 0, callbacks = 0, dataAlive = 0;
};
// This is global because the creator is a plain function pointer that receives just the node,
// which leaves no other way to hand it the settings.
Probe probe;

// The constructor and destructor keep dataAlive in step, so the count shows when the host frees
// the data.
struct ProbeData : MUserData {
    explicit ProbeData(bool deleteAfterUse) : MUserData(deleteAfterUse) { ++probe.dataAlive; }
    ~ProbeData() override { --probe.dataAlive; }
};

// The constructor reads the callback and dirty settings once, so probe has to be filled in before
// the host creates the override. The draw APIs and deleteAfterUse are read later, on each use.
class ProbeOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj) { return new ProbeOverride(obj); }
    explicit ProbeOverride(const MObject& obj)
        : MPxDrawOverride(obj, probe.withCallback ? &ProbeOverride::callback : nullptr, probe.alwaysDirty) {}
    MHWRender::DrawAPI supportedDrawAPIs() const override { return probe.apis; }
    MUserData* prepareForDraw(const MDagPath&, const MDagPath&, const MHWRender::MFrameContext&,
                              MUserData* old) override {
        ++probe.prepares;
        // Returning the old data keeps one object alive across refreshes. Where the host has
        // dropped it after use, old is null and a new one is made.
        return old ? old : new ProbeData(probe.deleteAfterUse);
    }
    static void callback(const MHWRender::MDrawContext&, const MUserData* data) {
        // The cast gives null for missing or foreign data, so the count proves that the callback
        // got what prepareForDraw returned.
        if (dynamic_cast<const ProbeData*>(data)) ++probe.callbacks;
    }
};

TEST_F(Viewport, HostHonoursTheOverrideFlags) {
    struct Row {
        const char* name;
        Probe setup;
        int prepares, callbacks, dataAliveAfter;
        bool drawn;
    };
    Probe notDirty;
    notDirty.alwaysDirty = false;
    Probe callback;
    callback.withCallback = true;
    Probe transient;
    transient.deleteAfterUse = true;
    Probe directX;
    directX.apis = MHWRender::kDirectX11;
    // The numbers are totals over three refreshes. An always dirty override prepares 3 times and
    // ends with 1 live data object; delete-after-use data is also prepared 3 times but ends with
    // 0.
    const Row rows[] = {
        {"always dirty", Probe(), 3, 0, 1, true},
        {"not always dirty prepares once", notDirty, 1, 0, 1, true},
        {"geometry callback gets the data", callback, 3, 3, 1, true},
        {"delete-after-use data is dropped after each draw", transient, 3, 0, 0, true},
        {"unsupported draw API is not drawn", directX, 0, 0, 0, false},
    };
    const MString cls("drawdb/geometry/hostTestLocator"), registrant("viewportTestProbe");
    ok("createNode hostTestLocator -n loc");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Replacing probe is sound because the previous row ended with dataAlive at 0. Data still
        // alive here would be destroyed later and push the new count below zero.
        probe = r.setup;
        ASSERT_TRUE(
            MHWRender::MDrawRegistry::registerDrawOverrideCreator(cls, registrant, ProbeOverride::creator));
        bool drawn = true;
        for (int i = 0; i < 3; ++i) {
            const auto frame = vorlanhost::refreshViewport();
            ASSERT_EQ(frame.draws.size(), 1u);
            // An unsupported API still yields a draw entry, but one with a problem. This stays
            // true when all three refreshes were free of problems.
            drawn = drawn && frame.draws[0].problems.empty();
            EXPECT_EQ(frame.draws[0].callbackInvoked, r.setup.withCallback);
        }
        EXPECT_EQ(probe.prepares, r.prepares);
        EXPECT_EQ(probe.callbacks, r.callbacks);
        EXPECT_EQ(probe.dataAlive, r.dataAliveAfter);
        EXPECT_EQ(drawn, r.drawn);
        // Deregistering destroys the probe's override and data; the plug-in's draws again.
        ASSERT_TRUE(MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(cls, registrant));
        EXPECT_EQ(probe.dataAlive, 0);
        // The two primitives are the plug-in's own lines and mesh, so its earlier registration
        // survived the probe's.
        EXPECT_EQ(vorlanhost::refreshViewport().draws[0].primitives.size(), 2u);
    }
    // With dirtyAll a not-always-dirty override prepares again.
    probe = notDirty;
    ASSERT_TRUE(
        MHWRender::MDrawRegistry::registerDrawOverrideCreator(cls, registrant, ProbeOverride::creator));
    vorlanhost::refreshViewport();
    // The second argument marks everything dirty. The plain refresh before it prepared once, so
    // the total becomes 2.
    vorlanhost::refreshViewport(vorlanhost::ViewportCamera(), true);
    EXPECT_EQ(probe.prepares, 2);
    // The creator is taken out again so that the probe does not draw in place of the plug-in's
    // override in a later test.
    ASSERT_TRUE(MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(cls, registrant));
}

TEST_F(Viewport, RegistryChecksItsArguments) {
    struct Row {
        const char* name;
        const char* classification;
        const char* registrant;
        MHWRender::MDrawRegistry::DrawOverrideCreator creator;
        MStatus expected;
    };
    // The rows build on each other: "same pair again" is refused because "valid" has just
    // registered that pair. A different registrant for the same classification is accepted, so the
    // key is the pair.
    const Row rows[] = {
        {"not a geometry classification", "drawdb/shader/x", "r1", ProbeOverride::creator,
         MStatus::kInvalidParameter},
        {"empty registrant", "drawdb/geometry/x", "", ProbeOverride::creator, MStatus::kInvalidParameter},
        {"null creator", "drawdb/geometry/x", "r1", nullptr, MStatus::kInvalidParameter},
        {"valid", "drawdb/geometry/x", "r1", ProbeOverride::creator, MStatus::kSuccess},
        {"same pair again", "drawdb/geometry/x", "r1", ProbeOverride::creator, MStatus::kInvalidParameter},
        {"second registrant", "drawdb/geometry/x", "r2", ProbeOverride::creator, MStatus::kSuccess},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(
            MHWRender::MDrawRegistry::registerDrawOverrideCreator(r.classification, r.registrant, r.creator),
            r.expected);
    }
    EXPECT_TRUE(MHWRender::MDrawRegistry::deregisterDrawOverrideCreator("drawdb/geometry/x", "r1"));
    // The first removal used up the entry, so repeating it is an error. The r2 entry is untouched
    // by this and can still be removed below.
    EXPECT_EQ(MHWRender::MDrawRegistry::deregisterDrawOverrideCreator("drawdb/geometry/x", "r1"),
              MStatus::kInvalidParameter);
    EXPECT_TRUE(MHWRender::MDrawRegistry::deregisterDrawOverrideCreator("drawdb/geometry/x", "r2"));
}

}  // namespace
