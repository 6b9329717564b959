#include "cli/DeformedObj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace vorlan::cli {

namespace {

// A turned unit normal shorter than this has no direction left (a collapsed island scale, or a
// half-weight blend of opposite normals); the rest normal is kept instead.
constexpr double kDegenerateNormal = 1e-12;

// The normal of a surface mapped by p' = p·L (rows r0, r1, r2 of L): for tangents a and b,
// (a·L) × (b·L) = Σ a_i b_j (r_i × r_j) = (a × b)·C with C's rows r1×r2, r2×r0, r0×r1 (the
// cofactor matrix, det(L)·L⁻ᵀ in row form). It is finite for a singular L and flips with a mirror.
Vec3 mapNormal(const Vec3& n, const Matrix4& l) {
    const Vec3 r0 = l.row(0), r1 = l.row(1), r2 = l.row(2);
    return cross(r1, r2) * n.x + cross(r2, r0) * n.y + cross(r0, r1) * n.z;
}

std::uint64_t bitsOf(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

io::ObjMesh deformedObj(const io::ObjMesh& rest, const std::vector<std::int32_t>& scaleIds,
                        const DeformedFrame& frame, const std::vector<double>& weights) {
    io::ObjMesh out = rest;
    const std::size_t n = std::min(out.positions.size(), frame.points.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double w = out.positions[i].w;
        out.positions[i] = Point(frame.points[i].x, frame.points[i].y, frame.points[i].z, w);
    }
    if (out.normals.empty()) return out;

    // Island and weight of a vertex's move; -1 when the vertex stays.
    auto moveOf = [&](std::int32_t v, double& weight) -> std::int32_t {
        weight = 0.0;
        if (v < 0 || static_cast<std::size_t>(v) >= scaleIds.size() ||
            static_cast<std::size_t>(v) >= weights.size())
            return -1;
        const std::int32_t k = scaleIds[static_cast<std::size_t>(v)];
        if (k < 0 || static_cast<std::size_t>(k) >= frame.islandMoved.size() ||
            static_cast<std::size_t>(k) >= frame.islandLinear.size() ||
            !frame.islandMoved[static_cast<std::size_t>(k)])
            return -1;
        weight = weights[static_cast<std::size_t>(v)];
        return weight > 0.0 ? k : -1;
    };
    auto turn = [&](const Vec3& n0, std::int32_t k, double w) -> Vec3 {
        if (k < 0) return n0;
        const double length = n0.length();
        const Vec3 full = mapNormal(n0, frame.islandLinear[static_cast<std::size_t>(k)]);
        const double fullLength = full.length();
        if (!(length > 0.0) || !(fullLength > 0.0) || !std::isfinite(fullLength)) return n0;
        const Vec3 fullUnit = full / fullLength;
        const Vec3 blended = w >= 1.0 ? fullUnit : (n0 / length) * (1.0 - w) + fullUnit * w;
        const double bl = blended.length();
        if (!(bl > kDegenerateNormal)) return n0;
        return blended * (length / bl);
    };

    using Key = std::tuple<std::int32_t, std::int32_t, std::uint64_t>;  // rest normal, island, weight bits
    std::map<Key, std::int32_t> assigned;
    std::vector<std::uint8_t> claimed(rest.normals.size(), 0);
    for (io::ObjCorner& c : out.corners) {
        if (c.normal < 0) continue;
        double w = 0.0;
        const std::int32_t k = moveOf(c.vertex, w);
        const Key key{c.normal, k, k < 0 ? 0 : bitsOf(w)};
        const auto found = assigned.find(key);
        if (found != assigned.end()) {
            c.normal = found->second;
            continue;
        }
        const Vec3 turned = turn(rest.normals[static_cast<std::size_t>(c.normal)], k, w);
        std::int32_t index = c.normal;
        if (!claimed[static_cast<std::size_t>(index)]) {
            claimed[static_cast<std::size_t>(index)] = 1;
            out.normals[static_cast<std::size_t>(index)] = turned;
        } else {
            index = static_cast<std::int32_t>(out.normals.size());
            out.normals.push_back(turned);
        }
        assigned.emplace(key, index);
        c.normal = index;
    }
    return out;
}

bool writeDeformedObj(const io::ObjMesh& rest, const std::vector<std::int32_t>& scaleIds,
                      const DeformedFrame& frame, const std::vector<double>& weights,
                      const io::ContentSink& sink) {
    // Only normals need the copy: a normal index shared by corners that turn differently is split.
    if (rest.normals.empty()) return io::writeObj(rest, sink, &frame.points);
    return io::writeObj(deformedObj(rest, scaleIds, frame, weights), sink);
}

}  // namespace vorlan::cli
