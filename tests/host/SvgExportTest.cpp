// The SVG export of a refresh is well-formed XML (checked by expat) and shows each recorded
// primitive where the camera sees it.
#include <expat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "ViewportTestSupport.h"

namespace {

// Exports a refresh as SVG, reads the text back with expat and compares the elements with where an
// independent pinhole projection puts the same points. parseSvg flattens the document into a list
// in document order, which is also the drawing order, and each element remembers its enclosing
// group. The tests pick elements by class and group with findByClass and turn path data into
// points with pathPoints. SVG y runs downwards, so a projected y is compared as 480 - y.
struct Element {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::string text;
    std::string group;  // id of the enclosing <g>
};

struct Parsed {
    bool wellFormed = false;
    std::string error;
    std::vector<Element> elements;
};

// Expat is a C library, so the handlers are lambdas without captures and reach the state through
// the user pointer. If parsing fails, the elements read up to that point stay in the result along
// with the error text.
Parsed parseSvg(const std::string& svg) {
    Parsed out;
    struct State {
        Parsed* out;
        std::vector<std::string> groups;
        // Indices rather than pointers, because the element vector may move its storage as it
        // grows.
        std::vector<size_t> open;  // indices of the elements not yet closed
    } state{&out, {}, {}};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* user, const XML_Char* name, const XML_Char** attrs) {
            auto* s = static_cast<State*>(user);
            Element e;
            e.name = name;
            // Expat passes names and values in turn, ended by a null pointer.
            for (int i = 0; attrs[i]; i += 2) e.attrs[attrs[i]] = attrs[i + 1];
            // The group is read before this element's own id is pushed, so a nested g records its
            // parent and not itself.
            e.group = s->groups.empty() ? "" : s->groups.back();
            // A g without an id pushes an empty string, which keeps the stack in step with the pop
            // when it closes.
            if (e.name == "g") s->groups.push_back(e.attrs["id"]);
            s->out->elements.push_back(e);
            s->open.push_back(s->out->elements.size() - 1);
        },
        [](void* user, const XML_Char* name) {
            auto* s = static_cast<State*>(user);
            if (std::string(name) == "g") s->groups.pop_back();
            s->open.pop_back();
        });
    XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char* text, int len) {
        auto* s = static_cast<State*>(user);
        // Expat may deliver one run of text in several pieces, for instance around an entity, so
        // pieces are appended. The text is not null-terminated, hence the length. It goes to the
        // innermost open element.
        s->out->elements[s->open.back()].text.append(text, static_cast<size_t>(len));
    });
    out.wellFormed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    // The error code lives in the parser and must be read before the parser is freed.
    if (!out.wellFormed) out.error = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return out;
}

// The points of a path's d attribute ("M x y L x y ... Z"), in order.
std::vector<std::pair<double, double>> pathPoints(const std::string& d) {
    std::istringstream in(d);
    std::vector<std::pair<double, double>> pts;
    std::string token;
    while (in >> token) {
        // Commands must stand apart from their numbers by white space. Other tokens, such as the
        // closing Z, are skipped.
        if (token == "M" || token == "L") {
            double x, y;
            in >> x >> y;
            pts.emplace_back(x, y);
        }
    }
    return pts;
}

// Returns the first match in document order, or null. The pointer refers into p.elements and is
// valid only as long as that Parsed object. Matching the end of the group id lets callers leave
// out its beginning, and a search for a plain locator does not find its group ending in :xray.
const Element* findByClass(const Parsed& p, const std::string& cls, const std::string& groupSuffix) {
    for (const auto& e : p.elements) {
        auto it = e.attrs.find("class");
        // The length is checked first, since the unsigned subtraction in the comparison would wrap
        // around for a group shorter than the suffix.
        if (it != e.attrs.end() && it->second == cls && e.group.size() >= groupSuffix.size() &&
            e.group.compare(e.group.size() - groupSuffix.size(), groupSuffix.size(), groupSuffix) == 0)
            return &e;
    }
    return nullptr;
}

