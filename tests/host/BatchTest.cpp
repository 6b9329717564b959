// Scripts run through the built vorlan-host as a TD runs them: exit status, echoed results,
// messages, files and pictures out.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <random>

#include <vorlanhost/Viewport.h>

#include "io/Obj.h"
#include "support/ProgramRun.h"

namespace {

using vorlan::testing::ProgramResult;
using vorlan::testing::ScratchDir;

// Runs the built host as a separate process and judges it by what comes out: exit status, the two
// output streams and the files left in a scratch directory. runScript stores the text as
// script.mel and passes it to runHost, with quotedPath putting file names into the script.
// Exported OBJ text then goes through groupsOf, which makes it comparable with the source mesh,
// and pictures go through decodePng to be probed pixel by pixel.
ProgramResult runHost(const std::vector<std::string>& args) {
    return vorlan::testing::runProgram(VORLAN_HOST_APP, args);
}

// Writes the script into the directory and runs it (extra options first).
ProgramResult runScript(const ScratchDir& dir, const std::string& script,
                        std::vector<std::string> options = {}) {
    // Each run overwrites the same script.mel, so many scripts can share one directory and error
    // messages that name the script have a path known beforehand.
    dir.write("script.mel", script);
    options.push_back(dir.file("script.mel"));
    return runHost(options);
}

// The quotes make the path a MEL string, so one with spaces stays a single argument.
std::string quotedPath(const ScratchDir& dir, const std::string& name) {
    return "\"" + dir.file(name) + "\"";
}

// Comparing bit patterns is stricter than == on doubles: 0.0 and -0.0 are equal as numbers but
// differ here. memcpy reads the representation without breaking the aliasing rules.
std::uint64_t bits(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A mesh of `quads` separate quads at awkward coordinates (random doubles of every magnitude),
// written the way the vorlan tool writes them.
vorlan::io::ObjMesh awkwardMesh(unsigned seed, int quads) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    // Scaling by 2^-12 to 2^6 spreads the sizes: a mantissa of 0.75 gives 48 at exponent 6 and
    // about 0.000183 at exponent -12.
    std::uniform_int_distribution<int> exponent(-12, 6);
    vorlan::io::ObjMesh mesh;
    for (int q = 0; q < quads; ++q) {
        for (int k = 0; k < 4; ++k) {
            // The language leaves the order of these random calls open, so compilers may build
            // different meshes from one seed. Tests must therefore compare with the mesh returned
            // here, not with fixed coordinates.
            mesh.positions.emplace_back(std::ldexp(mantissa(rng), exponent(rng)),
                                        std::ldexp(mantissa(rng), exponent(rng)),
                                        std::ldexp(mantissa(rng), exponent(rng)));
            // Kept parallel to positions: one entry for each vertex, here three coordinates.
            mesh.positionArity.push_back(3);
        }
        mesh.faceSizes.push_back(4);
        for (int k = 0; k < 4; ++k) {
            vorlan::io::ObjCorner c;
            // Indices start at 0 and no quad shares a vertex: quad 2 uses 8 to 11. The vertices
            // are thus first used in the order they are stored, which lets the round trip test
            // match points by index.
            c.vertex = 4 * q + k;
            mesh.corners.push_back(c);
        }
    }
    return mesh;
}

// The positions and faces of each group of an OBJ file, by group name.
struct Group {
    // In the order the group's faces first use them, not the order of the file.
    std::vector<vorlan::Point> points;
    // The corners of all faces in one flat run, as indices into points; face sizes are not kept.
    std::vector<std::int32_t> faces;
};
// Gives each group its own vertex numbering from 0, so a group can be compared with its source
// wherever its vertices stand in the file.
std::map<std::string, Group> groupsOf(const std::string& text) {
    const vorlan::io::ObjParseResult parsed = vorlan::io::parseObj(text, "exported");
    EXPECT_TRUE(parsed.ok) << parsed.error;
    std::map<std::string, Group> out;
    std::string current;
    // Both cursors run once through the whole file and are not reset for a new face or group.
    size_t statement = 0, corner = 0;
    std::map<std::string, std::map<std::int32_t, std::int32_t>> local;
    for (size_t f = 0; f < parsed.mesh.faceSizes.size(); ++f) {
        // Applies every statement that stands before face f, the last one winning. With "o a"
        // before face 0 and "o b" before face 1, face 0 goes to a and face 1 to b. Dropping two
        // characters leaves the name, so a statement has to be a one-letter keyword, a space and
        // the name.
        for (; statement < parsed.mesh.statements.size() && parsed.mesh.statements[statement].beforeFace <= f;
             ++statement)
            current = parsed.mesh.statements[statement].text.substr(2);
        // Entries are made by faces, so a group without any is absent from the result, and a name
        // that comes back later continues its earlier group.
        Group& g = out[current];
        for (std::int32_t k = 0; k < parsed.mesh.faceSizes[f]; ++k, ++corner) {
            const std::int32_t v = parsed.mesh.corners[corner].vertex;
            auto it = local[current].find(v);
            if (it == local[current].end()) {
                // The size is read before the point is appended, so it is the index the point is
                // about to get. File vertices 4 to 7 of a group's first quad become 0 to 3.
                it = local[current].emplace(v, static_cast<std::int32_t>(g.points.size())).first;
                g.points.push_back(parsed.mesh.positions[static_cast<size_t>(v)]);
            }
            g.faces.push_back(it->second);
        }
    }
    return out;
}

// Two exports are checked: the first against the source meshes plus their translations, the second
// against the first.
TEST(Batch, MeshesRoundTripThroughImportAndExportBitExact) {
    ScratchDir dir;
    const vorlan::io::ObjMesh scales = awkwardMesh(7, 6), body = awkwardMesh(8, 3);
    dir.write("scales.obj", vorlan::io::writeObj(scales));
    dir.write("body.obj", vorlan::io::writeObj(body));
    // scales is never moved directly: the connection feeds it body's translateX, so it shifts by
    // 1.5 along z. After file -new the imported meshes carry no such transform, and the second
    // export should write the coordinates it read. That export goes without -force, as again.obj
    // doesn't exist yet.
    const ProgramResult run = runScript(dir,
                                        "// two meshes in, moved, out, in again and out again\n"
                                        "file -import -type \"OBJ\" " +
                                            quotedPath(dir, "scales.obj") +
                                            ";\n"
                                            "file -import -type \"OBJ\" " +
                                            quotedPath(dir, "body.obj") +
                                            ";\n"
                                            "setAttr body.translate 1.5 -2 0.25;\n"
                                            "connectAttr body.translateX scales.translateZ;\n"
                                            "getAttr scales.translateZ;\n"
                                            "getAttr -type body.translate;\n"
                                            "select scales body;\n"
                                            "file -exportSelected -type \"OBJexport\" -force " +
                                            quotedPath(dir, "moved.obj") +
                                            ";\n"
                                            "file -new -force;\n"
                                            "file -import -type \"OBJ\" " +
                                            quotedPath(dir, "moved.obj") +
                                            ";\n"
                                            "ls -type mesh;\n"
                                            "select scales body;\n"
                                            "file -exportSelected -type \"OBJexport\" " +
                                            quotedPath(dir, "again.obj") + ";\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The mesh names are listed after the second import, so this line also shows that the names
    // survive the trip through moved.obj.
    for (const char* line :
         {"// Result: 1.5 //", "// Result: double3 //", "// Result: scalesShape bodyShape //",
          "// Result: Connected body.translateX to scales.translateZ. //"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;

    // The export is in world space: every coordinate is the file's moved by the transform.
    const auto moved = groupsOf(dir.read("moved.obj"));
    ASSERT_EQ(moved.size(), 2u);
    struct Check {
        const char* group;
        const vorlan::io::ObjMesh* source;
        double dx, dy, dz;
    };
    // The offsets are the translations from the script; the 1.5 for scales arrives through the
    // connection.
    for (const Check& c : {Check{"scales", &scales, 0.0, 0.0, 1.5}, Check{"body", &body, 1.5, -2.0, 0.25}}) {
        SCOPED_TRACE(c.group);
        const Group& g = moved.at(c.group);
        // Stops here on a mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(g.points.size(), c.source->positions.size());
        EXPECT_EQ(g.faces, c.source->faceVertexIds());
        for (size_t i = 0; i < g.points.size(); ++i) {
            const vorlan::Point& p = c.source->positions[i];
            // Expects exactly one double addition per coordinate. A transform computed along a
            // longer path, with an extra rounding, could differ in the last bit and fail.
            EXPECT_EQ(bits(g.points[i].x), bits(p.x + c.dx)) << i;
            EXPECT_EQ(bits(g.points[i].y), bits(p.y + c.dy)) << i;
            EXPECT_EQ(bits(g.points[i].z), bits(p.z + c.dz)) << i;
        }
    }
    // Read back and written again, nothing moves by a bit.
    const auto again = groupsOf(dir.read("again.obj"));
    ASSERT_EQ(again.size(), 2u);
    for (const auto& [name, g] : moved) {
        SCOPED_TRACE(name);
        const Group& back = again.at(name);
        EXPECT_EQ(back.faces, g.faces);
        ASSERT_EQ(back.points.size(), g.points.size());
        for (size_t i = 0; i < g.points.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(bits(back.points[i][k]), bits(g.points[i][k])) << i;
    }
}

// One file holds two objects, so undo has to remove both meshes in one step and redo has to bring
// both back.
TEST(Batch, AnImportUndoesAndRedoes) {
    ScratchDir dir;
    dir.write("pair.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\no a\nf 1 2 3\no b\nf 1 3 4\n");
    const ProgramResult run =
        runScript(dir, "file -import " + quotedPath(dir, "pair.obj") +
                           ";\nls -type mesh;\nundo;\nls -type mesh;\nredo;\nls -type mesh;\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string meshes = "// Result: aShape bShape //\n";
    // The whole of stdout in order: import, list, undo, empty list, redo, list. Undo and redo echo
    // the command they act on, and an empty result leaves two spaces between "Result:" and the
    // closing slashes.
    const std::string expected = "// Result: " + dir.file("pair.obj") + " //\n" + meshes +
                                 "// Undo: file -import " + quotedPath(dir, "pair.obj") +
                                 "\n// Result:  //\n// Redo: file -import " + quotedPath(dir, "pair.obj") +
                                 "\n" + meshes;
    EXPECT_EQ(run.out, expected);
}

// The rows share one directory, and the checks after the loop look at what all the runs together
// have left in it.
TEST(Batch, ErrorsStopTheRunAndNameWhatWasWrong) {
    ScratchDir dir;
    dir.write("cube.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    // The bad number is on the third line, which is where the ":3:" in the expected message comes
    // from.
    dir.write("bad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 q\nf 1 2 3\n");
    dir.write("kept.obj", "kept");
    const std::string script = dir.file("script.mel");
    const std::string importCube = "file -import " + quotedPath(dir, "cube.obj") + ";\n";
    struct Row {
        const char* name;
        std::string script;             // empty: `args` alone
        std::vector<std::string> args;  // options before the script, or the whole command line
        // 1 when a command or the script's syntax fails, even if the run was told to keep going; 2
        // when the command line is wrong or the script can't be read; 0 for help.
        int status;
        std::string err;        // expected in stderr
        std::string out;        // expected in stdout (empty: stdout must be empty)
        bool wholeOut = false;  // stdout is exactly `out`
    };
    const Row rows[] = {
        {"unknown command, later lines not run",
         "ls -type objectSet;\nbogus 1;\nls;",
         {},
         1,
         "// Error: file: " + script + " line 2: Cannot find procedure \"bogus\".",
         "// Result: initialShadingGroup initialParticleSE //\n",
         true},
        {"unknown flag", "ls -bogus;", {}, 1, "line 1: ls: Invalid flag '-bogus'", ""},
        {"wrong argument type for a flag",
         "playblast -completeFilename " + quotedPath(dir, "p.png") + "\n  -widthHeight wide 720;",
         {},
         1,
         "line 1: playblast: Flag '-widthHeight' expects an integer, got 'wide'.",
         ""},
        {"wrong value type",
         importCube + "setAttr cube.translateX abc;",
         {},
         1,
         "line 2: setAttr: Error reading data element number 1: abc",
         "// Result: "},
        {"missing file",
         "file -import " + quotedPath(dir, "missing.obj") + ";",
         {},
         1,
         "file: " + dir.file("missing.obj") + ": No such file or directory.",
         ""},
        {"unreadable OBJ line; nothing made",
         "file -import " + quotedPath(dir, "bad.obj") + ";\nls -type mesh;",
         {"-k"},
         1,
         "line 1: file: " + dir.file("bad.obj") + ":3: 'q' is not a number.",
         "// Result:  //"},
        {"export into a missing folder leaves no file",
         importCube + "select cube;\nfile -exportSelected " + quotedPath(dir, "no/such/dir/out.obj") + ";",
         {},
         1,
         "file: " + dir.file("no/such/dir/out.obj") + ": No such file or directory.",
         "// Result: "},
        {"an existing file is kept without -force",
         importCube + "select cube;\nfile -exportSelected " + quotedPath(dir, "kept.obj") + ";",
         {},
         1,
         "'" + dir.file("kept.obj") + "' already exists; -force overwrites it.",
         "// Result: "},
        {"a syntax error anywhere runs nothing",
         "ls;\nselect \"open;\n",
         {},
         1,
         "file: " + script + " line 2: Syntax error: unterminated string",
         ""},
        {"keep going past errors",
         "bogus;\nls -type objectSet;",
         {"--keep-going"},
         1,
         "Cannot find procedure",
         "// Result: initialShadingGroup initialParticleSE //"},
        {"text on the command line",
         "",
         {"-c", "ls -type shadingEngine; nope"},
         1,
         "// Error: line 1: Cannot find procedure \"nope\".",
         "// Result: initialShadingGroup initialParticleSE //"},
        {"no script", "", {}, 2, "give a script file or -c TEXT", ""},
        {"unknown option", "", {"--fast"}, 2, "unknown option '--fast'", ""},
        {"unreadable script",
         "",
         {dir.file("none.mel")},
         2,
         dir.file("none.mel") + ": No such file or directory.",
         ""},
        {"help", "", {"-h"}, 0, "", "usage: vorlan-host"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // An empty script means that no script.mel is written for the row and args is the full
        // command line.
        const ProgramResult run = r.script.empty() ? runHost(r.args) : runScript(dir, r.script, r.args);
        EXPECT_EQ(run.status, r.status) << run.err;
        // An empty expectation demands an empty stream; otherwise the text may stand anywhere in
        // it.
        if (r.err.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(r.err), std::string::npos) << run.err;
        if (r.out.empty() || r.wholeOut)
            EXPECT_EQ(run.out, r.out);
        else
            EXPECT_NE(run.out.find(r.out), std::string::npos) << run.out;
    }
    // The failed export must not create the missing folders on its way.
    EXPECT_FALSE(dir.exists("no"));
    EXPECT_EQ(dir.read("kept.obj"), "kept");
    // Nothing but what the test wrote: no temporaries left behind.
    auto entries = dir.entries();
    // Directory listings come in no fixed order, so they are sorted before the comparison. p.png
    // is not expected: the playblast row fails on its arguments before any picture is written.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"bad.obj", "cube.obj", "kept.obj", "script.mel"}));
}

// A decoded PNG.
struct Picture {
    // Stays 0 when decoding fails, so a test that asserts the width first also catches a broken
    // file.
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Neither coordinate is checked against the size. Three bytes a pixel, rows from the top
    // without padding: (640, 360) in a picture 1280 wide starts at byte 3 * (360 * 1280 + 640) =
    // 1384320. Returning int makes a failed comparison print numbers instead of characters.
    std::array<int, 3> at(unsigned x, unsigned y) const {
        const size_t i = 3 * (static_cast<size_t>(y) * width + x);
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Picture decodePng(const std::string& bytes) {
    Picture out;
    // libpng's simplified API needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    // Has to come between the two read calls: it asks for 8-bit RGB whatever the file holds, and
    // PNG_IMAGE_SIZE on the next line depends on it. A 1280 by 720 picture then takes 2764800
    // bytes.
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A stride of 0 means tightly packed rows, which Picture::at relies on. On failure the buffer
    // may be partly filled, so a new empty Picture is returned instead.
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return Picture();
    out.width = image.width;
    out.height = image.height;
    return out;
}

// Widened to int to match what Picture::at returns, and taken from the viewport's own constants so
// that a changed colour needs no change here.
const std::array<int, 3> kSurface{vorlanhost::kSurfaceColor[0], vorlanhost::kSurfaceColor[1],
                                  vorlanhost::kSurfaceColor[2]};
const std::array<int, 3> kBackground{vorlanhost::kPictureBackground[0], vorlanhost::kPictureBackground[1],
                                     vorlanhost::kPictureBackground[2]};
// A cube of half-size 1 around the origin.
const char* kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

TEST(Batch, APlayblastShowsTheLitCubeOnTheBackground) {
    ScratchDir dir;
    dir.write("cube.obj", kCube);
    const ProgramResult run = runScript(dir, "file -import " + quotedPath(dir, "cube.obj") +
                                                 ";\nviewPlace -eye 0 0 10 -lookAt 0 0 0;\n"
                                                 "playblast -completeFilename " +
                                                 quotedPath(dir, "cube.png") +
                                                 " -widthHeight 1280 720 -viewer false -percent 100;\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("// Result: " + dir.file("cube.png") + " //"), std::string::npos) << run.out;
    const Picture picture = decodePng(dir.read("cube.png"));
    ASSERT_EQ(picture.width, 1280u);
    // The size is asserted before any pixel is read, since the probes below use fixed coordinates
    // up to (1279, 719).
    ASSERT_EQ(picture.height, 720u);
    // The face turned to the camera shows the surface colour under the headlight.
    EXPECT_EQ(picture.at(640, 360), kSurface);
    for (const auto& corner : {std::pair<unsigned, unsigned>{0, 0}, {1279, 0}, {0, 719}, {1279, 719}})
        EXPECT_EQ(picture.at(corner.first, corner.second), kBackground)
            << corner.first << " " << corner.second;
}

// The same scene is drawn twice with only the locator's xray attribute changed, and orange pixels
// are counted along one row, in front of the cube and beside it.
TEST(Batch, XrayLinesOfALocatorShowThroughTheMeshInFrontOfThem) {
    // The test locator's axis lines (orange, 2.5 px, short dotted) run 3 units along x through the
    // middle of a cube of half-size 1 that hides their middle part from a camera on the z axis.
    ScratchDir dir;
    dir.write("cube.obj", kCube);
    // Accepts a range for each channel, so a slightly blended line pixel still counts: (255, 128,
    // 0) passes, (255, 200, 0) doesn't. The cube's surface colour must stay outside these ranges,
    // or the first case could not count zero.
    auto orange = [](const std::array<int, 3>& p) {
        return p[0] >= 200 && p[1] >= 90 && p[1] <= 160 && p[2] <= 80;
    };
    struct Row {
        const char* name;
        int xray;
        bool throughTheCube;
    };
    for (const Row& r : {Row{"drawn in the scene", 0, false}, Row{"drawn in x-ray", 1, true}}) {
        SCOPED_TRACE(r.name);
        // Order matters: the plugin has to be loaded before createNode knows hostTestLocator, and
        // the camera has to be placed before the playblast. Both cases write loc.png, so the
        // second picture has to replace the first.
        const ProgramResult run = runScript(
            dir, std::string("loadPlugin \"") + VORLAN_TEST_LOCATOR_PLUGIN + "\";\nfile -import " +
                     quotedPath(dir, "cube.obj") +
                     ";\ncreateNode hostTestLocator -n loc;\nsetAttr loc.size 3;\nsetAttr loc.xray " +
                     std::to_string(r.xray) + ";\nviewPlace -eye 0 0 10 -lookAt 0 0 0;\nplayblast -cf " +
                     quotedPath(dir, "loc.png") + " -wh 1280 720 -v false;\n");
        ASSERT_EQ(run.status, 0) << run.err;
        const Picture picture = decodePng(dir.read("loc.png"));
        ASSERT_EQ(picture.width, 1280u);
        // Row 360 lies along the x axis, just below it. The cube covers x 502..778 there.
        int inside = 0, outside = 0;
        // These 240 columns stay 18 pixels or more inside the cube's edges at 502 and 778, so
        // small shifts of the silhouette don't change the count.
        for (unsigned x = 520; x < 760; ++x) inside += orange(picture.at(x, 360)) ? 1 : 0;
        // Columns left of the cube. Its front face, 9 units away, is about 138 pixels from centre
        // to edge, so at the origin's distance of 10 a unit is about 124 pixels, and a line
        // reaching 3 units left ends near x = 268, beyond this range.
        for (unsigned x = 300; x < 480; ++x) outside += orange(picture.at(x, 360)) ? 1 : 0;
        // The lines are dotted, so only part of the 180 columns can be orange; the limit asks for
        // more than 30 of them.
        EXPECT_GT(outside, 30) << "beside the cube the lines show either way";
        if (r.throughTheCube)
            EXPECT_GT(inside, 40);
        else
            EXPECT_EQ(inside, 0);
        // Inside the silhouette and off the lines, the cube's face.
        EXPECT_EQ(picture.at(600, 400), kSurface);
    }
}

}  // namespace
