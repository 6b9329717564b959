#include "core/bind/BodyTriangleIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Tolerances.h"

namespace vorlan {

namespace {

// Triangles per leaf: small leaves keep the exact per-triangle test count low.
constexpr std::uint32_t kLeafSize = 4;

double boxDistanceSquared(const double* lo, const double* hi, const Point& p) {
    double d = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
        const double v = p[k];
        const double e = v < lo[k] ? lo[k] - v : (v > hi[k] ? v - hi[k] : 0.0);
        d += e * e;
    }
    return d;
}

}  // namespace

BodyTriangleIndex::BodyTriangleIndex(const DriverSurface& surface, const std::vector<Point>& bodyPoints)
    : surface_(surface), points_(bodyPoints) {
    double magnitude = 0.0;
    std::vector<double> triangleBoxes;
    for (std::size_t t = 0; t < surface.triangles.size(); ++t) {
        const auto& ids = surface.triangles[t].vertexIds;
        bool usable = true;
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        for (std::size_t c = 0; c < 3 && usable; ++c) {
            const std::int32_t id = ids[c];
            if (id < 0 || static_cast<std::size_t>(id) >= bodyPoints.size()) {
                usable = false;
                break;
            }
            for (std::size_t k = 0; k < 3; ++k) {
                const double v = bodyPoints[static_cast<std::size_t>(id)][k];
                if (!std::isfinite(v)) usable = false;
                lo[k] = c == 0 ? v : std::min(lo[k], v);
                hi[k] = c == 0 ? v : std::max(hi[k], v);
            }
        }
        if (!usable) continue;
        order_.push_back(static_cast<std::uint32_t>(t));
        for (std::size_t k = 0; k < 3; ++k)
            magnitude = std::max({magnitude, std::fabs(lo[k]), std::fabs(hi[k])});
        triangleBoxes.insert(triangleBoxes.end(), {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]});
    }
    slack_ = kBoxSlack * (magnitude + 1.0);
    // Boxes are looked up by triangle index while building; keep them indexed that way.
    boxes_.assign(surface.triangles.size() * 6, 0.0);
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const std::size_t box = std::size_t{order_[i]} * 6;
        for (std::size_t k = 0; k < 3; ++k) {
            boxes_[box + k] = triangleBoxes[i * 6 + k] - slack_;
            boxes_[box + 3 + k] = triangleBoxes[i * 6 + 3 + k] + slack_;
        }
    }
    if (order_.empty()) return;
    nodes_.reserve(4 * order_.size() / kLeafSize + 2);
    nodes_.emplace_back();
    build(0, 0, static_cast<std::uint32_t>(order_.size()));
}

void BodyTriangleIndex::build(std::uint32_t self, std::uint32_t begin, std::uint32_t end) {
    Node node;
    double clo[3], chi[3];
    for (std::size_t k = 0; k < 3; ++k) {
        node.lo[k] = clo[k] = std::numeric_limits<double>::max();
        node.hi[k] = chi[k] = -std::numeric_limits<double>::max();
    }
    for (std::uint32_t i = begin; i < end; ++i) {
        const double* b = &boxes_[std::size_t{order_[i]} * 6];
        for (std::size_t k = 0; k < 3; ++k) {
            node.lo[k] = std::min(node.lo[k], b[k]);
            node.hi[k] = std::max(node.hi[k], b[3 + k]);
            const double c = b[k] + b[3 + k];
            clo[k] = std::min(clo[k], c);
            chi[k] = std::max(chi[k], c);
        }
    }
    if (end - begin <= kLeafSize) {
        node.first = begin;
        node.count = end - begin;
        nodes_[self] = node;
        return;
    }
    // Median split on the widest axis of the box centers (doubled, which orders the same).
    std::size_t axis = 0;
    for (std::size_t k = 1; k < 3; ++k) {
        if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
    }
    const std::uint32_t mid = begin + (end - begin) / 2;
    const double* boxes = boxes_.data();
    std::nth_element(
        order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
        [boxes, axis](std::uint32_t l, std::uint32_t r) {
            const double cl = boxes[std::size_t{l} * 6 + axis] + boxes[std::size_t{l} * 6 + 3 + axis];
            const double cr = boxes[std::size_t{r} * 6 + axis] + boxes[std::size_t{r} * 6 + 3 + axis];
            return cl < cr || (cl == cr && l < r);
        });
    node.first = static_cast<std::uint32_t>(nodes_.size());
    node.count = 0;
    nodes_[self] = node;
    nodes_.emplace_back();
    nodes_.emplace_back();
    build(node.first, begin, mid);
    build(node.first + 1, mid, end);
}

