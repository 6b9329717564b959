// Neighbour edges without the quadratic scan.
//
// The plain scan offers every island j (ascending) to island i's bounded candidate list. Its
// result depends on more than the k nearest islands: the slot order, and which of several
// equally distant entries is evicted, depend on the whole offer history, including islands that
// enter the list early and are evicted later. We therefore replay the scan exactly, but only
// skip offers that provably change nothing. Once the list is full, an offer changes it only if
// the newcomer is strictly nearer than the list's largest distance M, and M never grows; before
// that, only the radius limit excludes anyone.
//
// Two indexes find the offers that matter:
//   * An index-order tree over the centers (PointTree, IndexOrder). Walking it depth first meets
//     the islands in ascending id; a subtree whose box is no nearer than M (or beyond the
//     radius) is skipped whole. When ids are spatially coherent this touches little more than
//     i's neighbourhood.
//   * A spatial tree (PointTree, Spatial). When ids are scattered (pieces placed at random), the
//     walk above degenerates into a scan. After some work, we try to gather every island with
//     an id beyond the walk's position that is strictly nearer than the current M; every other
//     remaining offer is a no-op. If that ball holds more islands than the work spent so far,
//     the gather is abandoned and retried with a doubled budget, so the total cost stays within
//     a constant factor of the cheaper of the two ways.
// In patch mode the candidates are exactly the islands anchored in i's driver patch; they are
// collected from a polygon-to-islands table and replayed in id order.
#include "core/bind/Neighbours.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include "core/bind/PointTree.h"

namespace vorlan {

namespace {

// Islands whose centers are this close (squared) are the same place and never pair.
constexpr double kSameCenterSquared = 1e-10;
// Work (offers made) before the first attempt to switch to the spatial gather.
constexpr std::size_t kFirstGatherBudget = 64;
// Gathering an island and sorting it into id order costs about as much as offering this many
// islands in the in-order walk, so a gather may collect work / kGatherCost islands at most.
constexpr std::size_t kGatherCost = 8;

// The scan's bounded candidate list, with its exact replacement rule.
struct CandidateList {
    std::vector<std::pair<double, std::int32_t>> slots;  // (squared distance, island)
    std::size_t capacity = 0;
    std::size_t worst = 0;  // the first slot holding the largest distance, once full

    void clear() {
        slots.clear();
        worst = 0;
    }
    bool full() const { return slots.size() >= capacity; }
    // The largest distance; meaningful only when full.
    double largest() const { return slots[worst].first; }
    void offer(double d2, std::int32_t j) {
        if (!full()) {
            slots.emplace_back(d2, j);
        } else if (slots[worst].first > d2) {
            slots[worst] = {d2, j};
        } else {
            return;
        }
        if (!full()) return;
        worst = 0;
        for (std::size_t s = 1; s < slots.size(); ++s) {
            if (slots[s].first > slots[worst].first) worst = s;
        }
    }
};

struct Search {
    const std::vector<Point>& centers;
    double limit;  // squared radius, or the largest double
    std::int32_t self;

    // The scan's distance test; the caller adds the patch test. `at` is j's center.
    bool qualifies(std::int32_t j, const Point& at, double& d2) const {
        if (j == self) return false;
        d2 = (centers[self] - at).lengthSquared();
        return d2 > kSameCenterSquared && d2 <= limit;
    }
    bool qualifies(std::int32_t j, double& d2) const { return qualifies(j, centers[j], d2); }
    // True when no point in the box can change `list`.
    bool skippable(const PointTreeNode& node, const CandidateList& list) const {
        const double d = boxDistanceSquared(node, centers[self]);
        if (d > limit) return true;
        return list.full() && d >= list.largest();
    }
};

// Every island with id > after that would change `list` now (strictly nearer than its largest
// distance, and qualifying), in ascending id; false when more than `cap` were found.
bool gatherBall(const PointTree& spatial, const Search& search, std::int32_t after, const CandidateList& list,
                std::size_t cap, std::vector<std::pair<std::int32_t, double>>& out) {
    out.clear();
    const double bound = list.largest();
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const PointTreeNode& node = spatial.nodes[stack.back()];
        stack.pop_back();
        if (search.skippable(node, list)) continue;
        if (!node.leaf()) {
            stack.push_back(node.left);
            stack.push_back(node.left + 1);
            continue;
        }
        for (std::uint32_t i = node.begin; i < node.end; ++i) {
            const std::int32_t j = static_cast<std::int32_t>(spatial.order[i]);
            double d2 = 0.0;
            if (j <= after || !search.qualifies(j, spatial.points[i], d2) || !(d2 < bound)) continue;
            if (out.size() >= cap) return false;
            out.emplace_back(j, d2);
        }
    }
    std::sort(out.begin(), out.end());
    return true;
}

// Replays the scan for one island over all islands (global mode).
void listGlobal(const PointTree& inOrder, const PointTree& spatial, const Search& search, CandidateList& list,
                std::vector<std::uint32_t>& stack, std::vector<std::pair<std::int32_t, double>>& ball) {
    stack.assign(1, 0);
    std::int32_t done = -1;  // every id <= done has been offered or skipped as a no-op
    std::size_t work = 0, budget = kFirstGatherBudget;
    while (!stack.empty()) {
        const PointTreeNode& node = inOrder.nodes[stack.back()];
        stack.pop_back();
        if (!search.skippable(node, list)) {
            if (node.leaf()) {
                for (std::uint32_t j = node.begin; j < node.end; ++j) {
                    double d2 = 0.0;
                    if (search.qualifies(static_cast<std::int32_t>(j), d2)) list.offer(d2, static_cast<std::int32_t>(j));
                }
                work += node.end - node.begin;
            } else {
                stack.push_back(node.left + 1);  // ascending ids: the left child first
                stack.push_back(node.left);
                continue;
            }
        }
        done = static_cast<std::int32_t>(node.end) - 1;
        if (list.full() && work > budget && !stack.empty()) {
            if (gatherBall(spatial, search, done, list, work / kGatherCost, ball)) {
                for (const auto& [j, d2] : ball) list.offer(d2, j);
                return;
            }
            budget *= 2;
        }
    }
}

}  // namespace