class SvgExport : public hosttest::LocatorHostTest {};

TEST_F(SvgExport, ShowsEveryPrimitiveWhereTheCameraSeesIt) {
    ok("createNode hostTestLocator -n loc");
    ok("setAttr transform1.translate 1 2 3");
    // After the C++ and script escapes are undone, the label holds a less-than sign, an ampersand
    // and both kinds of quotes, the characters that need care in XML.
    ok("setAttr loc.label -type \"string\" \"a<b & \\\"c\\\" > 'd'\"");
    ok("createNode hostTestLocator -n loc2");
    ok("setAttr loc2.xray 1");
    const auto frame = vorlanhost::refreshViewport();
    // One draw for each locator.
    ASSERT_EQ(frame.draws.size(), 2u);
    const std::string svg = vorlanhost::toSvg(frame);
    const Parsed parsed = parseSvg(svg);
    ASSERT_TRUE(parsed.wellFormed) << parsed.error << "\n" << svg;
    ASSERT_FALSE(parsed.elements.empty());
    EXPECT_EQ(parsed.elements[0].name, "svg");
    EXPECT_EQ(parsed.elements[0].attrs.at("width"), "640");
    EXPECT_EQ(parsed.elements[0].attrs.at("height"), "480");
    {
        std::ofstream file(::testing::TempDir() + "viewport.svg");
        file << svg;
    }

    // The 3D line list: three segments at the pinhole projections (SVG y points down).
    const hosttest::Pinhole pinhole;
    const Element* lines = findByClass(parsed, "lineList", "|transform1|loc");
    ASSERT_NE(lines, nullptr);
    const auto pts = pathPoints(lines->attrs.at("d"));
    const std::vector<MPoint> local = {MPoint(-1, 0, 0), MPoint(1, 0, 0),  MPoint(0, -1, 0),
                                       MPoint(0, 1, 0),  MPoint(0, 0, -1), MPoint(0, 0, 1)};
    ASSERT_EQ(pts.size(), local.size());
    for (size_t i = 0; i < local.size(); ++i) {
        double x, y;
        // The locator is only translated, so adding its offset to a local point gives the world
        // point.
        pinhole.project(local[i] + MVector(1, 2, 3), x, y);
        EXPECT_NEAR(pts[i].first, x, 1e-3);
        EXPECT_NEAR(pts[i].second, 480.0 - y, 1e-3);
    }
    EXPECT_EQ(lines->attrs.at("stroke"), "rgb(255,128,0)");
    EXPECT_EQ(lines->attrs.at("stroke-opacity"), "0.800");
    EXPECT_EQ(lines->attrs.at("stroke-width"), "2.500");
    EXPECT_EQ(lines->attrs.count("stroke-dasharray"), 1u) << "short dotted";

    // The mesh: one filled triangle.
    const Element* tri = findByClass(parsed, "mesh", "|transform1|loc");
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(pathPoints(tri->attrs.at("d")).size(), 3u);
    EXPECT_EQ(tri->attrs.at("fill"), "rgb(51,102,255)");

    // Text survives escaping.
    const Element* label = findByClass(parsed, "text", "|transform1|loc");
    ASSERT_NE(label, nullptr);
    // Expat has already turned the entities back into characters, so this compares with the label
    // as it was set.
    EXPECT_EQ(label->text, "a<b & \"c\" > 'd'");

    // The x-ray locator's 2D primitives sit in its x-ray group at their pixel positions.
    const Element* xrayLines = findByClass(parsed, "lineList", "|transform2|loc2:xray");
    ASSERT_NE(xrayLines, nullptr);
    const auto xpts = pathPoints(xrayLines->attrs.at("d"));
    ASSERT_EQ(xpts.size(), 6u);
    double x, y;
    // The second locator was never moved, so its local points are world points; index 1 is the end
    // of its first segment.
    pinhole.project(MPoint(1, 0, 0), x, y);
    EXPECT_NEAR(xpts[1].first, x, 1e-3);
    EXPECT_NEAR(xpts[1].second, 480.0 - y, 1e-3);
    EXPECT_NE(findByClass(parsed, "mesh2d", "|transform2|loc2:xray"), nullptr);
}

