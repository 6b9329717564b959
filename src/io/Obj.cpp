/*
 * Parses OBJ text into an ObjMesh and writes such a mesh back as text. parseObj joins continued
 * lines and hands each logical line to Parser::statement, which tries a fast path for plain
 * vertices and faces before splitting into tokens. Indices become zero-based as they are read, but
 * ones pointing forward can only be checked after the last line, so checkForwardIndices must run
 * before the mesh is used. Grouping and material lines are kept as text with the number of faces
 * before them, which lets writeObj put them back in place while streaming parts to a sink.
 */
#include "io/Obj.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/base/HugePages.h"
#include "io/MessageText.h"

namespace vorlan::io {

namespace {

// Indices and face sizes are stored as int32, so element counts are held to what that type can
// address.
constexpr std::size_t kMaxElements = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A byte-order mark at the start of a text: the UTF-8 one is skipped; a UTF-16 or UTF-32 file
// is refused by name (its bytes would only show up as garbled tokens). UTF-32 is tested first,
// as its little-endian mark begins with UTF-16's.
struct Encoding {
    std::size_t markLength = 0;
    const char* refused = nullptr;  // "UTF-16" or "UTF-32" when the text cannot be read
};
Encoding byteOrderMark(std::string_view text) {
    using namespace std::string_view_literals;
    // substr shortens itself to the text, so a file shorter than the mark simply compares unequal.
    const auto startsWith = [text](std::string_view mark) { return text.substr(0, mark.size()) == mark; };
    if (startsWith("\xEF\xBB\xBF"sv)) return {3, nullptr};
    // The sv suffix keeps the zero bytes in these marks; plain C strings would stop at the first
    // one.
    if (startsWith("\xFF\xFE\0\0"sv) || startsWith("\0\0\xFE\xFF"sv)) return {0, "UTF-32"};
    if (startsWith("\xFF\xFE"sv) || startsWith("\xFE\xFF"sv)) return {0, "UTF-16"};
    return {};
}

// Splits on blanks; the views point into `line`.
void splitTokens(std::string_view line, std::vector<std::string_view>& tokens) {
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
}

// The whole token must be a number; a leading '+' is accepted (from_chars does not take one).
bool parseNumber(std::string_view token, double& value) {
    // The plus is dropped only when no second sign follows, so "+-1" is still refused and does not
    // turn into -1.
    if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') token.remove_prefix(1);
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so "1.5x" parses but leaves ptr short
    // of the end. A value outside double's range, such as 1e999, sets ec and is refused as well.
    return ec == std::errc() && ptr == end;
}

// Same sign rule as parseNumber. "1.0" is refused because integer parsing stops at the dot.
bool parseIndex(std::string_view token, std::int64_t& value) {
    if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') token.remove_prefix(1);
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return !token.empty() && ec == std::errc() && ptr == end;
}

// State of one parse. It holds references to the name and the mesh, so both must outlive it, and
// `line` must be set before each statement for messages to point at the right place. After a
// failure the mesh may be half filled; parseObj throws it away.
struct Parser {
    Parser(const std::string& n, ObjMesh& m) : name(n), mesh(m) {}

    const std::string& name;
    ObjMesh& mesh;
    std::size_t line = 0;
    std::string error;
    // Positive indices may point forward, so they are checked once the whole file is read; the
    // largest one of each kind is remembered with its line for the message.
    std::int64_t maxIndex[3] = {0, 0, 0};
    std::size_t maxIndexLine[3] = {0, 0, 0};
    // The current statement's tokens; kept between statements so that a line costs no allocation.
    std::vector<std::string_view> lineTokens;

    bool fail(const std::string& problem) {
        error = name + ":" + std::to_string(line) + ": " + problem + ".";
        return false;
    }

