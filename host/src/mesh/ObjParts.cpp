/*
 * Converts between a parsed OBJ mesh and a list of named parts, and turns free text into node
 * names. On import, a first pass over the statements decides between one part that keeps the
 * file's vertex numbering and a split by name, where faces are gathered per name and vertices
 * renumbered per part. Export does the reverse, joining the parts' separate numberings into one
 * running index before the OBJ writer formats the result. The functions share no state, and part
 * names stay as read until a caller passes them through the node name conversion.
 */
#include "mesh/ObjParts.h"

#include <cctype>
#include <map>

namespace vorlanhost {

namespace {

// The name an `o` or `g` statement gives, or empty for other statements. A group statement may
// list several names; the first is the mesh's name. A bare `g` is the host's "default" group.
bool namingStatement(const std::string& text, std::string& name) {
    const size_t keyEnd = text.find_first_of(" \t");
    const std::string key = text.substr(0, keyEnd);
    // The whole keyword is compared, so a longer one that merely starts with o or g does not
    // match, and name stays untouched on a false return.
    if (key != "o" && key != "g") return false;
    const size_t start =
        keyEnd == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", keyEnd);
    if (start == std::string::npos) {
        name = "default";
        return true;
    }
    // For "g arm left", start is 2 and the next blank is at 5, giving "arm". With no further blank
    // the length is huge and substr stops at the end of the text.
    name = text.substr(start, text.find_first_of(" \t", start) - start);
    return true;
}

}  // namespace

std::vector<ObjPart> objParts(const vorlan::io::ObjMesh& mesh, const std::string& fileName, bool oneMesh) {
    bool named = false;
    for (const auto& st : mesh.statements) {
        std::string n;
        named = named || namingStatement(st.text, n);
    }
    if (oneMesh || !named) {
        ObjPart part;
        part.name = fileName;
        for (const auto& p : mesh.positions) part.points.emplace_back(p.x, p.y, p.z);
        part.counts.assign(mesh.faceSizes.begin(), mesh.faceSizes.end());
        for (const auto& c : mesh.corners) part.connects.push_back(c.vertex);
        // Points without faces make no part.
        if (part.counts.empty()) return {};
        return {part};
    }
    // The faces of every name, in order of first appearance.
    std::vector<std::string> order;
    std::map<std::string, std::vector<size_t>> facesOf;
    std::string current = fileName;
    size_t statement = 0;
    for (size_t f = 0; f < mesh.faceSizes.size(); ++f) {
        // Statements and faces advance together, which relies on statements being sorted by
        // beforeFace. Those after the last face are never reached, so a trailing group without
        // faces yields no part.
        for (; statement < mesh.statements.size() && mesh.statements[statement].beforeFace <= f;
             ++statement) {
            std::string n;
            if (namingStatement(mesh.statements[statement].text, n)) current = n;
        }
        auto& faces = facesOf[current];
        if (faces.empty()) order.push_back(current);
        faces.push_back(f);
    }
    // Running sum of face sizes: sizes 4 and 3 give 0, 4, 7, so face f owns corners firstCorner[f]
    // up to, not including, firstCorner[f + 1].
    std::vector<size_t> firstCorner(mesh.faceSizes.size() + 1, 0);
    for (size_t f = 0; f < mesh.faceSizes.size(); ++f)
        firstCorner[f + 1] = firstCorner[f] + static_cast<size_t>(mesh.faceSizes[f]);
    std::vector<ObjPart> parts;
    for (const std::string& name : order) {
        const std::vector<size_t>& faces = facesOf[name];
        // The used vertices in file order get the mesh's ids 0, 1, 2 ...
        std::vector<int> idOf(mesh.positions.size(), -1);
        // Here 0 only marks a vertex as used; the next loop replaces it with the real id. A face
        // on vertices 7, 2, 5 gets points 2, 5, 7 and connects 2, 0, 1.
        for (size_t f : faces)
            for (size_t k = firstCorner[f]; k < firstCorner[f + 1]; ++k)
                idOf[static_cast<size_t>(mesh.corners[k].vertex)] = 0;
        ObjPart part;
        part.name = name;
        for (size_t v = 0; v < idOf.size(); ++v)
            if (idOf[v] == 0) {
                idOf[v] = static_cast<int>(part.points.size());
                const auto& p = mesh.positions[v];
                part.points.emplace_back(p.x, p.y, p.z);
            }
        for (size_t f : faces) {
            part.counts.push_back(mesh.faceSizes[f]);
            for (size_t k = firstCorner[f]; k < firstCorner[f + 1]; ++k)
                part.connects.push_back(idOf[static_cast<size_t>(mesh.corners[k].vertex)]);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string objText(const std::vector<ObjPart>& parts) {
    vorlan::io::ObjMesh out;
    std::int32_t base = 0;
    for (const ObjPart& part : parts) {
        // The face count so far places the statement just before this part's first face.
        out.statements.push_back({out.faceSizes.size(), "g " + part.name});
        for (const MPoint& p : part.points) {
            out.positions.emplace_back(p.x, p.y, p.z);
            out.positionArity.push_back(3);
        }
        out.faceSizes.insert(out.faceSizes.end(), part.counts.begin(), part.counts.end());
        for (int id : part.connects) {
            vorlan::io::ObjCorner c;
            // Part ids start at 0, so they are shifted by the points already written: after a part
            // of 8 points, id 0 becomes 8.
            c.vertex = base + id;
            out.corners.push_back(c);
        }
        base += static_cast<std::int32_t>(part.points.size());
    }
    return vorlan::io::writeObj(out);
}

std::string nodeNameFrom(const std::string& text, const std::string& fallback) {
    std::string name;
    // The cast matters because isalnum is undefined for negative char values. Replacement works
    // per byte, so "3 legs" becomes "3_legs", then "_3_legs" below.
    for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    if (name.empty()) return fallback;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) name.insert(name.begin(), '_');
    return name;
}

}  // namespace vorlanhost