TEST_F(SvgExport, LeavesOutWhatIsBehindTheCamera) {
    ok("createNode hostTestLocator -n loc");
    // The locator's lines reach one unit from its centre, so along z they span 19 to 21 and no
    // part comes in front of the camera.
    ok("setAttr transform1.translateZ 20");  // behind the default camera at z = 10
    const Parsed parsed = parseSvg(vorlanhost::toSvg(vorlanhost::refreshViewport()));
    ASSERT_TRUE(parsed.wellFormed);
    EXPECT_EQ(findByClass(parsed, "lineList", "loc"), nullptr);
    EXPECT_EQ(findByClass(parsed, "mesh", "loc"), nullptr);
}

TEST_F(SvgExport, MeshesComeFirstFarthestFirstAndShadedByTheirFacing) {
    // Two quads facing the default camera (on the z axis): a near one and a far, larger one
    // behind it, listed near first; and one behind the camera.
    vorlanhost::createMesh("near", {{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}}, {4}, {0, 1, 2, 3});
    vorlanhost::createMesh("far", {{-3, -3, -5}, {3, -3, -5}, {3, 3, -5}, {-3, 3, -5}}, {4}, {0, 1, 2, 3});
    vorlanhost::createMesh("behind", {{-1, -1, 20}, {1, -1, 20}, {0, 1, 20}}, {3}, {0, 1, 2});
    ok("createNode hostTestLocator -n loc");
    const std::string svg = vorlanhost::toSvg(vorlanhost::refreshViewport(), vorlanhost::visibleMeshes());
    const Parsed parsed = parseSvg(svg);
    ASSERT_TRUE(parsed.wellFormed) << parsed.error;
    std::vector<const Element*> surfaces;
    // Zero can mark a locator as not yet found because element 0 is the root. If no line list
    // turned up, the order check below would fail, as no index is less than 0.
    size_t firstSurface = 0, firstLocator = 0;
    for (size_t i = 0; i < parsed.elements.size(); ++i) {
        const auto cls = parsed.elements[i].attrs.find("class");
        if (cls == parsed.elements[i].attrs.end()) continue;
        if (cls->second == "surface") {
            if (surfaces.empty()) firstSurface = i;
            surfaces.push_back(&parsed.elements[i]);
        } else if (cls->second == "lineList" && firstLocator == 0) {
            firstLocator = i;
        }
    }
    ASSERT_EQ(surfaces.size(), 4u) << "two triangles per quad; nothing from behind the camera";
    EXPECT_LT(firstSurface, firstLocator) << "locators draw over the meshes";
    // The far quad's triangles come first: the first surface has one of its corners.
    const hosttest::Pinhole pinhole;
    double x, y;
    pinhole.project(MPoint(-3, -3, -5), x, y);
    // Any point of the path may be the corner, so the test does not depend on where the triangle
    // starts. The quads cannot be confused: from z = 10 the far corner lies 3 / 15 = 0.2 off the
    // axis per unit of depth, the near one 1 / 8 = 0.125.
    bool farFirst = false;
    for (const auto& p : pathPoints(surfaces[0]->attrs.at("d")))
        farFirst = farFirst || (std::fabs(p.first - x) < 1e-3 && std::fabs(p.second - (480.0 - y)) < 1e-3);
    EXPECT_TRUE(farFirst);
    // Faces turned to the camera show the surface colour.
    const std::string surface = "rgb(" + std::to_string(vorlanhost::kSurfaceColor[0]) + "," +
                                std::to_string(vorlanhost::kSurfaceColor[1]) + "," +
                                std::to_string(vorlanhost::kSurfaceColor[2]) + ")";
    // Both quads lie square to the view axis, so their fill must equal the colour exactly, with no
    // darkening.
    for (const Element* e : surfaces) EXPECT_EQ(e->attrs.at("fill"), surface);
}

}  // namespace