    // tokens[0] is the keyword, so value i comes from token i + 1. The caller must have checked
    // that `count` numbers are present.
    bool readNumbers(const std::vector<std::string_view>& tokens, double* values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!parseNumber(tokens[i + 1], values[i]))
                return fail(quotedToken(tokens[i + 1]) + " is not a number");
            // from_chars accepts "inf" and "nan" as numbers, so they have to be turned away
            // separately.
            if (!std::isfinite(values[i]))
                return fail(quotedToken(tokens[i + 1]) + " is not a finite number");
        }
        return true;
    }

    bool vertex(const std::vector<std::string_view>& tokens) {
        const std::size_t n = tokens.size() - 1;
        if (n != 3 && n != 4 && n != 6)
            return fail("a vertex needs 3, 4 or 6 numbers, found " + std::to_string(n));
        if (mesh.positions.size() >= kMaxElements) return fail("too many vertices");
        // Slots 3 to 5 hold the weight when n is 4 and the colour when n is 6; addVertex tells
        // them apart by n.
        double v[6] = {0, 0, 0, 1, 0, 0};
        if (!readNumbers(tokens, v, n)) return false;
        addVertex(v, n);
        return true;
    }

    // A vertex of n numbers (3, 4 or 6), already checked.
    void addVertex(const double* v, std::size_t n) {
        growHugePages(mesh.positions);
        mesh.positions.push_back(Point(v[0], v[1], v[2], n == 4 ? v[3] : 1.0));
        mesh.positionArity.push_back(static_cast<std::uint8_t>(n));
        // Colours are stored for every vertex once any vertex has one; the arity says which to write.
        if (n == 6 || !mesh.colors.empty()) {
            // The position is already stored, hence the - 1. If the third vertex is the first with
            // a colour, this fills two black entries and the push makes three, keeping colors
            // parallel to positions. On later vertices the resize changes nothing.
            mesh.colors.resize(mesh.positions.size() - 1, {{0.0, 0.0, 0.0}});
            mesh.colors.push_back(n == 6 ? std::array<double, 3>{{v[3], v[4], v[5]}}
                                         : std::array<double, 3>{});
        }
    }

