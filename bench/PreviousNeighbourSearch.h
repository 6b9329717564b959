// The neighbour search as it was before lists were kept in eviction order, islands walked id
// blocks together and the lists were built in parallel: the "before" figure of the creature
// benchmark, kept verbatim. Its result is the plain scan's, like the current search's.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/base/Tolerances.h"
#include "core/bind/Neighbours.h"
#include "core/bind/PointTree.h"

namespace vorlan::bench {

namespace previous {

// Size of the first id block; later blocks double. The first block is walked (the list is
// empty there), so it costs this many offers per island.
constexpr std::uint32_t kFirstBlock = 64;
// A block's gather is abandoned beyond kGatherCap + kGatherCapPerSlot * k' islands: about ten
// times what a block holds when ids are scattered, and a bounded loss when they are coherent.
constexpr std::size_t kGatherCap = 32;
constexpr std::size_t kGatherCapPerSlot = 4;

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
    Point at;      // island i's center
    double limit;  // squared radius, or the largest double
    bool limited;  // a radius is set
    std::int32_t self;

    // The scan's distance test; the caller adds the patch test. `p` is j's center.
    bool qualifies(std::int32_t j, const Point& p, double& d2) const {
        d2 = (at - p).lengthSquared();
        return j != self && d2 > kSameCenterSquared && d2 <= limit;
    }
    // True when no point in the box can change `list`.
    bool skippable(const PointTreeNode& node, const CandidateList& list) const {
        const double d = boxDistanceSquared(node, at);
        return d > limit || (list.full() && d >= list.largest());
    }
};

// Every island of the spatial tree under `root` that would change `list` now (qualifying, and
// strictly nearer than its largest distance once full), in ascending id; false when more than
// `cap` were found. `finger` is the node the previous search of this tree started from; the
// islands are searched in a spatial order, so the next ball usually lies in or near it, and
// starting there instead of at the root saves the descent.
bool gatherBlock(const PointTree& spatial, std::uint32_t root, std::uint32_t& finger, const Search& search,
                 const CandidateList& list, std::size_t cap, std::vector<std::uint32_t>& stack,
                 std::vector<std::pair<std::int32_t, double>>& out) {
    out.clear();
    const bool full = list.full();
    const double bound = full ? list.largest() : 0.0;
    std::uint32_t start = root;
    if (full) {
        // Up to a node that holds every island the ball can gather, then down while a child does.
        start = finger;
        while (start != root && !holdsBall(spatial.nodes[start], search.at, bound))
            start = spatial.nodes[start].parent;
        for (;;) {
            const PointTreeNode& node = spatial.nodes[start];
            if (node.leaf()) break;
            if (holdsBall(spatial.nodes[node.left], search.at, bound)) {
                start = node.left;
            } else if (holdsBall(spatial.nodes[node.left + 1], search.at, bound)) {
                start = node.left + 1;
            } else {
                break;
            }
        }
        finger = start;
    }
    stack.clear();
    if (!search.skippable(spatial.nodes[start], list)) stack.push_back(start);
    while (!stack.empty()) {
        const PointTreeNode& node = spatial.nodes[stack.back()];
        stack.pop_back();
        if (!node.leaf()) {
            for (std::uint32_t child : {node.left, node.left + 1}) {
                if (!search.skippable(spatial.nodes[child], list)) stack.push_back(child);
            }
            continue;
        }
        for (std::uint32_t i = node.begin; i < node.end; ++i) {
            const std::int32_t j = static_cast<std::int32_t>(spatial.order[i]);
            double d2 = 0.0;
            if (!search.qualifies(j, spatial.points[i], d2) || (full && !(d2 < bound))) continue;
            if (out.size() >= cap) return false;
            out.emplace_back(j, d2);
        }
    }
    std::sort(out.begin(), out.end());
    return true;
}

// Offers the islands under `root` of the index-order tree in ascending id, skipping subtrees
// that cannot change the list.
void walkInOrder(const PointTree& inOrder, std::uint32_t root, const Search& search, CandidateList& list,
                 std::vector<std::uint32_t>& stack) {
    stack.assign(1, root);
    while (!stack.empty()) {
        const PointTreeNode& node = inOrder.nodes[stack.back()];
        stack.pop_back();
        if (search.skippable(node, list)) continue;
        if (!node.leaf()) {
            stack.push_back(node.left + 1);  // ascending ids: the left child first
            stack.push_back(node.left);
            continue;
        }
        for (std::uint32_t i = node.begin; i < node.end; ++i) {
            double d2 = 0.0;
            const std::int32_t j = static_cast<std::int32_t>(i);
            if (search.qualifies(j, inOrder.points[i], d2)) list.offer(d2, j);
        }
    }
}

// Replays the scan for one island over all islands (global mode), block by block.
void listGlobal(const PointTree& inOrder, const PointTree& spatial, std::vector<std::uint32_t>& fingers,
                const Search& search, CandidateList& list, std::vector<std::uint32_t>& stack,
                std::vector<std::pair<std::int32_t, double>>& ball) {
    const std::size_t cap = kGatherCap + kGatherCapPerSlot * list.capacity;
    for (std::size_t b = 0; b < inOrder.roots.size(); ++b) {
        // Before the list is full and without a radius, the whole block is offered anyway.
        if ((list.full() || search.limited) &&
            gatherBlock(spatial, spatial.roots[b], fingers[b], search, list, cap, stack, ball)) {
            for (const auto& [j, d2] : ball) list.offer(d2, j);
        } else {
            walkInOrder(inOrder, inOrder.roots[b], search, list, stack);
        }
    }
}

// Block starts 0, kFirstBlock, 2 kFirstBlock, 4 kFirstBlock, ... and n last.
std::vector<std::uint32_t> idBlocks(std::size_t n) {
    std::vector<std::uint32_t> starts{0};
    for (std::size_t s = kFirstBlock; s < n; s *= 2) starts.push_back(static_cast<std::uint32_t>(s));
    starts.push_back(static_cast<std::uint32_t>(n));
    return starts;
}

}  // namespace previous

