// End-to-end checks of the built tool: arguments in, exit status, messages and files out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ToolRun.h"
#include "VorlanVersion.h"
#include "cli/CoreCalls.h"
#include "cli/Creature.h"
#include "core/record/BindText.h"
#include "core/record/Topology.h"
#include "io/Obj.h"
#include "support/ScratchDir.h"

namespace vorlan::cli {
namespace {

// Scales: two triangles (islands 0 and 1). Body: a quad split into two triangles.
const char* const kScales =
    "v 0 0 0.1\nv 1 0 0.1\nv 0 1 0.1\nv 2 0 0.1\nv 3 0 0.1\nv 2 1 0.1\nf 1 2 3\nf 4 5 6\n";
const char* const kBody = "v -1 -1 0\nv 4 -1 0\nv 4 2 0\nv -1 2 0\nf 1 2 3\nf 1 3 4\n";
// Same four points as kBody but with one quad face. The vertex count alone cannot tell the two
// apart, so a refusal has to come from comparing the faces.
const char* const kOtherBody = "v -1 -1 0\nv 4 -1 0\nv 4 2 0\nv -1 2 0\nf 1 2 3 4\n";

// Drops the parser's status and message, so it suits the fixed texts above, which must be valid.
io::ObjMesh obj(const char* text) {
    return io::parseObj(text, "fixture").mesh;
}

// A small valid bind of kScales to kBody, written by the core's own writer.
std::string bindText() {
    // The topologies come from the same texts that SetUp writes as scales.obj and body.obj. If
    // they differed, deform would refuse the fixture's own files.
    BindData bind;
    bind.targetTopology = objTopology(obj(kScales));
    bind.driverTopology = objTopology(obj(kBody));
    bind.vertexCount = 6;
    bind.scaleIds = {0, 0, 0, 1, 1, 1};
    // Island centres lie at x 0.33 and 2.33, inside their triangles. The one sample puts all its
    // weight on body vertex 0, so its rest point must be that vertex, (-1, -1, 0).
    for (int k = 0; k < 2; ++k) {
        BindIsland island;
        island.center = Point(0.33 + 2 * k, 0.33, 0.1);
        island.footprintCenter = island.center;
        island.radius = 0.75;
        DriverSample sample;
        sample.vertexIds = {{0, 1, 2}};
        sample.barycentric = {{1.0, 0.0, 0.0}};
        sample.restPoint = Point(-1, -1, 0);
        sample.weight = 1.0;
        island.samples = {sample};
        bind.islands.push_back(island);
    }
    // The length 2.0 is the distance between the two centres, 2.33 - 0.33. The same edge serves
    // both lists, which is why inspect reports one of each.
    bind.spacingEdges = {NeighborEdge{0, 1, 2.0, 0.0}};
    bind.collisionEdges = bind.spacingEdges;
    return writeBindText(bind);
}

// googletest makes a new fixture for every test, so the three input files are written again each
// time and a test may add its own beside them. The helper f just builds a path: it is also used
// for outputs and for files that are meant to be absent.
class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("scales.obj", kScales);
        dir.write("body.obj", kBody);
        dir.write("bind.txt", bindText());
    }
    std::string f(const char* name) const { return dir.file(name); }
    ScratchDir dir;
};