    // The two lines that make up nearly all of a large mesh, read without splitting them into
    // tokens: "v x y z" and "f" with plain positive vertex indices. Whatever else the line holds
    // (a fourth number, a sign, a slash, a comment, anything to complain about) makes it return
    // false before anything is stored, and the line goes the general way, which gives the same
    // result for these lines and the messages for the others.
    bool quickLine(std::string_view text) {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end && isBlank(*p)) ++p;
        // The length test comes first so that p[1] exists. Requiring a blank there also sends "vt"
        // and "vn" to the general way.
        if (end - p < 2 || !isBlank(p[1]) || (p[0] != 'v' && p[0] != 'f')) return false;
        const bool isVertex = p[0] == 'v';
        p += 2;
        const auto skipBlanks = [&p, end] {
            while (p < end && isBlank(*p)) ++p;
        };
        if (isVertex) {
            double v[3];
            for (double& value : v) {
                skipBlanks();
                if (p == end || *p == '+') return false;
                const auto [next, ec] = std::from_chars(p, end, value, std::chars_format::general);
                // The number must end at a blank or at the end of the line, so "1/2" or "1#" is
                // left to the general way.
                if (ec != std::errc() || (next < end && !isBlank(*next)) || !std::isfinite(value))
                    return false;
                p = next;
            }
            skipBlanks();
            // Anything after the third number, such as a weight, a colour or a comment, refuses
            // the line. A full mesh does too, so that vertex() reports it.
            if (p != end || mesh.positions.size() >= kMaxElements) return false;
            addVertex(v, 3);
            return true;
        }
        constexpr std::size_t kQuickCorners = 16;
        // Indices collect here first, so a refusal at any corner leaves the mesh and maxIndex
        // untouched. Faces with more than 16 corners go to face().
        std::int64_t indices[kQuickCorners];
        std::size_t n = 0;
        for (skipBlanks(); p < end; skipBlanks()) {
            // Testing for a digit up front rules out signs, which from_chars would accept as a
            // minus, and comments.
            if (n == kQuickCorners || *p < '0' || *p > '9') return false;
            const auto [next, ec] = std::from_chars(p, end, indices[n]);
            if (ec != std::errc() || (next < end && !isBlank(*next))) return false;
            if (indices[n] == 0 || indices[n] > static_cast<std::int64_t>(kMaxElements)) return false;
            ++n;
            p = next;
        }
        if (n < 3 || mesh.corners.size() + n > kMaxElements) return false;
        for (std::size_t i = 0; i < n; ++i) {
            // The strict comparison keeps the first line that used the largest index; resolve()
            // does the same.
            if (indices[i] > maxIndex[0]) {
                maxIndex[0] = indices[i];
                maxIndexLine[0] = line;
            }
            growHugePages(mesh.corners);
            // Stored zero-based, with -1 for no texture coordinate and no normal: "f 1 2 3" gives
            // vertices 0, 1, 2.
            mesh.corners.push_back({static_cast<std::int32_t>(indices[i] - 1), -1, -1});
        }
        mesh.faceSizes.push_back(static_cast<std::int32_t>(n));
        return true;
    }

    bool uv(const std::vector<std::string_view>& tokens) {
        const std::size_t n = tokens.size() - 1;
        if (n < 1 || n > 3)
            return fail("a texture coordinate needs 1 to 3 numbers, found " + std::to_string(n));
        if (mesh.uvs.size() >= kMaxElements) return fail("too many texture coordinates");
        ObjUv t;
        // The number of components is kept so that the writer puts out as many as were read.
        t.count = static_cast<std::uint8_t>(n);
        if (!readNumbers(tokens, t.value.data(), n)) return false;
        mesh.uvs.push_back(t);
        return true;
    }

    bool normal(const std::vector<std::string_view>& tokens) {
        if (tokens.size() != 4)
            return fail("a normal needs 3 numbers, found " + std::to_string(tokens.size() - 1));
        if (mesh.normals.size() >= kMaxElements) return fail("too many normals");
        double v[3];
        if (!readNumbers(tokens, v, 3)) return false;
        mesh.normals.push_back(Vec3(v[0], v[1], v[2]));
        return true;
    }

    // kind: 0 vertex, 1 texture coordinate, 2 normal.
    bool resolve(std::string_view token, int kind, std::size_t count, std::int32_t& out) {
        static constexpr const char* kKinds[3] = {"vertex", "texture coordinate", "normal"};
        // `count` is how many elements of this kind have been read so far, which is what relative
        // indices count back from; the result written to `out` is zero-based.
        std::int64_t index = 0;
        if (!parseIndex(token, index))
            return fail(quotedToken(token) + " is not a " + kKinds[kind] + " index");
        if (index == 0) return fail(std::string(kKinds[kind]) + " index 0 is not valid (indices start at 1)");
        if (index < 0) {
            // With 5 vertices so far, -1 gives 4 and -5 gives 0, while -6 gives -1 and is refused.
            // A relative index can thus only name an existing element and needs no check at the
            // end.
            const std::int64_t absolute = static_cast<std::int64_t>(count) + index;
            if (absolute < 0)
                return fail("relative " + std::string(kKinds[kind]) + " index " + std::to_string(index) +
                            " reaches before the first one (" + std::to_string(count) + " so far)");
            out = static_cast<std::int32_t>(absolute);
            return true;
        }
        if (index > static_cast<std::int64_t>(kMaxElements))
            return fail(std::string(kKinds[kind]) + " index " + std::to_string(index) + " is too large");
        // A positive index may name an element that comes later in the file, so it is stored
        // unchecked and only the maximum is noted for checkForwardIndices().
        if (index > maxIndex[kind]) {
            maxIndex[kind] = index;
            maxIndexLine[kind] = line;
        }
        out = static_cast<std::int32_t>(index - 1);
        return true;
    }

    // Corners are appended as they are resolved, so a bad corner leaves earlier ones without a
    // faceSizes entry. That is tolerable only because parseObj drops the mesh on failure.
    bool face(const std::vector<std::string_view>& tokens) {
        const std::size_t n = tokens.size() - 1;
        if (n < 3) return fail("a face needs at least 3 corners, found " + std::to_string(n));
        if (mesh.corners.size() + n > kMaxElements) return fail("too many face corners");
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const std::string_view t = tokens[i];
            // For "1/2/3" s1 is 1 and s2 is 3, so the parts are "1", "2" and "3". Without a slash
            // s1 is npos and substr(0, s1) is the whole token. A third slash is refused.
            const std::size_t s1 = t.find('/');
            const std::size_t s2 = s1 == std::string_view::npos ? s1 : t.find('/', s1 + 1);
            if (s2 != std::string_view::npos && t.find('/', s2 + 1) != std::string_view::npos)
                return fail("bad face corner " + quotedToken(t));
            ObjCorner c;
            if (!resolve(t.substr(0, s1), 0, mesh.positions.size(), c.vertex)) return false;
            if (s1 != std::string_view::npos) {
                const std::string_view uvPart =
                    t.substr(s1 + 1, s2 == std::string_view::npos ? s2 : s2 - s1 - 1);
                // "v//vn" has no texture index; "v/" and "v/vt/" are malformed.
                if (!uvPart.empty()) {
                    if (!resolve(uvPart, 1, mesh.uvs.size(), c.uv)) return false;
                } else if (s2 == std::string_view::npos) {
                    return fail("bad face corner " + quotedToken(t));
                }
                if (s2 != std::string_view::npos) {
                    const std::string_view nPart = t.substr(s2 + 1);
                    if (nPart.empty()) return fail("bad face corner " + quotedToken(t));
                    if (!resolve(nPart, 2, mesh.normals.size(), c.normal)) return false;
                }
            }
            growHugePages(mesh.corners);
            mesh.corners.push_back(c);
        }
        mesh.faceSizes.push_back(static_cast<std::int32_t>(n));
        return true;
    }

    // Handles one logical line. Falling through after quickLine is sound because a refused line
    // has stored nothing. Blank lines and comment lines succeed without leaving a trace in the
    // mesh.
    bool statement(std::string_view logical) {
        if (quickLine(logical)) return true;
        std::vector<std::string_view>& tokens = lineTokens;
        splitTokens(logical, tokens);
        if (tokens.empty() || tokens[0].front() == '#') return true;
        const std::string_view key = tokens[0];
        if (key == "v" || key == "vt" || key == "vn" || key == "f") {
            // A trailing comment on a geometry line ends the statement.
            for (std::size_t i = 1; i < tokens.size(); ++i) {
                // Only a '#' that begins a token starts a comment; in "1#x" it stays part of the
                // token, which then fails as a number.
                if (tokens[i].front() == '#') {
                    tokens.resize(i);
                    break;
                }
            }
        }
        if (key == "v") return vertex(tokens);
        if (key == "vt") return uv(tokens);
        if (key == "vn") return normal(tokens);
        if (key == "f") return face(tokens);
        if (key == "g" || key == "o" || key == "s" || key == "usemtl" || key == "mtllib") {
            // The face count so far is the index of the next face, so a line read after two faces
            // gets 2 and is written before the third. The text is kept whole, including any '#',
            // since it may belong to a name.
            mesh.statements.push_back({mesh.faceSizes.size(), std::string(trim(logical))});
            return true;
        }
        return fail("unsupported statement " + quotedToken(key));
    }

    // Checking the largest index of each kind is enough, as every smaller one then exists too. The
    // maxima are still one-based: with 8 vertices, 8 passes and 9 fails.
    bool checkForwardIndices() {
        static constexpr const char* kPlural[3] = {"vertices", "texture coordinates", "normals"};
        const std::size_t counts[3] = {mesh.positions.size(), mesh.uvs.size(), mesh.normals.size()};
        for (int kind = 0; kind < 3; ++kind) {
            if (maxIndex[kind] > static_cast<std::int64_t>(counts[kind])) {
                // fail() reports `line`, which by now is the last statement's, so it is set back
                // to where the index was used.
                line = maxIndexLine[kind];
                return fail("index " + std::to_string(maxIndex[kind]) + " is out of range (the file has " +
                            std::to_string(counts[kind]) + " " + kPlural[kind] + ")");
            }
        }
        return true;
    }
};

}  // namespace