NearestTriangle BodyTriangleIndex::nearest(const Point& p, std::size_t hint) const {
    NearestTriangle best;
    if (nodes_.empty()) return best;
    // The hint is one more candidate of the scan; the search below keeps the smallest
    // (distance, triangle) pair whatever the order candidates are met in.
    if (hint < surface_.triangles.size()) considerTriangle(p, hint, surface_, points_, best);
    std::uint32_t stack[128];
    int top = 0;
    stack[top++] = 0;
    const auto farther = [&best](double boxDistance) {
        return boxDistance > best.distanceSquared * (1.0 + kPruneMargin);
    };
    while (top > 0) {
        const Node& node = nodes_[stack[--top]];
        if (best.found && farther(boxDistanceSquared(node.lo, node.hi, p))) continue;
        if (node.count > 0) {
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                const std::uint32_t t = order_[i];
                const double* box = &boxes_[std::size_t{t} * 6];
                if (best.found && farther(boxDistanceSquared(box, box + 3, p))) continue;
                // Only triangles whose ids are all valid points were indexed.
                const auto& ids = surface_.triangles[t].vertexIds;
                const TriangleClosestPoint hit = closestPointOnTriangle(
                    p, points_[static_cast<std::size_t>(ids[0])], points_[static_cast<std::size_t>(ids[1])],
                    points_[static_cast<std::size_t>(ids[2])]);
                if (!hit.found) continue;
                const double d = (p - hit.point).lengthSquared();
                // The scan keeps the first of equally close triangles: the lower index wins.
                if (!best.found || d < best.distanceSquared ||
                    (d == best.distanceSquared && t < best.triangle)) {
                    best.found = true;
                    best.triangle = t;
                    best.distanceSquared = d;
                    best.closest = hit;
                }
            }
            continue;
        }
        // Visit the nearer child first: push it last.
        const std::uint32_t left = node.first, right = node.first + 1;
        const double dl = boxDistanceSquared(nodes_[left].lo, nodes_[left].hi, p);
        const double dr = boxDistanceSquared(nodes_[right].lo, nodes_[right].hi, p);
        if (dl <= dr) {
            stack[top++] = right;
            stack[top++] = left;
        } else {
            stack[top++] = left;
            stack[top++] = right;
        }
    }
    return best;
}

PolygonHit BodyTriangleIndex::closestPolygon(const Point& p) const {
    const NearestTriangle best = nearest(p);
    if (!best.found) return {};
    return {true, surface_.triangles[best.triangle].polygon};
}

PolygonHit closestPolygonOutline(const MeshSnapshot& body, const Point& p) {
    const std::size_t idCount = body.polygonVertexIds.size();
    const auto usable = [&body](std::int32_t id) {
        if (id < 0 || static_cast<std::size_t>(id) >= body.points.size()) return false;
        const Point& q = body.points[static_cast<std::size_t>(id)];
        return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
    };
    PolygonHit hit;
    double best = std::numeric_limits<double>::max();
    std::size_t begin = 0;
    for (std::size_t polygon = 0; polygon < body.polygonVertexCounts.size(); ++polygon) {
        const std::size_t count = static_cast<std::size_t>(std::max(body.polygonVertexCounts[polygon], 0));
        const std::size_t first = std::min(begin, idCount), end = std::min(begin + count, idCount);
        begin += count;
        for (std::size_t i = first; i < end; ++i) {
            const std::int32_t from = body.polygonVertexIds[i];
            if (!usable(from)) continue;
            const std::int32_t to = body.polygonVertexIds[i + 1 < end ? i + 1 : first];
            // The edge to the next vertex, or the vertex alone when that one is unusable.
            const Point& a = body.points[static_cast<std::size_t>(from)];
            const Vec3 edge = usable(to) ? body.points[static_cast<std::size_t>(to)] - a : Vec3{};
            const double length2 = edge.lengthSquared();
            const double t = length2 > 0.0 ? std::clamp(dot(p - a, edge) / length2, 0.0, 1.0) : 0.0;
            const double d = (a + edge * t - p).lengthSquared();
            if (d < best) {
                best = d;
                hit = {true, static_cast<std::int32_t>(polygon)};
            }
        }
    }
    return hit;
}

ClosestPolygonQuery makeClosestPolygonQuery(const BodyTriangleIndex& index, const MeshSnapshot& body) {
    return [&index, &body](const Point& p) {
        const PolygonHit hit = index.closestPolygon(p);
        return hit.found ? hit : closestPolygonOutline(body, p);
    };
}

}  // namespace vorlan
