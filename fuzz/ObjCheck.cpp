/*
 * Parses one input as OBJ text and checks the outcome. For a refusal it takes the line number out
 * of the message and compares it with the input's line count. For an accepted mesh it checks the
 * corner indices, then writes, reads and writes again, using a field by field comparison to name
 * the first part that changed.
 */
#include <algorithm>
#include <cstring>

#include "FuzzChecks.h"
#include "io/Obj.h"

namespace vorlan::fuzz {

namespace {

constexpr const char* kName = "input.obj";

// Compares memory instead of using ==, which would call 0.0 and -0.0 equal and a NaN different
// from itself.
template <class T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    // Sizes are compared first so that memcmp stays inside both buffers. The empty case skips
    // memcmp because data() may then be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Which part of two meshes differs, or "" when they hold the same data bit for bit.
std::string difference(const io::ObjMesh& a, const io::ObjMesh& b) {
    if (!sameBits(a.positions, b.positions)) return "positions";
    if (a.positionArity != b.positionArity) return "vertex arities";
    if (!sameBits(a.colors, b.colors)) return "vertex colours";
    if (a.uvs.size() != b.uvs.size()) return "texture coordinate count";
    // Only the first count values of a texture coordinate are compared, so whatever lies in the
    // unused rest of value cannot cause a difference.
    for (std::size_t i = 0; i < a.uvs.size(); ++i)
        if (a.uvs[i].count != b.uvs[i].count ||
            std::memcmp(a.uvs[i].value.data(), b.uvs[i].value.data(), a.uvs[i].count * sizeof(double)) != 0)
            return "texture coordinates";
    if (!sameBits(a.normals, b.normals)) return "normals";
    if (a.faceSizes != b.faceSizes) return "face sizes";
    if (a.corners.size() != b.corners.size()) return "corner count";
    for (std::size_t i = 0; i < a.corners.size(); ++i)
        if (a.corners[i].vertex != b.corners[i].vertex || a.corners[i].uv != b.corners[i].uv ||
            a.corners[i].normal != b.corners[i].normal)
            return "face corners";
    // Statements are tied to their place among the faces through beforeFace, so the same text at
    // another position counts as a change.
    if (a.statements.size() != b.statements.size()) return "statement count";
    for (std::size_t i = 0; i < a.statements.size(); ++i)
        if (a.statements[i].beforeFace != b.statements[i].beforeFace ||
            a.statements[i].text != b.statements[i].text)
            return "statement '" + a.statements[i].text + "'";
    return "";
}

}  // namespace

std::string checkObj(std::string_view input) {
    const io::ObjParseResult parsed = io::parseObj(input, kName);
    if (!parsed.ok) {
        const std::string& e = parsed.error;
        const std::string prefix = std::string(kName) + ":";
        // An empty or short message fails the prefix comparison, so back() is reached only on a
        // string that has characters.
        if (e.compare(0, prefix.size(), prefix) != 0 || e.back() != '.')
            return "refused with a message not of the documented form: '" + e + "'";
        const std::size_t lines = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
        // The prefix has matched, so its length is a valid position in the message and compare
        // cannot throw.
        if (e.compare(prefix.size(), 1, " ") == 0) return "";  // the whole-file encoding message
        std::size_t line = 0;
        std::size_t i = prefix.size();
        // For "input.obj:12: bad face." this reads 1, then 12, and stops with i at the second
        // colon. The test below needs at least one digit, that colon, and a line from 1 to the
        // line count.
        while (i < e.size() && e[i] >= '0' && e[i] <= '9')
            line = line * 10 + static_cast<std::size_t>(e[i++] - '0');
        if (i == prefix.size() || i >= e.size() || e[i] != ':' || line < 1 || line > lines)
            return "refused naming no line of the text: '" + e + "'";
        return "";
    }
    // A corner must have a vertex, while uv and normal may be -1. With 4 positions, vertex 3
    // passes and 4 fails. This runs before the mesh is handed to writeObj.
    for (std::size_t i = 0; i < parsed.mesh.corners.size(); ++i) {
        const io::ObjCorner& c = parsed.mesh.corners[i];
        if (c.vertex < 0 || static_cast<std::size_t>(c.vertex) >= parsed.mesh.positions.size() || c.uv < -1 ||
            c.uv >= static_cast<std::int64_t>(parsed.mesh.uvs.size()) || c.normal < -1 ||
            c.normal >= static_cast<std::int64_t>(parsed.mesh.normals.size()))
            return "accepted with corner " + std::to_string(i) + " indexing outside its lists";
    }
    const std::string first = io::writeObj(parsed.mesh);
    const io::ObjParseResult again = io::parseObj(first, kName);
    if (!again.ok) return "its written form is refused: " + again.error;
    const std::string changed = difference(parsed.mesh, again.mesh);
    if (!changed.empty()) return "read back from its written form, the " + changed + " differ";
    // Compares the texts as well as the meshes, so a writer whose output varied for equal meshes
    // would be caught.
    if (io::writeObj(again.mesh) != first) return "written twice, the texts differ";
    return "";
}

}  // namespace vorlan::fuzz