// One id per face corner in file order; faceSizes is needed to tell where each face ends.
std::vector<std::int32_t> ObjMesh::faceVertexIds() const {
    std::vector<std::int32_t> ids;
    reserveHugePages(ids, corners.size());
    for (const ObjCorner& c : corners) ids.push_back(c.vertex);
    return ids;
}

// Either `ok` is set and the mesh is complete, or the error is set and the mesh is empty. Empty
// text is a success with an empty mesh.
ObjParseResult parseObj(std::string_view text, const std::string& name) {
    ObjParseResult result;
    const Encoding encoding = byteOrderMark(text);
    if (encoding.refused != nullptr) {
        result.error = name + ": the file is " + encoding.refused + "; save it as UTF-8 or ASCII.";
        return result;
    }
    text.remove_prefix(encoding.markLength);
    Parser parser(name, result.mesh);
    std::string joined;  // a logical line built from continued physical lines
    std::size_t pos = 0;
    std::size_t physical = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        // Without a final newline this becomes text.size() + 1, which still ends the loop.
        pos = end + 1;
        ++physical;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // An empty `joined` means that a new logical line starts here, so messages about a
        // continued statement name its first physical line.
        if (joined.empty()) parser.line = physical;
        const std::string_view trimmed = trim(raw);
        // A line starting with '#' never continues, so a comment ending in a backslash does not
        // swallow the statement after it.
        if (!trimmed.empty() && trimmed.back() == '\\' && trimmed.front() != '#') {
            joined.append(trimmed.substr(0, trimmed.size() - 1));
            // The blank keeps tokens of adjoining lines apart. It also keeps `joined` non-empty
            // when a line holds nothing but a backslash, which the tests on joined.empty() depend
            // on.
            joined.push_back(' ');
            // A backslash on the last line has nothing to join, so what has been gathered is
            // parsed as it stands.
            if (pos < text.size()) continue;
        } else if (!joined.empty()) {
            joined.append(raw);
        }
        const bool ok = joined.empty() ? parser.statement(raw) : parser.statement(joined);
        joined.clear();
        if (!ok) {
            result.error = parser.error;
            result.mesh = ObjMesh{};
            return result;
        }
    }
    if (!parser.checkForwardIndices()) {
        result.error = parser.error;
        result.mesh = ObjMesh{};
        return result;
    }
    result.ok = true;
    return result;
}