inline std::vector<NeighborEdge> previousNeighbourEdges(const std::vector<BindIsland>& islands,
                                                        std::int32_t k, double radius, RegionMode mode,
                                                        std::int32_t rings, const DriverSurface& surface,
                                                        const std::vector<std::int32_t>& anchorPolygons) {
    std::vector<NeighborEdge> edges;
    const std::size_t n = islands.size();
    if (n <= 1 || k <= 0) return edges;
    const bool usePatch = mode == RegionMode::Patch && anchorPolygons.size() == n;
    previous::CandidateList list;
    list.capacity = std::min(n - 1, static_cast<std::size_t>(k));
    const bool limited = radius > 0.0;
    const double limit = limited ? radius * radius : std::numeric_limits<double>::max();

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
        const std::vector<std::uint32_t> blocks = previous::idBlocks(n);
        inOrder = buildPointForest(centers, PointTreeLayout::IndexOrder, blocks);
        spatial = buildPointForest(centers, PointTreeLayout::Spatial, blocks);
    }

    // Islands are listed in a spatial order (each block's, block after block), so consecutive
    // searches share their tree paths in cache; the lists are kept and merged into edges in id
    // order afterwards.
    std::vector<std::uint32_t> visit;
    if (usePatch) {
        visit.resize(n);
        for (std::size_t i = 0; i < n; ++i) visit[i] = static_cast<std::uint32_t>(i);
    } else {
        visit = spatial.order;
    }
    // Every island's final list, one after the other in visiting order: island i's slots are
    // listed[listStart[i], listStart[i] + listSize[i]). Sized by what is found, not by n·k',
    // which a large count with a small radius would make quadratic for a handful of edges.
    std::vector<std::pair<double, std::int32_t>> listed;
    std::vector<std::size_t> listStart(n, 0);
    std::vector<std::uint32_t> listSize(n, 0);
    // Without a radius or a patch every list fills up (islands at one center aside).
    if (!limited && !usePatch) listed.reserve(n * list.capacity);
    std::vector<std::uint32_t> stack, candidates;
    std::vector<std::pair<std::int32_t, double>> ball;
    std::vector<std::uint32_t> fingers = spatial.roots;
    for (const std::uint32_t i : visit) {
        list.clear();
        const std::int32_t self = static_cast<std::int32_t>(i);
        const previous::Search search{centers[i], limit, limited, self};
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
                const std::int32_t id = static_cast<std::int32_t>(j);
                if (search.qualifies(id, centers[j], d2)) list.offer(d2, id);
            }
        } else {
            previous::listGlobal(inOrder, spatial, fingers, search, list, stack, ball);
        }
        listStart[i] = listed.size();
        listSize[i] = static_cast<std::uint32_t>(list.slots.size());
        listed.insert(listed.end(), list.slots.begin(), list.slots.end());
    }

    // Each list's ids, sorted, to tell whether j < i listed i.
    std::vector<std::int32_t> listedIds(listed.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto first = listedIds.begin() + static_cast<std::ptrdiff_t>(listStart[i]);
        for (std::size_t s = 0; s < listSize[i]; ++s) first[s] = listed[listStart[i] + s].second;
        std::sort(first, first + listSize[i]);
    }
    edges.reserve(listed.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t self = static_cast<std::int32_t>(i);
        for (std::size_t s = 0; s < listSize[i]; ++s) {
            const auto [d2, j] = listed[listStart[i] + s];
            // The pair was seen already when j came first and listed i.
            if (j < self) {
                const auto first = listedIds.begin() + static_cast<std::ptrdiff_t>(listStart[j]);
                if (std::binary_search(first, first + listSize[j], self)) continue;
            }
            const std::int32_t a = std::min(self, j);
            const std::int32_t b = std::max(self, j);
            NeighborEdge edge;
            edge.a = a;
            edge.b = b;
            edge.restDistance = std::sqrt(d2);
            edge.restAxisDistance =
                segmentDistance(segments[a].start, segments[a].end, segments[b].start, segments[b].end);
            edges.push_back(edge);
        }
    }
    return edges;
}

}  // namespace vorlan::bench
