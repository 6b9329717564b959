/*
 * Checks reading and writing of OBJ text in memory, without touching a file. Tables of short
 * inputs go through parseObj and are compared with exact resolved indices or with the exact error
 * message, including its line number. Larger meshes are then compared bit by bit, once between two
 * spellings of the same text and once after a trip through writeObj and parseObj. The tests share
 * no state apart from one small helper, so each can run alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "io/Obj.h"

namespace vorlan::io {
namespace {

// Comparing bit patterns tells -0.0 from 0.0, which the == operator calls equal.
std::uint64_t bits(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(Obj, ReadsTheFormatsCornerCases) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::int32_t> faceSizes;
        // The corners of all faces stand in one run, which faceSizes divides: sizes {3, 3} go with
        // six entries.
        std::vector<std::int32_t> vertex, uv, normal;  // resolved corners, zero-based, -1 for none
    };
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    // Together with the quad this gives four vertices, three texture coordinates and two normals.
    // The counts differ so that an index resolved against the wrong list shows: -1/-1/-1 must
    // become 3, 2 and 1.
    const std::string attrs = "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 0 -1\n";
    // A negative index counts back from the elements read before its face. In the row with two
    // faces, the second sees four vertices, so -4 -1 -2 becomes 0, 3, 2, while the first saw
    // three. A positive index may instead name a vertex that comes later.
    const Row rows[] = {
        {"plain indices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", {3}, {0, 1, 2}, {-1, -1, -1}, {-1, -1, -1}},
        {"v/vt", quad + attrs + "f 1/1 2/2 3/3\n", {3}, {0, 1, 2}, {0, 1, 2}, {-1, -1, -1}},
        {"v//vn",
         quad + attrs + "f 1//2 2//1 3//2 4//1\n",
         {4},
         {0, 1, 2, 3},
         {-1, -1, -1, -1},
         {1, 0, 1, 0}},
        {"v/vt/vn", quad + attrs + "f 4/3/1 3/2/2 1/1/1\n", {3}, {3, 2, 0}, {2, 1, 0}, {0, 1, 0}},
        {"relative indices",
         quad + attrs + "f -4/-3/-2 -3/-2/-1 -1/-1/-1\n",
         {3},
         {0, 1, 3},
         {0, 1, 2},
         {0, 1, 1}},
        {"relative to the elements read so far",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nv 5 5 5\nf -4 -1 -2\n",
         {3, 3},
         {0, 1, 2, 0, 3, 2},
         {-1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1}},
        {"forward reference",
         "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n",
         {3},
         {0, 1, 2},
         {-1, -1, -1},
         {-1, -1, -1}},
        {"CRLF, tabs, comments, blank lines and a w",
         "# head\r\n\r\nv\t0 0 0 1\r\nv 1 0 0\r\n  v 0 1 0 # trailing\r\nf 1 2 3\r\n",
         {3},
         {0, 1, 2},
         {-1, -1, -1},
         {-1, -1, -1}},
        {"continued line",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 \\\n 4 3\n",
         {4},
         {0, 1, 3, 2},
         {-1, -1, -1, -1},
         {-1, -1, -1, -1}},
        {"leading plus and exponents",
         "v +1e0 -2.5E-3 .5\nv 1 0 0\nv 0 1 0\nf +1 2 3\n",
         {3},
         {0, 1, 2},
         {-1, -1, -1},
         {-1, -1, -1}},
        {"no faces", "v 1 2 3\n", {}, {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ObjParseResult r = parseObj(row.text, "m.obj");
        // A failed ASSERT ends the whole test, so the rows after it do not run; the EXPECT lines
        // below let the loop go on.
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.mesh.faceSizes, row.faceSizes);
        std::vector<std::int32_t> vertex, uv, normal;
        for (const ObjCorner& c : r.mesh.corners) {
            vertex.push_back(c.vertex);
            uv.push_back(c.uv);
            normal.push_back(c.normal);
        }
        EXPECT_EQ(vertex, row.vertex);
        EXPECT_EQ(uv, row.uv);
        EXPECT_EQ(normal, row.normal);
    }
    // The table compares only indices, so the number forms are checked here: plus sign, exponent,
    // missing leading zero, and a fourth number that becomes w instead of the default.
    const ObjParseResult numbers = parseObj("v +1e0 -2.5E-3 .5 2\n", "m.obj");
    ASSERT_TRUE(numbers.ok) << numbers.error;
    EXPECT_EQ(numbers.mesh.positions[0], Point(1.0, -2.5e-3, 0.5, 2.0));
}

TEST(Obj, RefusesBadInputNamingFileAndLine) {
    struct Row {
        const char* name;
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"not a number", "v 0 0 0\nv 1 x 0\n", "m.obj:2: 'x' is not a number."},
        {"non-finite", "v 0 nan 0\n", "m.obj:1: 'nan' is not a finite number."},
        {"too few numbers", "v 0 0\n", "m.obj:1: a vertex needs 3, 4 or 6 numbers, found 2."},
        {"five numbers", "v 0 0 0 0 0\n", "m.obj:1: a vertex needs 3, 4 or 6 numbers, found 5."},
        {"normal with two numbers", "vn 0 1\n", "m.obj:1: a normal needs 3 numbers, found 2."},
        {"texture coordinate with four", "vt 0 1 2 3\n",
         "m.obj:1: a texture coordinate needs 1 to 3 numbers, found 4."},
        {"face with two corners", "v 0 0 0\nv 1 0 0\nf 1 2\n",
         "m.obj:3: a face needs at least 3 corners, found 2."},
        {"index zero", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",
         "m.obj:4: vertex index 0 is not valid (indices start at 1)."},
        {"index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n\nf 1 2 4\n",
         "m.obj:6: index 4 is out of range (the file has 3 vertices)."},
        {"texture index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n",
         "m.obj:5: index 2 is out of range (the file has 1 texture coordinates)."},
        {"relative index before the first", "v 0 0 0\nv 1 0 0\nf -1 -2 -3\n",
         "m.obj:3: relative vertex index -3 reaches before the first one (2 so far)."},
        {"trailing slash", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/ 2 3\n", "m.obj:4: bad face corner '1/'."},
        {"empty normal", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/ 2 3\n", "m.obj:4: bad face corner '1/1/'."},
        {"four parts", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1/1/1 2 3\n", "m.obj:4: bad face corner '1/1/1/1'."},
        {"garbage index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2a 3\n", "m.obj:4: '2a' is not a vertex index."},
        {"index too large", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3000000000\n",
         "m.obj:4: vertex index 3000000000 is too large."},
        {"number cut short", "v 0 0 1.5e\n", "m.obj:1: '1.5e' is not a number."},
        {"line element", "v 0 0 0\nv 1 0 0\nl 1 2\n", "m.obj:3: unsupported statement 'l'."},
        {"continued line reports its first line", "v 0 0 0\nv 1 \\\n 0 q\n", "m.obj:2: 'q' is not a number."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ObjParseResult r = parseObj(row.text, "m.obj");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, row.error);
        // Good vertices before the bad line are dropped too, so a caller never gets half a mesh
        // from these inputs.
        EXPECT_TRUE(r.mesh.positions.empty());
    }
}

// The plain vertex and face lines of a large mesh are read by a quicker path than the others; a
// leading '+' on the first number (which the general reader accepts) sends a line the general
// way, and both ways must give the same mesh, bit for bit.
TEST(Obj, QuickAndGeneralReadingsAgree) {
    // The five vertex lines come to five positions, and the faces use only indices 1 to 5. Tabs,
    // trailing blanks, a comment, a subnormal, a negative zero and a face of 17 corners are places
    // where two readers could part.
    const char* lines[] = {
        "v 0.1 -2e-3 1e300",     "v\t1\t2\t3  ",     "v 4.9406564584124654e-324 -0 7",
        "  v 1 2 3 # a comment", "v 0.5 0.25 0.125", "f 1 2 3",
        "f 5 4 3 2 1",           "f\t2 3 4\t",       "f 1 2 3 4 5 1 2 3 4 5 1 2 3 4 5 1 2"};
    std::string quick, general;
    for (const char* line : lines) {
        std::string text = line;
        // The plain line must be stored before insert below, which changes text in place.
        quick += text + "\n";
        // Finds the keyword and then the first character of the first number, so "  v 1 2 3"
        // becomes "  v +1 2 3" with its spacing kept.
        const std::size_t key = text.find_first_of("vf");
        const std::size_t first = text.find_first_not_of(" \t", key + 1);
        general += text.insert(first, "+") + "\n";
    }
    const ObjParseResult a = parseObj(quick, "q.obj"), b = parseObj(general, "g.obj");
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(b.ok) << b.error;
    // Equal sizes are asserted first because memcmp reads the same number of bytes from both
    // arrays.
    ASSERT_EQ(a.mesh.positions.size(), 5u);
    ASSERT_EQ(a.mesh.positions.size(), b.mesh.positions.size());
    EXPECT_EQ(std::memcmp(a.mesh.positions.data(), b.mesh.positions.data(),
                          a.mesh.positions.size() * sizeof(Point)),
              0);
    EXPECT_EQ(a.mesh.positionArity, b.mesh.positionArity);
    EXPECT_EQ(a.mesh.faceSizes, b.mesh.faceSizes);
    EXPECT_EQ(a.mesh.faceVertexIds(), b.mesh.faceVertexIds());
    ASSERT_EQ(a.mesh.corners.size(), b.mesh.corners.size());
    for (std::size_t i = 0; i < a.mesh.corners.size(); ++i) {
        EXPECT_EQ(a.mesh.corners[i].uv, b.mesh.corners[i].uv);
        EXPECT_EQ(a.mesh.corners[i].normal, b.mesh.corners[i].normal);
    }
}

// Messages are text a terminal can show: a file in another encoding is named as such, and a
// bad token's bytes outside printable ASCII are escaped.
TEST(Obj, EncodingsAndUnprintableBytes) {
    using namespace std::string_literals;
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    struct Row {
        const char* name;
        std::string text;
        std::string error;  // empty: the text reads as the triangle
    };
    // The s suffix keeps the zero bytes, where a plain literal would end at the first one. The
    // UTF-32 little-endian mark starts with the two bytes of the UTF-16 one, so telling them apart
    // takes four bytes. Without a mark the zero byte counts as part of the token and is shown as
    // \x00. A backslash in a token is doubled in the message, so it cannot be mistaken for the
    // start of an escape.
    const Row rows[] = {
        {"UTF-8 byte-order mark is skipped", "\xEF\xBB\xBF" + triangle, ""},
        {"UTF-16 little-endian", "\xFF\xFEv\0 \0"s, "m.obj: the file is UTF-16; save it as UTF-8 or ASCII."},
        {"UTF-16 big-endian", "\xFE\xFF\0v\0 "s, "m.obj: the file is UTF-16; save it as UTF-8 or ASCII."},
        {"UTF-32 little-endian", "\xFF\xFE\0\0v\0\0\0"s,
         "m.obj: the file is UTF-32; save it as UTF-8 or ASCII."},
        {"UTF-32 big-endian", "\0\0\xFE\xFF\0\0\0v"s,
         "m.obj: the file is UTF-32; save it as UTF-8 or ASCII."},
        {"UTF-16 without a mark", "v\0 \0"s, "m.obj:1: unsupported statement 'v\\x00'."},
        {"Latin-1 degree sign", "v 0 0 1\xB0\n", "m.obj:1: '1\\xb0' is not a number."},
        {"control byte", "\x1Bv 0 0 0\n", "m.obj:1: unsupported statement '\\x1bv'."},
        {"backslash inside a token", "v 0 0 1\\2\n", "m.obj:1: '1\\\\2' is not a number."},
        {"byte in a face corner", triangle + "f 1/\xFF 2 3\n",
         "m.obj:5: '\\xff' is not a texture coordinate index."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ObjParseResult r = parseObj(row.text, "m.obj");
        EXPECT_EQ(r.error, row.error);
        EXPECT_EQ(r.ok, row.error.empty());
        // Three positions for the triangle, none after an error, even in the last row, where four
        // good lines come before the bad one.
        EXPECT_EQ(r.mesh.positions.size(), row.error.empty() ? 3u : 0u);
    }
}

TEST(Obj, RoundTripKeepsEveryDoubleAndTheOrder) {
    // The fixed seed repeats the same numbers from run to run, so a failure can be reproduced.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::uint64_t> anyBits;
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Random finite bit patterns (every exponent, subnormals included) and ordinary coordinates.
    auto randomDouble = [&](int i) {
        // Even arguments give coordinates between -100 and 100, odd ones random bits. Patterns for
        // infinity and NaN, about one in 2048, are drawn again, since the reader refuses numbers
        // that are not finite.
        if (i % 2 == 0) return unit(rng) * 100.0;
        for (;;) {
            const std::uint64_t b = anyBits(rng);
            double v = 0.0;
            std::memcpy(&v, &b, sizeof v);
            if (std::isfinite(v)) return v;
        }
    };
    ObjMesh mesh;
    for (int i = 0; i < 2000; ++i) {
        mesh.positions.emplace_back(randomDouble(i), randomDouble(i + 1), randomDouble(i),
                                    i % 3 == 0 ? randomDouble(i) : 1.0);
        // One entry per position says how many numbers its line carries. Every third vertex has an
        // explicit w and arity 4; the others keep w at 1.0 and leave it unwritten.
        mesh.positionArity.push_back(i % 3 == 0 ? 4 : 3);
    }
    // Three values that a careless conversion would lose: negative zero, the smallest subnormal
    // and the largest finite double.
    mesh.positions[5] = Point(-0.0, 5e-324, 1.7976931348623157e308);
    mesh.positionArity[5] = 3;
    // The second member is the count of numbers on the line, so one entry has two and the other
    // only one.
    mesh.uvs.push_back(ObjUv{{{0.1, 0.2, 0.0}}, 2});
    mesh.uvs.push_back(ObjUv{{{0.3, 0.0, 0.0}}, 1});
    mesh.normals.push_back(Vec3(randomDouble(1), randomDouble(0), randomDouble(1)));
    // Faces of mixed sizes and corner forms, in a deliberately unsorted order.
    for (int f = 0; f < 300; ++f) {
        // Sizes run from 3 to 6: face 0 has three corners, face 3 has six.
        const int n = 3 + f % 4;
        mesh.faceSizes.push_back(n);
        for (int k = 0; k < n; ++k) {
            ObjCorner c;
            // Face 60 starts at 2220 % 2000 = 220. Within a face the corners are 11 apart and span
            // at most 55, so no vertex repeats in it.
            c.vertex = (f * 37 + k * 11) % 2000;
            // The remainder picks the corner form: 0 gives a vertex alone, 1 adds a texture
            // coordinate, 2 adds a normal. The indices stay within the two texture coordinates and
            // the single normal made above.
            if (f % 3 == 1) c.uv = k % 2;
            if (f % 3 == 2) c.normal = 0;
            mesh.corners.push_back(c);
        }
    }
    // A statement ending in a backslash must not swallow the line after it when read back.
    mesh.statements = {
        {0, "mtllib a.mtl"}, {0, "g left side"}, {10, "usemtl C:\\skins\\"}, {10, "s 1"}, {300, "o tail"}};

    // The text is read back straight from memory; the name given here serves only for messages.
    const ObjParseResult back = parseObj(writeObj(mesh), "round.obj");
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_EQ(back.mesh.positions.size(), mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(bits(back.mesh.positions[i][k]), bits(mesh.positions[i][k])) << i;
    }
    EXPECT_EQ(back.mesh.positionArity, mesh.positionArity);
    ASSERT_EQ(back.mesh.normals.size(), 1u);
    EXPECT_EQ(bits(back.mesh.normals[0].x), bits(mesh.normals[0].x));
    // A line with one number must come back with one, not padded to two.
    EXPECT_EQ(back.mesh.uvs[1].count, 1);
    EXPECT_EQ(back.mesh.faceSizes, mesh.faceSizes);
    EXPECT_EQ(back.mesh.faceVertexIds(), mesh.faceVertexIds());
    for (std::size_t i = 0; i < mesh.corners.size(); ++i) {
        EXPECT_EQ(back.mesh.corners[i].uv, mesh.corners[i].uv);
        EXPECT_EQ(back.mesh.corners[i].normal, mesh.corners[i].normal);
    }
    // beforeFace is the number of faces that precede the statement: 0 puts it before the first
    // face and 300 after the last. Two statements share 0 and two share 10, so their order among
    // themselves is checked as well.
    ASSERT_EQ(back.mesh.statements.size(), mesh.statements.size());
    for (std::size_t i = 0; i < mesh.statements.size(); ++i) {
        EXPECT_EQ(back.mesh.statements[i].beforeFace, mesh.statements[i].beforeFace);
        EXPECT_EQ(back.mesh.statements[i].text, mesh.statements[i].text);
    }
    // A second pass is a fixed point: the text itself is stable.
    EXPECT_EQ(writeObj(back.mesh), writeObj(mesh));
}

TEST(Obj, CarriesVertexColours) {
    // The three lines carry three, six and four numbers. Six means a position and a colour, four
    // means a position and w, and each line must be written with the count it was read with, even
    // in a mixed file.
    const ObjParseResult r = parseObj("v 0 0 0\nv 1 0 0 0.5 0.25 1\nv 0 1 0 2\n", "c.obj");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(writeObj(r.mesh), "v 0 0 0\nv 1 0 0 0.5 0.25 1\nv 0 1 0 2\n");
}

}  // namespace
}  // namespace vorlan::io