void appendDouble(std::string& out, double value) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

namespace {

void appendIndex(std::string& out, std::int32_t zeroBased) {
    char buffer[16];
    // Widened before adding 1, since the largest int32 would overflow.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(zeroBased) + 1);
    out.append(buffer, r.ptr);
}

}  // namespace

std::string writeObj(const ObjMesh& mesh) {
    std::string out;
    // A rough estimate that saves regrowth; the string still grows if the text turns out longer.
    out.reserve(mesh.positions.size() * 64 + mesh.uvs.size() * 40 + mesh.normals.size() * 64 +
                mesh.corners.size() * 16 + mesh.faceSizes.size() * 4);
    writeObj(mesh, [&out](std::string_view part) {
        out += part;
        return true;
    });
    return out;
}

// Writes positions, texture coordinates, normals, then faces mixed with the kept statements.
// `points`, when given, replaces x, y and z of as many vertices as it covers; the weight, arity
// and colour still come from the mesh. Returns false as soon as the sink refuses a part.
bool writeObj(const ObjMesh& mesh, const ContentSink& sink, const std::vector<Point>* points) {
    // Parts of about a megabyte: few enough calls, and a buffer that stays in the cache's reach.
    constexpr std::size_t kPart = std::size_t{1} << 20;
    std::string out;
    out.reserve(kPart + 4096);
    // Called after each finished line, so a part can run somewhat past kPart and always ends at a
    // line break. The buffer is reused, so the sink must not keep the view it was given.
    const auto flush = [&](bool always) {
        if (out.empty() || (!always && out.size() < kPart)) return true;
        const bool taken = sink(out);
        out.clear();
        return taken;
    };
    const std::size_t moved = points ? std::min(points->size(), mesh.positions.size()) : 0;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        Point p = mesh.positions[i];
        if (i < moved) {
            const Point& q = (*points)[i];
            p = Point(q.x, q.y, q.z, p.w);
        }
        // A mesh without arity records is written with three numbers per vertex.
        const std::uint8_t arity = i < mesh.positionArity.size() ? mesh.positionArity[i] : 3;
        out += "v ";
        appendDouble(out, p.x);
        out += ' ';
        appendDouble(out, p.y);
        out += ' ';
        appendDouble(out, p.z);
        if (arity == 4) {
            out += ' ';
            appendDouble(out, p.w);
        } else if (arity == 6 && i < mesh.colors.size()) {
            for (double c : mesh.colors[i]) {
                out += ' ';
                appendDouble(out, c);
            }
        }
        out += '\n';
        if (!flush(false)) return false;
    }
    for (const ObjUv& t : mesh.uvs) {
        out += "vt";
        for (std::uint8_t k = 0; k < t.count && k < 3; ++k) {
            out += ' ';
            appendDouble(out, t.value[k]);
        }
        out += '\n';
        if (!flush(false)) return false;
    }
    for (const Vec3& n : mesh.normals) {
        out += "vn ";
        appendDouble(out, n.x);
        out += ' ';
        appendDouble(out, n.y);
        out += ' ';
        appendDouble(out, n.z);
        out += '\n';
        if (!flush(false)) return false;
    }
    // Both cursors only move forward, so statements must be ordered by beforeFace and corners must
    // hold at least the sum of faceSizes.
    std::size_t statement = 0;
    std::size_t corner = 0;
    // The extra pass with f equal to the face count writes the statements that follow the last
    // face.
    for (std::size_t f = 0; f <= mesh.faceSizes.size(); ++f) {
        while (statement < mesh.statements.size() && mesh.statements[statement].beforeFace <= f) {
            const std::string& text = mesh.statements[statement++].text;
            out += text;
            // A final backslash would continue the statement onto the next line when read back;
            // one more backslash and an empty line keep it, as the reader joins the two.
            out += !text.empty() && text.back() == '\\' ? "\\\n\n" : "\n";
            if (!flush(false)) return false;
        }
        if (f == mesh.faceSizes.size()) break;
        out += 'f';
        for (std::int32_t k = 0; k < mesh.faceSizes[f]; ++k, ++corner) {
            const ObjCorner& c = mesh.corners[corner];
            out += ' ';
            appendIndex(out, c.vertex);
            // A corner {4, -1, 2} is written "5//3": the first slash appears if either index is
            // present, the second only before a normal.
            if (c.uv >= 0 || c.normal >= 0) {
                out += '/';
                if (c.uv >= 0) appendIndex(out, c.uv);
                if (c.normal >= 0) {
                    out += '/';
                    appendIndex(out, c.normal);
                }
            }
        }
        out += '\n';
        if (!flush(false)) return false;
    }
    // Hands over the remainder that never reached kPart; an empty mesh makes no sink call and
    // succeeds.
    return flush(true);
}

}  // namespace vorlan::io
