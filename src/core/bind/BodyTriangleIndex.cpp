#include "core/bind/BodyTriangleIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Parallel.h"
#include "core/base/Tolerances.h"

namespace vorlan {

namespace {

// Triangles per leaf: small leaves keep the exact per-triangle test count low.
constexpr std::uint32_t kLeafSize = 4;

using NodeCounts = BodyTriangleIndex::NodeCounts;

// Above this many subtrees the build stops splitting level by level and builds them in parallel.
constexpr std::size_t kParallelSubtrees = 64;

// Nodes of the subtree over `count` triangles (every range above kLeafSize splits at its middle),
// remembered in `memo`: only two counts occur per level.
std::uint32_t subtreeNodes(std::uint32_t count, NodeCounts& memo) {
    if (count <= kLeafSize) return 1;
    for (const auto& [c, nodes] : memo) {
        if (c == count) return nodes;
    }
    const std::uint32_t nodes = 1 + subtreeNodes(count / 2, memo) + subtreeNodes(count - count / 2, memo);
    memo.emplace_back(count, nodes);
    return nodes;
}

// As subtreeNodes, for a count already remembered (read only, so safe from every thread).
std::uint32_t knownSubtreeNodes(std::uint32_t count, const NodeCounts& memo) {
    if (count <= kLeafSize) return 1;
    for (const auto& [c, nodes] : memo) {
        if (c == count) return nodes;
    }
    return 0;  // not reached: the memo holds every count of the tree
}

inline double boxDistanceSquared(const double* lo, const double* hi, const Point& p) {
    // Branch-free: at most one of the two differences is positive.
    const double ex = std::max(std::max(lo[0] - p.x, p.x - hi[0]), 0.0);
    const double ey = std::max(std::max(lo[1] - p.y, p.y - hi[1]), 0.0);
    const double ez = std::max(std::max(lo[2] - p.z, p.z - hi[2]), 0.0);
    return ex * ex + ey * ey + ez * ez;
}

}  // namespace

BodyTriangleIndex::BodyTriangleIndex(const DriverSurface& surface, const std::vector<Point>& bodyPoints)
    : surface_(surface), points_(bodyPoints) {
    double magnitude = 0.0;
    std::vector<BuildItem> items;
    items.reserve(surface.triangles.size());
    for (std::size_t t = 0; t < surface.triangles.size(); ++t) {
        const auto& ids = surface.triangles[t].vertexIds;
        bool usable = true;
        BuildItem item;
        for (std::size_t c = 0; c < 3 && usable; ++c) {
            const std::int32_t id = ids[c];
            if (id < 0 || static_cast<std::size_t>(id) >= bodyPoints.size()) {
                usable = false;
                break;
            }
            for (std::size_t k = 0; k < 3; ++k) {
                const double v = bodyPoints[static_cast<std::size_t>(id)][k];
                if (!std::isfinite(v)) usable = false;
                item.lo[k] = c == 0 ? v : std::min(item.lo[k], v);
                item.hi[k] = c == 0 ? v : std::max(item.hi[k], v);
            }
        }
        if (!usable) continue;
        item.triangle = static_cast<std::uint32_t>(t);
        for (std::size_t k = 0; k < 3; ++k)
            magnitude = std::max({magnitude, std::fabs(item.lo[k]), std::fabs(item.hi[k])});
        items.push_back(item);
    }
    slack_ = kBoxSlack * (magnitude + 1.0);
    for (BuildItem& item : items) {
        for (std::size_t k = 0; k < 3; ++k) {
            item.lo[k] -= slack_;
            item.hi[k] += slack_;
        }
    }
    if (items.empty()) return;
    build(items);
    // The leaves' triangles and boxes in leaf order, so a leaf's tests read consecutive memory.
    order_.resize(items.size());
    boxes_.resize(items.size() * 6);
    for (std::size_t i = 0; i < items.size(); ++i) {
        order_[i] = items[i].triangle;
        std::copy(items[i].lo, items[i].lo + 3, &boxes_[i * 6]);
        std::copy(items[i].hi, items[i].hi + 3, &boxes_[i * 6 + 3]);
    }
}

// The tree's shape follows from the triangle count alone (every range splits at its middle), so
// every node has a known place: a node's two children sit side by side, followed by the left
// child's descendants, then the right child's (the order a depth-first build allocates them in).
// The top levels are split a level at a time, the nodes of a level in parallel; the subtrees
// below are then built in parallel, each into its own nodes and its own range of the items. The
// split's sets, and so the tree, do not depend on the threads (the order is a strict total
// order); the order within a leaf plays no part in a query.
void BodyTriangleIndex::build(std::vector<BuildItem>& items) {
    const std::uint32_t count = static_cast<std::uint32_t>(items.size());
    // Every count the tree holds is met here first, so that the parallel part only reads the memo.
    NodeCounts memo;
    nodes_.assign(subtreeNodes(count, memo), Node{});
    std::vector<Pending> level{{0, 1, 0, count}};
    std::vector<Pending> next;
    while (!level.empty() && level.size() < kParallelSubtrees) {
        next.assign(level.size() * 2, Pending{});
        forEachIndex(level.size(), 2, Execution::Automatic,
                     [&](std::size_t i) { splitNode(items, memo, level[i], &next[2 * i]); });
        level.clear();
        for (const Pending& child : next) {
            if (child.end > child.begin) level.push_back(child);
        }
    }
    forEachIndex(level.size(), 2, Execution::Automatic,
                 [&](std::size_t i) { buildSubtree(items, memo, level[i]); });
}

void BodyTriangleIndex::buildSubtree(std::vector<BuildItem>& items, const NodeCounts& memo,
                                     const Pending& at) {
    Pending children[2];
    splitNode(items, memo, at, children);
    if (children[0].end > children[0].begin) buildSubtree(items, memo, children[0]);
    if (children[1].end > children[1].begin) buildSubtree(items, memo, children[1]);
}

// Fills node `at.self` over items [at.begin, at.end). An inner node splits its items at the
// middle and hands its children back in `children` (left, right); a leaf hands back two empty
// ranges.
void BodyTriangleIndex::splitNode(std::vector<BuildItem>& items, const NodeCounts& memo, const Pending& at,
                                  Pending* children) {
    Node node;
    double clo[3], chi[3];
    for (std::size_t k = 0; k < 3; ++k) {
        node.lo[k] = clo[k] = std::numeric_limits<double>::max();
        node.hi[k] = chi[k] = -std::numeric_limits<double>::max();
    }
    for (std::uint32_t i = at.begin; i < at.end; ++i) {
        const BuildItem& b = items[i];
        for (std::size_t k = 0; k < 3; ++k) {
            node.lo[k] = std::min(node.lo[k], b.lo[k]);
            node.hi[k] = std::max(node.hi[k], b.hi[k]);
            const double c = b.lo[k] + b.hi[k];
            clo[k] = std::min(clo[k], c);
            chi[k] = std::max(chi[k], c);
        }
    }
    if (at.end - at.begin <= kLeafSize) {
        node.first = at.begin;
        node.count = at.end - at.begin;
        nodes_[at.self] = node;
        children[0] = children[1] = Pending{};
        return;
    }
    // Median split on the widest axis of the box centers (doubled, which orders the same).
    std::size_t axis = 0;
    for (std::size_t k = 1; k < 3; ++k) {
        if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
    }
    const std::uint32_t mid = at.begin + (at.end - at.begin) / 2;
    std::nth_element(items.begin() + at.begin, items.begin() + mid, items.begin() + at.end,
                     [axis](const BuildItem& l, const BuildItem& r) {
                         const double cl = l.lo[axis] + l.hi[axis];
                         const double cr = r.lo[axis] + r.hi[axis];
                         return cl < cr || (cl == cr && l.triangle < r.triangle);
                     });
    node.first = at.children;
    node.count = 0;
    nodes_[at.self] = node;
    const std::uint32_t left = at.children, right = at.children + 1;
    children[0] = {left, left + 2, at.begin, mid};
    children[1] = {right, left + 1 + knownSubtreeNodes(mid - at.begin, memo), mid, at.end};
}

NearestTriangle BodyTriangleIndex::nearest(const Point& p, std::size_t hint) const {
    NearestTriangle best;
    if (nodes_.empty()) return best;
    // The hint is one more candidate of the scan; the search below keeps the smallest
    // (distance, triangle) pair whatever the order candidates are met in.
    if (hint < surface_.triangles.size()) considerTriangle(p, hint, surface_, points_, best);
    // Each entry keeps its box distance, measured when it was pushed: a child already too far
    // is not pushed, and one that became too far since is dropped when popped.
    struct Visit {
        std::uint32_t node;
        double boxDistance;
    };
    Visit stack[128];
    int top = 0;
    stack[top++] = {0, boxDistanceSquared(nodes_[0].lo, nodes_[0].hi, p)};
    const auto farther = [&best](double boxDistance) {
        return best.found && boxDistance > best.distanceSquared * (1.0 + kPruneMargin);
    };
    while (top > 0) {
        const Visit at = stack[--top];
        if (farther(at.boxDistance)) continue;
        const Node& node = nodes_[at.node];
        if (node.count > 0) {
            for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
                const double* box = &boxes_[std::size_t{i} * 6];
                if (farther(boxDistanceSquared(box, box + 3, p))) continue;
                const std::uint32_t t = order_[i];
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
        const Visit nearer = dl <= dr ? Visit{left, dl} : Visit{right, dr};
        const Visit further = dl <= dr ? Visit{right, dr} : Visit{left, dl};
        if (!farther(further.boxDistance)) stack[top++] = further;
        if (!farther(nearer.boxDistance)) stack[top++] = nearer;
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
