// The contact report of a deformer in the scene against the vorlan tool's report of the same
// meshes, bind, settings and painted weights: one writer, so the texts agree byte for byte.
#include <charconv>
#include <fstream>
#include <string>
#include <vector>

#include "DebugSceneSupport.h"
#include "plugin/ContactReportReader.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"

namespace plugintest {
namespace {

using vorlanhost::MessageKind;

// The shortest to_chars form reads back as the same double, so a number passes through a file or
// command without changing. It needs at most 24 characters, which fits the buffer. No terminator
// is written, so the returned end pointer closes the string.
std::string number(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Positions come from points and faces from mesh, so the posed body can be written with the
// polygon lists of the rest body. Both must use the same vertex numbering.
void writeObj(const std::string& path, const std::vector<Point>& points, const vorlan::MeshSnapshot& mesh) {
    std::ofstream out(path);
    for (const Point& p : points)
        out << "v " << number(p.x) << ' ' << number(p.y) << ' ' << number(p.z) << '\n';
    // The vertex ids of all polygons lie in one flat list, so this index runs on from face to
    // face. With counts 4 and 3, the first face takes ids 0 to 3 and the second 4 to 6.
    std::size_t next = 0;
    for (const std::int32_t count : mesh.polygonVertexCounts) {
        out << 'f';
        // OBJ numbers vertices from one and the mesh from zero, so id 0 is written as 1.
        for (std::int32_t k = 0; k < count; ++k) out << ' ' << mesh.polygonVertexIds[next++] + 1;
        out << '\n';
    }
}

class ContactReport : public DebugScene {
protected:
    // Looked up by name at every call, because the tests open a new scene for each row and a kept
    // handle would belong to the previous one.
    static MObject deformer() { return vorlanhost::findNode("vd"); }
    static std::string report() {
        MString text;
        EXPECT_TRUE(vorlan::buildContactReport(deformer(), text));
        return text.asChar();
    }
};

TEST_F(ContactReport, EqualsTheToolsReportByteForByte) {
    // One setting spelled for both sides. The same value text goes to setAttr and to the command
    // line, so the two cannot drift apart.
    struct Setting {
        const char* attribute;  // node attribute
        const char* flag;       // the tool's flag
        const char* value;
    };
    struct Row {
        const char* name;
        std::vector<Setting> settings;
        bool painted;  // spacing and collision weights and bias painted on every fourth vertex
    };
    const Row rows[] = {
        {"defaults: collision off", {}, false},
        {"hull collision, few iterations",
         {{"collisionStrength", "--collision-strength", "1"},
          {"collisionMode", "--collision-mode", "2"},
          {"collisionIterations", "--collision-iterations", "2"},
          {"collisionScale", "--collision-scale", "1.6"}},
         false},
        {"capsules, spacing, painted",
         {{"collisionStrength", "--collision-strength", "0.8"},
          {"relaxation", "--relaxation", "0.5"},
          {"collisionLift", "--collision-lift", "0.3"},
          {"collisionScale", "--collision-scale", "1.4"}},
         true},
        {"scaled, limited, pinned",
         {{"collisionStrength", "--collision-strength", "1"},
          {"scaleX", "--scale-x", "1.3"},
          {"maxSlide", "--max-slide", "0"},
          {"attachmentStrength", "--attachment-strength", "1"}},
         false},
    };
    const Creature c = makeCreature(60, true);
    const std::vector<Point> posed = posedBody(c.body.points, 2.5);
    vorlan::testing::ScratchDir dir;
    // The temporary stream closes at the end of this statement, so the bind is complete on disk
    // before the tool reads it.
    std::ofstream(dir.file("bind.txt")) << c.bindText;
    writeObj(dir.file("scales.obj"), c.scales.points, c.scales);
    // The posed points must be the same ones that setShapePoints gives to bodyShape below, or the
    // two reports would describe different poses.
    writeObj(dir.file("body.obj"), posed, c.body);
    bool sawUnresolved = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new scene for each row keeps attributes and painted weights of an earlier row from
        // leaking into the next one.
        vorlanhost::newScene();
        buildScene(c);
        setShapePoints("bodyShape", posed);
        std::vector<std::string> args = {"report", dir.file("bind.txt"), dir.file("scales.obj"),
                                         dir.file("body.obj")};
        for (const Setting& s : row.settings) {
            ok(std::string("setAttr vd.") + s.attribute + " " + s.value);
            args.push_back(s.flag);
            const std::string mode = s.value;
            // The node takes the collision mode as a number and the tool takes it as a word: "2"
            // becomes "convexHull". Other values pass through unchanged.
            args.push_back(std::string(s.flag) == "--collision-mode" ? (mode == "0"   ? "radius"
                                                                        : mode == "1" ? "capsule"
                                                                                      : "convexHull")
                                                                     : s.value);
        }
        if (row.painted) {
            // Each entry holds the parent array attribute, its child array and the tool's flag.
            // The child's name also serves as the file name of the map.
            const char* lists[][3] = {{"spacingWeightList", "spacingWeights", "--spacing-weights"},
                                      {"collisionWeightList", "collisionWeights", "--collision-weights"},
                                      {"spacingBiasList", "spacingBias", "--spacing-bias"}};
            // What the tool's map holds for vertices that are not painted. The node gets no value
            // there, so these must match what it uses for an unset element, or the reports would
            // differ.
            const double fallback[] = {1.0, 1.0, 0.5};
            for (int l = 0; l < 3; ++l) {
                std::ofstream map(dir.file(lists[l][1]));
                for (std::size_t v = 0; v < c.scales.points.size(); ++v) {
                    double value = fallback[l];
                    // Vertices 0, 4, 8, 12 and 16 give remainders 0, 4, 3, 2 and 1 by five, so
                    // they are painted 0.1, 0.9, 0.7, 0.5 and 0.3, and then the pattern repeats.
                    if (v % 4 == 0) {
                        // The node stores floats: the tool gets the same values.
                        const float painted = 0.1f + 0.2f * static_cast<float>(v % 5);
                        ok("setAttr vd." + std::string(lists[l][0]) + "[0]." + lists[l][1] + "[" +
                           std::to_string(v) + "] " + number(static_cast<double>(painted)));
                        value = static_cast<double>(painted);
                    }
                    // One line per vertex in vertex order, painted or not, so the line number
                    // identifies the vertex. The stream closes at the end of each pass of the
                    // outer loop, before the tool starts.
                    map << number(value) << '\n';
                }
                args.push_back(lists[l][2]);
                args.push_back(dir.file(lists[l][1]));
            }
        }
        const vorlan::testing::ProgramResult tool = vorlan::testing::runProgram(VORLAN_CLI_BINARY, args);
        ASSERT_EQ(tool.status, 0) << tool.err;
        const std::string text = report();
        // The tool ends its output with a newline that the report text does not have.
        EXPECT_EQ(text + "\n", tool.out);
        // One row with a count other than zero is enough. A count of 10 is printed as ":10" and
        // does not match the searched text.
        sawUnresolved = sawUnresolved || text.find("\"unresolvedContactCount\":0") == std::string::npos;
    }
    EXPECT_TRUE(sawUnresolved) << "some row must leave contacts unresolved, or the oracle shows little";
}

TEST_F(ContactReport, RefusesWhatTheDeformerCannotUse) {
    const Creature c = makeCreature(12);
    // The extra point belongs to no polygon: the polygon lists stay as they were and just the
    // vertex count differs.
    vorlan::MeshSnapshot fewer = c.body;
    fewer.points.push_back({9.0, 9.0, 9.0});  // one vertex more: another vertex count
    struct Row {
        const char* name;
        std::string text;
        bool twoMeshes;
        bool otherDriver;
    };
    const Row rows[] = {
        {"no bind", "", false, false},
        {"corrupt bind", "vorlanBind 103 garbage", false, false},
        {"two driven meshes", c.bindText, true, false},
        {"driver with another vertex count", c.bindText, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vorlanhost::newScene();
        buildScene(c, row.text, row.twoMeshes);
        if (row.otherDriver) {
            addMesh("other", fewer);
            // The force flag replaces the driver connection made by buildScene, so the deformer
            // reads the mesh with the extra vertex.
            ok("connectAttr -force otherShape.worldMesh[0] vd.driverMesh");
        }
        vorlanhost::clearMessages();
        // A preset text shows that a refusal leaves the caller's string alone, which an empty
        // string could not show.
        MString text("untouched");
        EXPECT_FALSE(vorlan::buildContactReport(deformer(), text));
        EXPECT_EQ(text, MString("untouched"));
        // The whole message list is compared, so a second error or an added warning fails the row
        // too. That is why messages from building the scene are cleared first.
        const std::vector<vorlanhost::Message> expected = {{MessageKind::Error, vorlan::kContactReportError}};
        EXPECT_EQ(vorlanhost::messages(), expected);
    }
}

}  // namespace
}  // namespace plugintest
