// Wavefront OBJ meshes as the vorlan tool reads and writes them.
//
// Binds depend on the exact vertex and polygon order (topology signatures) and on bit-exact rest
// positions, so this reader and writer keep both: coordinates are parsed with std::from_chars
// (correctly rounded) and written with std::to_chars in shortest round-trip form, so a mesh
// written and read back holds the same doubles; vertices and faces keep their file order.
//
// Supported statements: `v x y z [w]` and `v x y z r g b` (vertex colours carried through),
// `vt u [v [w]]`, `vn x y z`, `f` with corners `v`, `v/vt`, `v//vn` or `v/vt/vn` (1-based, or
// negative for relative to the elements read so far), and `g`, `o`, `s`, `usemtl`, `mtllib`,
// which are carried through verbatim at their place between the faces. Comments and blank lines
// are dropped; a line ending in a backslash continues on the next line. Anything else (lines,
// points, free-form geometry) is refused with the file name and line, so no data is silently
// lost on a rewrite.
//
// The text is ASCII or UTF-8: a UTF-8 byte-order mark is skipped, and a UTF-16 or UTF-32 file is
// refused by name. Messages show a bad token as io::quotedToken does (bytes outside printable
// ASCII escaped, a long token cut).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Math.h"
#include "io/FileIo.h"

namespace vorlan::io {

// One face corner; zero-based indices, -1 where the corner has no texture or normal index.
struct ObjCorner {
    std::int32_t vertex = 0;
    std::int32_t uv = -1;
    std::int32_t normal = -1;
};

// A carried statement (`g`, `o`, `s`, `usemtl`, `mtllib`) written back just before face
// `beforeFace` (== face count: after the last face).
struct ObjStatement {
    std::size_t beforeFace = 0;
    std::string text;  // the whole statement, keyword included, whitespace-trimmed
};

struct ObjUv {
    std::array<double, 3> value{{0.0, 0.0, 0.0}};
    std::uint8_t count = 2;  // numbers given on the line: 1, 2 or 3
};

struct ObjMesh {
    std::vector<Point> positions;               // w from the file, 1 when absent
    std::vector<std::uint8_t> positionArity;    // numbers on each `v` line: 3, 4 (w) or 6 (colour)
    std::vector<std::array<double, 3>> colors;  // one per position when any line had 6, else empty
    std::vector<ObjUv> uvs;
    std::vector<Vec3> normals;
    std::vector<std::int32_t> faceSizes;  // corners per face, each >= 3
    std::vector<ObjCorner> corners;       // all faces' corners, face after face
    std::vector<ObjStatement> statements;

    std::size_t vertexCount() const { return positions.size(); }
    std::size_t faceCount() const { return faceSizes.size(); }
    // Polygon vertex ids, face after face, as the topology signature and the bind read them.
    std::vector<std::int32_t> faceVertexIds() const;
};

struct ObjParseResult {
    bool ok = false;
    std::string error;  // "<name>:<line>: <problem>." when !ok
    ObjMesh mesh;
};

// Parses OBJ text; `name` (usually the file path) prefixes every message.
ObjParseResult parseObj(std::string_view text, const std::string& name);

// The OBJ text of a mesh: positions, then texture coordinates, then normals, then the faces with
// the carried statements at their places. Indices are written 1-based and absolute.
std::string writeObj(const ObjMesh& mesh);

// The same text handed to `sink` in parts of about a megabyte, so that a large mesh's text is
// never held whole. `points`, when given, is written in place of the first points.size()
// positions' x, y and z (w and colours stay the mesh's): a moved copy of a mesh is written without
// copying the mesh. False when the sink refused a part.
bool writeObj(const ObjMesh& mesh, const ContentSink& sink, const std::vector<Point>* points = nullptr);

// Shortest text that reads back to exactly `value` (std::to_chars round-trip form).
void appendDouble(std::string& out, double value);

}  // namespace vorlan::io
