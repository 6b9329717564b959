// Neighbour edges without the quadratic scan.
//
// The plain scan offers every island j (ascending) to island i's bounded candidate list. Its
// result depends on more than the k nearest islands: the slot order, and which of several
// equally distant entries is evicted, depend on the whole offer history, including islands that
// enter the list early and are evicted later. We therefore replay the scan exactly, but skip
// offers that provably change nothing. Once the list is full, an offer changes it only if the
// newcomer is strictly nearer than the list's largest distance M, and M never grows; before
// that, only the radius limit excludes anyone.
//
// The ids are cut into blocks [0, 64), [64, 128), [128, 256), ... each twice the one before,
// and every block has two trees over its centers (PointTree.h), built once per call:
//   * a spatial tree. With M known at the block's start, we gather the block's islands strictly
//     nearer than M (or, before the list is full, within the radius), sort them by id and offer
//     them; nobody else in the block can change the list. When ids are scattered (pieces placed
//     at random), M after a prefix of t ids is about the distance to the k-th nearest of t
//     random islands, so a block of t more ids holds about k islands nearer than that. The
//     islands are searched in a spatial order and each block's search starts from where the
//     previous one did (climbing only until a node holds the whole ball), so a gather costs
//     about k, not log n: log n gathers per island, n log n in all.
//   * an index-order tree. When ids are spatially coherent (pieces numbered as modelled), the
//     prefix can lie far from i, M stays large and the ball holds a good part of the block.
//     A gather that collects more than a small cap is abandoned and the block is walked in id
//     order instead, skipping every subtree whose box is no nearer than M (or beyond the
//     radius). Its cost follows the number of offers that change the list, which no exact
//     replay avoids; a numbering whose later rows keep coming nearer to i makes many of them.
// In patch mode the candidates are exactly the islands anchored in i's driver patch; they are
// collected from a polygon-to-islands table and replayed in id order.
//
// An edge (i, j) found by i was seen before exactly when j < i listed i, so each island's final
// list is kept (sorted) and looked up instead of hashing pairs.
#include "core/bind/Neighbours.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/base/Tolerances.h"
#include "core/bind/PointTree.h"

namespace vorlan {

namespace {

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

}  // namespace

std::vector<char> driverPatchMask(const DriverSurface& surface, std::int32_t anchor, std::int32_t rings) {
    PolygonRegion region;
    growPolygonRegion(surface, anchor, rings, region);
    std::vector<char> mask(surface.polygonCount(), 0);
    for (std::int32_t p : region.polygons) mask[static_cast<std::size_t>(p)] = 1;
    return mask;
}

std::vector<NeighborEdge> neighbourEdges(const std::vector<BindIsland>& islands, std::int32_t k,
                                         double radius, RegionMode mode, std::int32_t rings,
                                         const DriverSurface& surface,
                                         const std::vector<std::int32_t>& anchorPolygons) {
    std::vector<NeighborEdge> edges;
    const std::size_t n = islands.size();
    if (n <= 1 || k <= 0) return edges;
    const bool usePatch = mode == RegionMode::Patch && anchorPolygons.size() == n;
    CandidateList list;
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
            if (a >= 0 && static_cast<std::size_t>(a) < surface.polygonCount())
                ++anchoredStart[static_cast<std::size_t>(a) + 1];
        }
        for (std::size_t p = 0; p < surface.polygonCount(); ++p) anchoredStart[p + 1] += anchoredStart[p];
        anchored.resize(anchoredStart.back());
        std::vector<std::uint32_t> fill(anchoredStart.begin(), anchoredStart.end() - 1);
        for (std::size_t j = 0; j < n; ++j) {
            const std::int32_t a = anchorPolygons[j];
            if (a >= 0 && static_cast<std::size_t>(a) < surface.polygonCount()) {
                anchored[fill[static_cast<std::size_t>(a)]++] = static_cast<std::uint32_t>(j);
            }
        }
    } else {
        const std::vector<std::uint32_t> blocks = idBlocks(n);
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
        const Search search{centers[i], limit, limited, self};
        if (usePatch) {
            growPolygonRegion(surface, anchorPolygons[i], rings, region);
            candidates.clear();
            for (std::int32_t polygon : region.polygons) {
                const std::size_t p = static_cast<std::size_t>(polygon);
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
            listGlobal(inOrder, spatial, fingers, search, list, stack, ball);
        }
        listStart[i] = listed.size();
        listSize[i] = static_cast<std::uint32_t>(list.slots.size());
        listed.insert(listed.end(), list.slots.begin(), list.slots.end());
    }

    // Each list's ids, sorted, to tell whether j < i listed i.
    std::vector<std::int32_t> listedIds(listed.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::int32_t* const first = listedIds.data() + listStart[i];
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
                const std::size_t other = static_cast<std::size_t>(j);  // an island id, in [0, n)
                const std::int32_t* const first = listedIds.data() + listStart[other];
                if (std::binary_search(first, first + listSize[other], self)) continue;
            }
            const std::int32_t a = std::min(self, j);
            const std::int32_t b = std::max(self, j);
            const Segment& segmentA = segments[static_cast<std::size_t>(a)];
            const Segment& segmentB = segments[static_cast<std::size_t>(b)];
            NeighborEdge edge;
            edge.a = a;
            edge.b = b;
            edge.restDistance = std::sqrt(d2);
            edge.restAxisDistance =
                segmentDistance(segmentA.start, segmentA.end, segmentB.start, segmentB.end);
            edges.push_back(edge);
        }
    }
    return edges;
}

}  // namespace vorlan