std::vector<char> driverPatchMask(const DriverSurface& surface, std::int32_t anchor, std::int32_t rings) {
    PolygonRegion region;
    growPolygonRegion(surface, anchor, rings, region);
    std::vector<char> mask(surface.polygonCount(), 0);
    for (std::int32_t p : region.polygons) mask[p] = 1;
    return mask;
}

std::vector<NeighborEdge> neighbourEdges(const std::vector<BindIsland>& islands, std::int32_t k, double radius,
                                         RegionMode mode, std::int32_t rings, const DriverSurface& surface,
                                         const std::vector<std::int32_t>& anchorPolygons) {
    std::vector<NeighborEdge> edges;
    const std::size_t n = islands.size();
    if (n <= 1 || k <= 0) return edges;
    const bool usePatch = mode == RegionMode::Patch && anchorPolygons.size() == n;
    CandidateList list;
    list.capacity = std::min(n - 1, static_cast<std::size_t>(k));
    const double limit = radius > 0.0 ? radius * radius : std::numeric_limits<double>::max();

    std::vector<Point> centers(n);
    for (std::size_t i = 0; i < n; ++i) centers[i] = islands[i].center;
    std::vector<Segment> segments(n);
    for (std::size_t i = 0; i < n; ++i) segments[i] = footprintSegment(islands[i]);

    PointTree inOrder, spatial;
    // Patch mode: islands by anchor polygon, ascending ids per polygon.
    std::vector<std::uint32_t> anchoredStart, anchored;
    PolygonRegion region;
    if (usePatch) {
        anchoredStart.assign(surface.polygonCount() + 1, 0);
        for (std::int32_t a : anchorPolygons) {
            if (a >= 0 && static_cast<std::size_t>(a) < surface.polygonCount()) ++anchoredStart[a + 1];
        }
        for (std::size_t p = 0; p < surface.polygonCount(); ++p) anchoredStart[p + 1] += anchoredStart[p];
        anchored.resize(anchoredStart.back());
        std::vector<std::uint32_t> fill(anchoredStart.begin(), anchoredStart.end() - 1);
        for (std::size_t j = 0; j < n; ++j) {
            const std::int32_t a = anchorPolygons[j];
            if (a >= 0 && static_cast<std::size_t>(a) < surface.polygonCount()) {
                anchored[fill[a]++] = static_cast<std::uint32_t>(j);
            }
        }
    } else {
        inOrder = buildPointTree(centers, PointTreeLayout::IndexOrder);
        spatial = buildPointTree(centers, PointTreeLayout::Spatial);
    }

    std::unordered_set<std::uint64_t> seen;
    seen.reserve(n * list.capacity);
    edges.reserve(n * list.capacity);
    std::vector<std::uint32_t> stack, candidates;
    std::vector<std::pair<std::int32_t, double>> ball;
    for (std::size_t i = 0; i < n; ++i) {
        list.clear();
        const Search search{centers, limit, static_cast<std::int32_t>(i)};
        if (usePatch) {
            growPolygonRegion(surface, anchorPolygons[i], rings, region);
            candidates.clear();
            for (std::int32_t p : region.polygons) {
                candidates.insert(candidates.end(), anchored.begin() + anchoredStart[p],
                                  anchored.begin() + anchoredStart[p + 1]);
            }
            std::sort(candidates.begin(), candidates.end());
            for (std::uint32_t j : candidates) {
                double d2 = 0.0;
                if (search.qualifies(static_cast<std::int32_t>(j), d2)) list.offer(d2, static_cast<std::int32_t>(j));
            }
        } else {
            listGlobal(inOrder, spatial, search, list, stack, ball);
        }
        for (const auto& [d2, j] : list.slots) {
            const std::int32_t a = std::min(static_cast<std::int32_t>(i), j);
            const std::int32_t b = std::max(static_cast<std::int32_t>(i), j);
            const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
            if (!seen.insert(key).second) continue;
            NeighborEdge edge;
            edge.a = a;
            edge.b = b;
            edge.restDistance = std::sqrt(d2);
            edge.restAxisDistance = segmentDistance(segments[a].start, segments[a].end, segments[b].start, segments[b].end);
            edges.push_back(edge);
        }
    }
    return edges;
}

}  // namespace vorlan