TEST_F(Tool, EveryCommandHasHelp) {
    for (const char* command : {"bind", "deform", "report", "inspect", "demo"}) {
        SCOPED_TRACE(command);
        const ToolResult r = runTool({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("--threads"), std::string::npos);
    }
    const ToolResult deform = runTool({"deform", "--help"});
    // The default shown after TEXT= is the text that flagDefault gives for the setting, so this
    // ties the settings table to the help a user sees.
    EXPECT_NE(deform.out.find("--collision-softness TEXT=0.05"), std::string::npos) << deform.out;
    EXPECT_NE(deform.out.find("--collision-mode TEXT=capsule"), std::string::npos);
}

// The version is the project's, the one the plug-in registers with.
TEST_F(Tool, VersionIsTheProjectVersion) {
    const ToolResult r = runTool({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("vorlan ") + VORLAN_VERSION + "\n");
}

TEST_F(Tool, UsageErrorsExitWithTwo) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
    };
    // Status 2 is for a command line that cannot be understood. A known flag with a bad value,
    // such as --threads 0, is a failure with status 1 and is tested with the refused input below.
    const Row rows[] = {
        {"no command", {}},
        {"unknown command", {"shape"}},
        {"unknown flag", {"inspect", f("bind.txt"), "--bogus"}},
        {"missing argument", {"deform", f("bind.txt"), f("scales.obj")}},
        {"missing output", {"bind", f("scales.obj"), f("body.obj")}},
        {"extra argument", {"inspect", f("bind.txt"), f("bind.txt")}},
        {"flag without value", {"inspect", f("bind.txt"), "--threads"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolResult r = runTool(row.args);
        EXPECT_EQ(r.status, 2);
        // Just the prefix is checked, so the rest of a usage message may change freely.
        EXPECT_EQ(r.err.rfind("vorlan: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(Tool, InspectPrintsCountsOrTheParsersMessage) {
    const ToolResult good = runTool({"inspect", f("bind.txt")});
    EXPECT_EQ(good.status, 0) << good.err;
    // The two samples are one for each island. Nouns stay plural even for a count of one.
    EXPECT_EQ(good.out,
              f("bind.txt") +
                  ": vorlanBind 103, 6 vertices, 2 islands, 2 samples, 1 spacing edges, 1 collision edges\n");

    std::string broken = bindText();
    // The first 103 in the text is the version in the header line, so this makes a bind of an
    // unknown version and leaves the rest intact.
    broken.replace(broken.find("103"), 3, "104");
    dir.write("broken.txt", broken);
    BindData scratch;
    std::string expected;
    // The expected message is taken from the parser itself, so the test requires that the tool
    // passes it on unchanged without repeating its wording here.
    ASSERT_FALSE(parseBindText(broken, scratch, expected));
    const ToolResult bad = runTool({"inspect", f("broken.txt")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "vorlan: " + expected + "\n");
    EXPECT_TRUE(bad.out.empty());

    const ToolResult missing = runTool({"inspect", f("none.txt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "vorlan: " + f("none.txt") + ": No such file or directory.\n");
}

TEST_F(Tool, RefusedInputLeavesNoOutput) {
    dir.write("other_body.obj", kOtherBody);
    // The face is on the fourth line and names vertex 9 of 3, which gives the :4: and both numbers
    // in the expected message.
    dir.write("bad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    dir.write("short.txt", "1 1 1\n");
    // Hostile files: binary garbage, a terminal escape, words far longer than any number.
    dir.write("garbage.txt", std::string("\x7f"
                                         "ELF\x02\x01\x01\0\0\0",
                                         10));
    // The escape and the stray byte must reach the message as the visible text \x1b and \xff.
    // Printed raw, the sequence would act on the user's terminal.
    dir.write("escape.txt", "1 1 1 1 \x1b[2J\xff 1\n");
    // About a million digits, with a final x that keeps the word from being a number. The reader
    // has to reach the end of the word to find that out.
    dir.write("long_word.txt", std::string(1 << 20, '7') + "x\n");
    dir.write("long_token.obj", "v 0 0 " + std::string(100000, 'z') + "\n");
    // Frame 1 of the long sequence exists and frame 2 does not, so the run fails with one usable
    // frame and still may not leave out.1.obj behind.
    dir.write("frame.1.obj", kBody);
    // A quoted word is cut after 64 characters and marked with dots, so a huge word cannot flood
    // the message.
    const std::string cut = "'" + std::string(64, '7') + "...'";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    };
    // The whole of stderr is compared, including its prefix, which differs by source: vorlan,
    // vorlanBind or vorlan contact report. The full integer range holds 4294967296 frames, one
    // more than a 32-bit count can hold, so the tool must stop at the first absent file and not
    // try to list them all first.
    const Row rows[] = {
        {"body of another topology",
         {"deform", f("bind.txt"), f("scales.obj"), f("other_body.obj"), "-o", f("out.obj")},
         "vorlan: Driver mesh topology does not match the bind. Rebind with vorlanBind.\n"},
        {"scales of another topology",
         {"deform", f("bind.txt"), f("body.obj"), f("body.obj"), "-o", f("out.obj")},
         "vorlan: Target mesh topology does not match the bind. Rebind with vorlanBind.\n"},
        {"report on another body",
         {"report", f("bind.txt"), f("scales.obj"), f("other_body.obj")},
         "vorlan contact report: a valid bind and matching driver/target topology are required.\n"},
        {"OBJ that does not parse",
         {"deform", f("bind.txt"), f("scales.obj"), f("bad.obj"), "-o", f("out.obj")},
         "vorlan: " + f("bad.obj") + ":4: index 9 is out of range (the file has 3 vertices).\n"},
        {"map of the wrong length",
         {"deform", f("bind.txt"), f("scales.obj"), f("body.obj"), "-o", f("out.obj"), "--spacing-weights",
          f("short.txt")},
         "vorlan: " + f("short.txt") + " holds 3 values but the scales mesh has 6 vertices.\n"},
        {"bad setting",
         {"deform", f("bind.txt"), f("scales.obj"), f("body.obj"), "-o", f("out.obj"), "--relaxation",
          "lots"},
         "vorlan: --relaxation requires a finite number.\n"},
        {"bad bind option",
         {"bind", f("scales.obj"), f("body.obj"), "-o", f("out.txt"), "--driver-region-mode", "driverPatch"},
         "vorlanBind: --driver-region-mode must be 'global' or 'localPatch'.\n"},
        {"bad thread count",
         {"inspect", f("bind.txt"), "--threads", "0"},
         "vorlan: --threads requires a positive integer (at most 4096).\n"},
        {"frame pattern with a string field",
         {"deform", f("bind.txt"), f("scales.obj"), f("body.%s.obj"), "-o", f("out.%04d.obj"), "--frames",
          "1:3"},
         "vorlan: BODY '" + f("body.%s.obj") + "' has a frame field other than %d, %Nd or %0Nd.\n"},
        {"missing frame",
         {"deform", f("bind.txt"), f("scales.obj"), f("body.%d.obj"), "-o", f("out.%04d.obj"), "--frames",
          "1:2"},
         "vorlan: " + f("body.1.obj") + ": No such file or directory.\n"},
        {"frames across the whole integer range, none there",
         {"deform", f("bind.txt"), f("scales.obj"), f("body.%d.obj"), "-o", f("out.%d.obj"), "--frames",
          "-2147483648:2147483647"},
         "vorlan: " + f("body.-2147483648.obj") + ": No such file or directory.\n"},
        {"thousands of frames, all but the first missing",
         {"deform", f("bind.txt"), f("scales.obj"), f("frame.%d.obj"), "-o", f("out.%d.obj"), "--frames",
          "1:5000"},
         "vorlan: " + f("frame.2.obj") + ": No such file or directory.\n"},
        {"bind file of binary garbage",
         {"inspect", f("garbage.txt")},
         "vorlan: bindData must start with 'vorlanBind <version>'.\n"},
        {"map with a terminal escape and a stray byte",
         {"deform", f("bind.txt"), f("scales.obj"), f("body.obj"), "-o", f("out.obj"), "--weights",
          f("escape.txt")},
         "vorlan: " + f("escape.txt") + ":1: '\\x1b[2J\\xff' is not a finite number.\n"},
        {"map word of a megabyte",
         {"deform", f("bind.txt"), f("scales.obj"), f("body.obj"), "-o", f("out.obj"), "--weights",
          f("long_word.txt")},
         "vorlan: " + f("long_word.txt") + ":1: " + cut + " is not a finite number.\n"},
        {"OBJ word of 100 kB",
         {"deform", f("bind.txt"), f("scales.obj"), f("long_token.obj"), "-o", f("out.obj")},
         "vorlan: " + f("long_token.obj") + ":1: '" + std::string(64, 'z') + "...' is not a number.\n"},
        {"demo with no plates",
         {"demo", "--out", f("demo"), "--islands", "0"},
         "vorlan: --islands requires an integer from 1 to 200000.\n"},
    };
    // Taken after all inputs are written and before the first run, so a difference can come from
    // the tool alone.
    const std::vector<std::string> before = dir.entries();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolResult r = runTool(row.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, row.error);
        EXPECT_TRUE(r.out.empty());
        // Comparing the listing catches more than the named output: a partly written file, a
        // leftover temporary or an empty demo directory would show up too. As it is checked after
        // each row, the trace names the run that left it.
        EXPECT_EQ(dir.entries(), before);
    }
}

}  // namespace
}  // namespace vorlan::cli

namespace vorlan::cli {
namespace {

// The whole job through the tool: bind plates to a body, move the body by one rigid motion, and
// every plate vertex must move by exactly that motion (spacing and collision on: a rigid move
// changes no spacing and no contact, so the solver must leave it alone too).
TEST(ToolEndToEnd, BindThenDeformFollowsARigidMotionOfTheBody) {
    CreatureOptions options;
    options.plates = 60;
    options.rings = 13;
    options.segments = 12;
    const Creature creature = makeCreature(options);
    ScratchDir dir;
    dir.write("scales.obj", io::writeObj(creature.plates));
    dir.write("body.obj", io::writeObj(creature.body));

    // Turns by 2.5 radians about a slanted axis and then shifts, so no coordinate is left
    // unchanged by symmetry. The translation is set last, on a matrix that already holds the
    // rotation.
    const Matrix4 motion = [] {
        Matrix4 m = Quat::fromAxisAngle(2.5, Vec3{0.3, -1.0, 0.4}).asMatrix();
        m.setTranslation(Vec3{4.0, -2.5, 7.0});
        return m;
    }();
    // Positions alone change. The faces stay as they were, so the moved body still matches the
    // topology stored in the bind.
    io::ObjMesh moved = creature.body;
    for (Point& p : moved.positions) p = p * motion;
    dir.write("moved.obj", io::writeObj(moved));

    // The bind is made against the body at rest, and the moved body is first seen by deform.
    const ToolResult bind =
        runTool({"bind", dir.file("scales.obj"), dir.file("body.obj"), "-o", dir.file("bind.txt")});
    ASSERT_EQ(bind.status, 0) << bind.err;
    // Relaxation and collision strength both default to 0. Without these two flags the run would
    // not show that the solver leaves a rigid motion alone.
    const ToolResult deform =
        runTool({"deform", dir.file("bind.txt"), dir.file("scales.obj"), dir.file("moved.obj"), "-o",
                 dir.file("out.obj"), "--relaxation", "0.5", "--collision-strength", "1"});
    ASSERT_EQ(deform.status, 0) << deform.err;

    const io::ObjParseResult out = io::parseObj(dir.read("out.obj"), "out.obj");
    ASSERT_TRUE(out.ok) << out.error;
    // The loop below indexes the creature's plates by the output's vertex number, so a different
    // count must end the test here.
    ASSERT_EQ(out.mesh.positions.size(), creature.plates.positions.size());
    EXPECT_EQ(out.mesh.faceSizes, creature.plates.faceSizes);
    for (std::size_t i = 0; i < out.mesh.positions.size(); ++i) {
        const Point expected = creature.plates.positions[i] * motion;
        // The tolerance grows with the distance from the origin: a vertex 9 units away may be off
        // by 1e-8. Positions pass through OBJ text on the way in and out, so the files must keep
        // enough digits for this to hold.
        EXPECT_NEAR((out.mesh.positions[i] - expected).length(), 0.0,
                    1e-9 * (1.0 + expected.asVector().length()))
            << "vertex " << i;
    }
}

}  // namespace
}  // namespace vorlan::cli

namespace vorlan::cli {
namespace {

// The demo's last frame squeezes a patch of plates into each other: it prints the pairs left in
// excess of their rest overlap without collision and with it, and draws both side by side.
TEST(ToolEndToEnd, DemoShowsCollisionRemovingContact) {
    ScratchDir dir;
    // With two frames the last one is number 2, hence scales.0002.obj below.
    const ToolResult r = runTool({"demo", "--out", dir.path(), "--islands", "600", "--frames", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name :
         {"preview_first.png", "preview_last.png", "preview_contact.png", "scales.0002.obj"})
        EXPECT_TRUE(dir.exists(name)) << name;
    std::size_t pairs[2] = {0, 0};
    double worst[2] = {0, 0}, total[2] = {0, 0};
    const char* labels[2] = {"collision off", "collision on"};
    for (int k = 0; k < 2; ++k) {
        // Finds the label in the printed report and reads the numbers right after it. sscanf
        // returns how many values it stored, so anything but 3 means that the line has changed its
        // form.
        const std::size_t at = r.out.find(labels[k]);
        ASSERT_NE(at, std::string::npos) << r.out;
        ASSERT_EQ(std::sscanf(r.out.c_str() + at + std::string(labels[k]).size(),
                              " %zu pairs, worst %lf, total %lf", &pairs[k], &worst[k], &total[k]),
                  3)
            << r.out;
    }
    // The first two checks make sure that there is real contact to remove. After that the worst
    // and the total excess must each fall below a tenth: a worst of 0.05 without collision allows
    // less than 0.005 with it. The number of pairs left is not bounded, since tiny remainders may
    // still count as pairs.
    EXPECT_GT(pairs[0], 5u);
    EXPECT_GT(worst[0], 0.01);
    EXPECT_LT(worst[1], 0.1 * worst[0]);
    EXPECT_LT(total[1], 0.1 * total[0]);
}

}  // namespace
}  // namespace vorlan::cli
