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
// The list. The scan overwrites, in place, the first slot holding the largest distance. We keep
// the entries sorted by (distance ascending, slot descending), so the entry the scan would
// overwrite next is always the last one, and an offer moves only the entries it passes: a
// newcomer nearer than all of them (the common case while a row of islands approaches) costs
// one write. Each entry remembers its slot, and the slots give the scan's order at the end.
//
// The ids are cut into blocks [0, 64), [64, 128), [128, 256), ... each twice the one before,
// and every block is searched in one of two ways, the choice made per island and block:
//   * a spatial tree (PointTree.h). With M known at the block's start, we gather the block's
//     islands strictly nearer than M (or, before the list is full, within the radius), sort
//     them by id and offer them; nobody else in the block can change the list. When ids are
//     scattered (pieces placed at random), M after a prefix of t ids is about the distance to
//     the k-th nearest of t random islands, so a block of t more ids holds about k islands
//     nearer than that. The islands are searched in a spatial order and each block's search
//     starts from where the previous one did (climbing only until a node holds the whole
//     ball), so a gather costs about k, not log n: log n gathers per island, n log n in all.
//   * a walk in id order. When ids are spatially coherent (pieces numbered row by row as they
//     were laid out), the prefix lies in rows far from i, M stays large and the ball holds a
//     good part of the block. A gather that collects more than a small cap is abandoned and
//     the block is walked in id order instead, over a tree of boxes whose leaves are runs of
//     eight consecutive ids, skipping every subtree whose box is no nearer than M. Its cost
//     follows the number of offers that change the list, which no exact replay avoids: every
//     row before i's comes nearer than the one before and changes the list about sqrt(rows
//     between) times. So the walk is made cheap per offer: islands that lie next to each other
//     (consecutive in the spatial order) walk together, one traversal for the group, skipping a
//     subtree only when it is too far for every member; each member then tests the leaf's box
//     against its own M and its distances eight at a time.
// In patch mode the candidates are exactly the islands anchored in i's driver patch; they are
// collected from a polygon-to-islands table and replayed in id order.
//
// Every island's list depends on nothing but the centers, so the lists are built in parallel
// (each task writes only its own islands) and merged into edges in island order afterwards. An
// edge (i, j) found by i was seen before exactly when j < i listed i, so each island's final
// list is kept (sorted) and looked up instead of hashing pairs.
#include "core/bind/Neighbours.h"

#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "core/base/Parallel.h"
#include "core/base/Simd.h"
#include "core/base/Tolerances.h"
#include "core/bind/PointTree.h"

namespace vorlan {

namespace {

// Size of the first id block; later blocks double. The first block is walked (the list is
// empty there), so it costs this many offers per island. A multiple of kLeafIds.
constexpr std::uint32_t kFirstBlock = 64;
// A block's gather is abandoned beyond kGatherCap + kGatherCapPerSlot * k' islands: about ten
// times what a block holds when ids are scattered, and a bounded loss when they are coherent.
constexpr std::size_t kGatherCap = 32;
constexpr std::size_t kGatherCapPerSlot = 4;
// A block is walked first when its runs of consecutive ids are in sum no more than this many
// times as wide as the spatial tree's leaves (which hold up to as many islands): scattered ids
// make runs about as wide as the block, far beyond it.
constexpr double kCoherentRuns = 2.0;
// Consecutive ids under one leaf of an id-order tree: four SSE2 pairs of distances.
constexpr std::size_t kLeafIds = 8;
// Islands that walk an id-order tree together. More share more of the traversal but widen the
// group's box; eight adjacent islands lose almost nothing to the wider box.
constexpr std::size_t kLanes = 8;
// Islands per parallel task, a multiple of kLanes: enough work to hide the task's set-up.
constexpr std::size_t kIslandsPerTask = 512;

// Room before a list's entries for newcomers nearer than all of them (see CandidateList).
constexpr std::size_t kListSlack = 256;

struct Entry {
    double d2;
    std::int32_t id;
    std::int32_t slot;
};

// Index of the lowest set bit of a non-zero mask.
inline std::size_t lowestBit(unsigned mask) {
#if defined(__GNUC__)
    return static_cast<std::size_t>(__builtin_ctz(mask));
#else
    std::size_t q = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++q;
    }
    return q;
#endif
}

// True when (d2, slot) sorts before e: nearer, or as near with a later slot.
inline bool before(double d2, std::int32_t slot, const Entry& e) {
    return d2 < e.d2 || (d2 == e.d2 && slot > e.slot);
}

// The scan's bounded candidate list with its exact replacement rule (see the essay above).
class CandidateList {
public:
    // `open` is the bound before the list is full: offers at or above it do not qualify.
    void reset(std::size_t capacity, double open) {
        capacity_ = capacity;
        slack_ = std::max<std::size_t>(capacity, kListSlack);
        if (buffer_.size() != capacity_ + slack_) buffer_.resize(capacity_ + slack_);
        head_ = slack_;
        size_ = 0;
        bound_ = open;
    }
    bool full() const { return size_ >= capacity_; }
    // An offer of a qualifying island changes the list exactly when its squared distance is
    // below this: the largest distance once full, else the radius bound.
    double bound() const { return bound_; }

    // Precondition: d2 < bound().
    void offer(double d2, std::int32_t id) {
        Entry* first = buffer_.data() + head_;
        if (full()) {
            // The last entry leaves; its slot goes to the newcomer.
            const std::int32_t slot = first[capacity_ - 1].slot;
            if (before(d2, slot, first[0])) {
                if (head_ == 0) recentre();
                --head_;
                buffer_[head_] = {d2, id, slot};
                bound_ = buffer_[head_ + capacity_ - 1].d2;
                return;
            }
            std::size_t p = capacity_ - 1;
            while (before(d2, slot, first[p - 1])) {  // stops at 1: the newcomer is not first
                first[p] = first[p - 1];
                --p;
            }
            first[p] = {d2, id, slot};
            bound_ = first[capacity_ - 1].d2;
            return;
        }
        const std::int32_t slot = static_cast<std::int32_t>(size_);
        std::size_t p = size_;
        while (p > 0 && before(d2, slot, first[p - 1])) {
            first[p] = first[p - 1];
            --p;
        }
        first[p] = {d2, id, slot};
        if (++size_ == capacity_) bound_ = first[capacity_ - 1].d2;
    }

    // Offers the islands firstId + q, for the set bits q of `mask` in ascending order, at squared
    // distances d[q]; each is taken only if still below the bound when its turn comes. The same
    // as offer() bit by bit, with the nearer-than-all case (the common one) kept in registers.
    void offerMasked(const double* d, unsigned mask, std::int32_t firstId) {
        while (mask != 0 && !full()) {
            const std::size_t q = lowestBit(mask);
            mask &= mask - 1;
            if (d[q] < bound_) offer(d[q], firstId + static_cast<std::int32_t>(q));
        }
        if (mask == 0) return;
        Entry* const buffer = buffer_.data();
        const std::size_t last = capacity_ - 1;
        std::size_t head = head_;
        double bound = bound_;
        do {
            const std::size_t q = lowestBit(mask);
            mask &= mask - 1;
            const double d2 = d[q];
            if (!(d2 < bound)) continue;
            const std::int32_t id = firstId + static_cast<std::int32_t>(q);
            if (d2 < buffer[head].d2 && head > 0) {
                // Nearer than all: one write before the others; the last entry's slot moves over.
                const std::int32_t slot = buffer[head + last].slot;
                --head;
                buffer[head] = {d2, id, slot};
                bound = buffer[head + last].d2;
                continue;
            }
            head_ = head;
            offer(d2, id);
            head = head_;
            bound = bound_;
        } while (mask != 0);
        head_ = head;
        bound_ = bound;
    }

    // The entries in the scan's slot order, appended to `out`.
    void appendInSlotOrder(std::vector<std::pair<double, std::int32_t>>& out) const {
        const std::size_t start = out.size();
        out.resize(start + size_);
        for (std::size_t r = 0; r < size_; ++r) {
            const Entry& e = buffer_[head_ + r];
            out[start + static_cast<std::size_t>(e.slot)] = {e.d2, e.id};
        }
    }

private:
    // Moves the entries but the last (which is about to leave) to the end of the slack, so that
    // the next `slack_` newcomers nearer than all entries are one write each.
    void recentre() {
        std::memmove(buffer_.data() + slack_, buffer_.data(), (capacity_ - 1) * sizeof(Entry));
        head_ = slack_;
    }

    std::vector<Entry> buffer_;  // the entries at [head_, head_ + size_), sorted
    std::size_t capacity_ = 0, slack_ = 0, head_ = 0, size_ = 0;
    double bound_ = 0.0;
};

struct Box {
    double lo[3], hi[3];
};

// Squared distance from p to the box (0 inside; infinite for an empty box).
inline double boxPointDistanceSquared(const Box& b, const double p[3]) {
#if VORLAN_SSE2
    const __m128d zero = _mm_setzero_pd();
    const __m128d pxy = _mm_loadu_pd(p), pz = _mm_load_sd(p + 2);
    __m128d exy = _mm_max_pd(
        _mm_max_pd(_mm_sub_pd(_mm_loadu_pd(b.lo), pxy), _mm_sub_pd(pxy, _mm_loadu_pd(b.hi))), zero);
    __m128d ez = _mm_max_sd(
        _mm_max_sd(_mm_sub_sd(_mm_load_sd(b.lo + 2), pz), _mm_sub_sd(pz, _mm_load_sd(b.hi + 2))), zero);
    exy = _mm_mul_pd(exy, exy);
    ez = _mm_mul_sd(ez, ez);
    return _mm_cvtsd_f64(_mm_add_sd(_mm_add_sd(exy, _mm_unpackhi_pd(exy, exy)), ez));
#else
    double d = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double e = std::max(std::max(b.lo[k] - p[k], p[k] - b.hi[k]), 0.0);
        d += e * e;
    }
    return d;
#endif
}

// Squared distance between two boxes: a lower bound of the distance from any point of one to
// any point of the other, in floating point too (rounding is monotone).
inline double boxBoxDistanceSquared(const Box& a, const Box& b) {
#if VORLAN_SSE2
    const __m128d zero = _mm_setzero_pd();
    __m128d exy = _mm_max_pd(_mm_max_pd(_mm_sub_pd(_mm_loadu_pd(a.lo), _mm_loadu_pd(b.hi)),
                                        _mm_sub_pd(_mm_loadu_pd(b.lo), _mm_loadu_pd(a.hi))),
                             zero);
    __m128d ez = _mm_max_sd(_mm_max_sd(_mm_sub_sd(_mm_load_sd(a.lo + 2), _mm_load_sd(b.hi + 2)),
                                       _mm_sub_sd(_mm_load_sd(b.lo + 2), _mm_load_sd(a.hi + 2))),
                            zero);
    exy = _mm_mul_pd(exy, exy);
    ez = _mm_mul_sd(ez, ez);
    return _mm_cvtsd_f64(_mm_add_sd(_mm_add_sd(exy, _mm_unpackhi_pd(exy, exy)), ez));
#else
    double d = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double e = std::max(std::max(a.lo[k] - b.hi[k], b.lo[k] - a.hi[k]), 0.0);
        d += e * e;
    }
    return d;
#endif
}

Box emptyBox() {
    Box b;
    for (int k = 0; k < 3; ++k) {
        b.lo[k] = std::numeric_limits<double>::infinity();
        b.hi[k] = -std::numeric_limits<double>::infinity();
    }
    return b;
}

void grow(Box& b, const Box& o) {
    for (int k = 0; k < 3; ++k) {
        b.lo[k] = std::min(b.lo[k], o.lo[k]);
        b.hi[k] = std::max(b.hi[k], o.hi[k]);
    }
}

// The centers in id order, one array per coordinate, padded to whole leaves with infinite
// coordinates (whose distance is infinite, so they never qualify).
struct Centers {
    std::vector<double> x, y, z;
};

// One complete binary tree of boxes per id block, in heap order (root 1, children 2k and
// 2k + 1); its leaves are the block's runs of kLeafIds ids in order, padded with empty boxes to a
// power of two. Walking it depth first, left child first, meets the ids in ascending order.
struct IdOrderForest {
    struct Tree {
        std::uint32_t firstId = 0;
        std::size_t leaves = 0;  // a power of two
        std::size_t boxes = 0;   // offset of node 0 in `boxes`
    };
    std::vector<Tree> trees;
    std::vector<Box> boxes;
};

IdOrderForest buildIdOrderForest(const Centers& c, const std::vector<std::uint32_t>& blockStarts) {
    IdOrderForest forest;
    for (std::size_t b = 0; b + 1 < blockStarts.size(); ++b) {
        IdOrderForest::Tree tree;
        tree.firstId = blockStarts[b];
        const std::size_t ids = blockStarts[b + 1] - blockStarts[b];
        const std::size_t leaves = (ids + kLeafIds - 1) / kLeafIds;
        tree.leaves = 1;
        while (tree.leaves < leaves) tree.leaves *= 2;
        tree.boxes = forest.boxes.size();
        forest.boxes.resize(forest.boxes.size() + 2 * tree.leaves, emptyBox());
        Box* nodes = forest.boxes.data() + tree.boxes;
        for (std::size_t l = 0; l < leaves; ++l) {
            Box& box = nodes[tree.leaves + l];
            const std::size_t first = tree.firstId + l * kLeafIds;
            const std::size_t last = std::min<std::size_t>(first + kLeafIds, blockStarts[b + 1]);
            for (std::size_t j = first; j < last; ++j) {
                const double v[3] = {c.x[j], c.y[j], c.z[j]};
                for (int k = 0; k < 3; ++k) {
                    box.lo[k] = std::min(box.lo[k], v[k]);
                    box.hi[k] = std::max(box.hi[k], v[k]);
                }
            }
        }
        for (std::size_t k = tree.leaves - 1; k >= 1; --k) {
            nodes[k] = nodes[2 * k];
            grow(nodes[k], nodes[2 * k + 1]);
        }
        forest.trees.push_back(tree);
    }
    return forest;
}

// One island of a group, with its list.
struct Lane {
    std::int32_t self = 0;
    double at[3] = {0.0, 0.0, 0.0};
    CandidateList list;
};

// True when squared distance d2 of a qualifying island changes the lane's list. The self
// distance is 0 and never qualifies, so the self test is implied.
inline bool changes(const Lane& lane, double d2) {
    return d2 < lane.list.bound() && d2 > kSameCenterSquared;
}

// Offers the kLeafIds islands from `first` on to the lane, in ascending id. The squared
// distances are computed as (at - p).lengthSquared() computes them, so they are the scan's
// bits; the islands that cannot change the list as it stands are dropped at once.
void offerLeaf(const Centers& c, std::size_t first, Lane& lane) {
    double d[kLeafIds];
    unsigned mask = 0;
#if VORLAN_SSE2
    const __m128d ax = _mm_set1_pd(lane.at[0]), ay = _mm_set1_pd(lane.at[1]), az = _mm_set1_pd(lane.at[2]);
    const __m128d bound = _mm_set1_pd(lane.list.bound()), same = _mm_set1_pd(kSameCenterSquared);
    for (std::size_t q = 0; q < kLeafIds; q += 2) {
        const __m128d dx = _mm_sub_pd(ax, _mm_loadu_pd(c.x.data() + first + q));
        const __m128d dy = _mm_sub_pd(ay, _mm_loadu_pd(c.y.data() + first + q));
        const __m128d dz = _mm_sub_pd(az, _mm_loadu_pd(c.z.data() + first + q));
        const __m128d d2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
        _mm_storeu_pd(d + q, d2);
        const int bits = _mm_movemask_pd(_mm_and_pd(_mm_cmplt_pd(d2, bound), _mm_cmpgt_pd(d2, same)));
        mask |= static_cast<unsigned>(bits) << q;
    }
#else
    for (std::size_t q = 0; q < kLeafIds; ++q) {
        const double dx = lane.at[0] - c.x[first + q], dy = lane.at[1] - c.y[first + q],
                     dz = lane.at[2] - c.z[first + q];
        d[q] = dx * dx + dy * dy + dz * dz;
        if (changes(lane, d[q])) mask |= 1u << q;
    }
#endif
    lane.list.offerMasked(d, mask, static_cast<std::int32_t>(first));
}

// Walks one id-order tree for the given lanes together, offering its islands in ascending id.
// A subtree is skipped when its box is no nearer than every lane's bound; a leaf is offered to
// each lane whose bound its box is within.
void walkTogether(const Centers& c, const IdOrderForest& forest, const IdOrderForest::Tree& tree,
                  Lane* const* lanes, std::size_t count) {
    const Box* nodes = forest.boxes.data() + tree.boxes;
    Box group = emptyBox();
    for (std::size_t a = 0; a < count; ++a) {
        for (int k = 0; k < 3; ++k) {
            group.lo[k] = std::min(group.lo[k], lanes[a]->at[k]);
            group.hi[k] = std::max(group.hi[k], lanes[a]->at[k]);
        }
    }
    const auto largestBound = [lanes, count] {
        double b = lanes[0]->list.bound();
        for (std::size_t a = 1; a < count; ++a) b = std::max(b, lanes[a]->list.bound());
        return b;
    };
    double bound = largestBound();
    std::size_t k = 1;
    for (;;) {
        const Box& box = nodes[k];
        if (boxBoxDistanceSquared(box, group) < bound) {
            if (k < tree.leaves) {
                k *= 2;
                continue;
            }
            const std::size_t first = tree.firstId + (k - tree.leaves) * kLeafIds;
            for (std::size_t a = 0; a < count; ++a) {
                Lane& lane = *lanes[a];
                if (boxPointDistanceSquared(box, lane.at) < lane.list.bound()) offerLeaf(c, first, lane);
            }
            bound = largestBound();
        }
        // Next in depth-first order: up while a right child, then to the right sibling.
        while (k & 1) k >>= 1;
        if (k == 0) return;
        ++k;
    }
}

// Every island of the spatial tree under `root` that would change `lane`'s list now, in
// ascending id; false when more than `cap` were found. `finger` is the node the previous search
// of this tree started from; the islands are searched in a spatial order, so the next ball
// usually lies in or near it, and starting there instead of at the root saves the descent.
bool gatherBlock(const PointTree& spatial, std::uint32_t root, std::uint32_t& finger, const Lane& lane,
                 std::size_t cap, std::vector<std::uint32_t>& stack,
                 std::vector<std::pair<std::int32_t, double>>& out) {
    out.clear();
    const double bound = lane.list.bound();
    const Point at{lane.at[0], lane.at[1], lane.at[2]};
    std::uint32_t start = root;
    if (lane.list.full()) {
        // Up to a node that holds every island the ball can gather, then down while a child does.
        start = finger;
        while (start != root && !holdsBall(spatial.nodes[start], at, bound))
            start = spatial.nodes[start].parent;
        for (;;) {
            const PointTreeNode& node = spatial.nodes[start];
            if (node.leaf()) break;
            if (holdsBall(spatial.nodes[node.left], at, bound)) {
                start = node.left;
            } else if (holdsBall(spatial.nodes[node.left + 1], at, bound)) {
                start = node.left + 1;
            } else {
                break;
            }
        }
        finger = start;
    }
    stack.clear();
    if (boxDistanceSquared(spatial.nodes[start], at) < bound) stack.push_back(start);
    while (!stack.empty()) {
        const PointTreeNode& node = spatial.nodes[stack.back()];
        stack.pop_back();
        if (!node.leaf()) {
            for (std::uint32_t child : {node.left, node.left + 1}) {
                if (boxDistanceSquared(spatial.nodes[child], at) < bound) stack.push_back(child);
            }
            continue;
        }
        for (std::uint32_t i = node.begin; i < node.end; ++i) {
            const double d2 = (at - spatial.points[i]).lengthSquared();
            if (!changes(lane, d2)) continue;
            if (out.size() >= cap) return false;
            out.emplace_back(static_cast<std::int32_t>(spatial.order[i]), d2);
        }
    }
    std::sort(out.begin(), out.end());
    return true;
}

// Sum of a box's extents; 0 for an empty box.
double extent(const Box& box) {
    double e = 0.0;
    for (int k = 0; k < 3; ++k) e += std::max(box.hi[k] - box.lo[k], 0.0);
    return e;
}

// Per id block: whether its runs of consecutive ids lie about as close together as the islands
// of the spatial tree's leaves do (ids numbered as the pieces were laid out). The gather there
// would collect a good part of the block and be abandoned, so the walk goes first.
std::vector<char> coherentBlocks(const IdOrderForest& inOrder, const PointTree& spatial) {
    std::vector<char> coherent(inOrder.trees.size(), 0);
    for (std::size_t b = 0; b < inOrder.trees.size(); ++b) {
        const IdOrderForest::Tree& tree = inOrder.trees[b];
        double runs = 0.0, cells = 0.0;
        for (std::size_t l = 0; l < tree.leaves; ++l)
            runs += extent(inOrder.boxes[tree.boxes + tree.leaves + l]);
        const std::size_t end = b + 1 < spatial.roots.size() ? spatial.roots[b + 1] : spatial.nodes.size();
        for (std::size_t k = spatial.roots[b]; k < end; ++k) {
            const PointTreeNode& node = spatial.nodes[k];
            if (!node.leaf()) continue;
            Box box;
            std::copy(node.lo, node.lo + 3, box.lo);
            std::copy(node.hi, node.hi + 3, box.hi);
            cells += extent(box);
        }
        coherent[b] = runs <= kCoherentRuns * cells ? 1 : 0;
    }
    return coherent;
}

// Block starts 0, kFirstBlock, 2 kFirstBlock, 4 kFirstBlock, ... and n last.
std::vector<std::uint32_t> idBlocks(std::size_t n) {
    std::vector<std::uint32_t> starts{0};
    for (std::size_t s = kFirstBlock; s < n; s *= 2) starts.push_back(static_cast<std::uint32_t>(s));
    starts.push_back(static_cast<std::uint32_t>(n));
    return starts;
}

// What every task reads.
struct SearchInput {
    std::size_t n = 0;
    std::size_t capacity = 0;  // k'
    bool limited = false;      // a radius is set
    double open = 0.0;         // the list bound before it is full: squared radius, just above
    const std::vector<Point>* centers = nullptr;
    // Global mode.
    Centers soa;
    IdOrderForest inOrder;
    PointTree spatial;
    std::vector<char> coherent;  // per id block: walk it at once, without trying a gather
    // Patch mode: islands by anchor polygon, ascending ids per polygon.
    bool usePatch = false;
    const DriverSurface* surface = nullptr;
    const std::vector<std::int32_t>* anchorPolygons = nullptr;
    std::int32_t rings = 0;
    std::vector<std::uint32_t> anchoredStart, anchored;
};

// One task's lists: its islands' entries one after the other, in the order listed.
struct TaskLists {
    std::vector<std::pair<double, std::int32_t>> entries;  // (squared distance, island), slot order
};

// Lists the islands visit[begin, end) in global mode, kLanes at a time.
void listGlobal(const SearchInput& in, const std::uint32_t* visit, std::size_t count,
                std::vector<std::uint32_t>& listSize, TaskLists& out) {
    const std::size_t cap = kGatherCap + kGatherCapPerSlot * in.capacity;
    std::vector<std::uint32_t> fingers = in.spatial.roots;
    std::vector<std::uint32_t> stack;
    std::vector<std::pair<std::int32_t, double>> ball;
    Lane lanes[kLanes];
    Lane* walking[kLanes];
    for (std::size_t g = 0; g < count; g += kLanes) {
        const std::size_t members = std::min(kLanes, count - g);
        for (std::size_t a = 0; a < members; ++a) {
            Lane& lane = lanes[a];
            const std::uint32_t i = visit[g + a];
            lane.self = static_cast<std::int32_t>(i);
            lane.at[0] = in.soa.x[i];
            lane.at[1] = in.soa.y[i];
            lane.at[2] = in.soa.z[i];
            lane.list.reset(in.capacity, in.open);
        }
        for (std::size_t b = 0; b < in.inOrder.trees.size(); ++b) {
            std::size_t walkers = 0;
            for (std::size_t a = 0; a < members; ++a) {
                Lane& lane = lanes[a];
                // Before the list is full and without a radius, the whole block is offered anyway.
                if (!in.coherent[b] && (lane.list.full() || in.limited) &&
                    gatherBlock(in.spatial, in.spatial.roots[b], fingers[b], lane, cap, stack, ball)) {
                    for (const auto& [j, d2] : ball) {
                        if (d2 < lane.list.bound()) lane.list.offer(d2, j);
                    }
                } else {
                    walking[walkers++] = &lane;
                }
            }
            if (walkers > 0) walkTogether(in.soa, in.inOrder, in.inOrder.trees[b], walking, walkers);
        }
        for (std::size_t a = 0; a < members; ++a) {
            const std::size_t before = out.entries.size();
            lanes[a].list.appendInSlotOrder(out.entries);
            listSize[static_cast<std::size_t>(lanes[a].self)] =
                static_cast<std::uint32_t>(out.entries.size() - before);
        }
    }
}

// Lists the islands [first, first + count) in patch mode: exactly the islands anchored in each
// one's driver patch, replayed in id order.
void listPatch(const SearchInput& in, std::size_t first, std::size_t count, PolygonRegion& region,
               std::vector<std::uint32_t>& listSize, TaskLists& out) {
    std::vector<std::uint32_t> candidates;
    Lane lane;
    const std::vector<Point>& centers = *in.centers;
    for (std::size_t i = first; i < first + count; ++i) {
        lane.list.reset(in.capacity, in.open);
        growPolygonRegion(*in.surface, (*in.anchorPolygons)[i], in.rings, region);
        candidates.clear();
        for (std::int32_t p : region.polygons) {
            const auto polygon = static_cast<std::size_t>(p);
            candidates.insert(
                candidates.end(),
                in.anchored.begin() + static_cast<std::ptrdiff_t>(in.anchoredStart[polygon]),
                in.anchored.begin() + static_cast<std::ptrdiff_t>(in.anchoredStart[polygon + 1]));
        }
        std::sort(candidates.begin(), candidates.end());
        for (std::uint32_t j : candidates) {
            const double d2 = (centers[i] - centers[j]).lengthSquared();
            if (changes(lane, d2)) lane.list.offer(d2, static_cast<std::int32_t>(j));
        }
        const std::size_t before = out.entries.size();
        lane.list.appendInSlotOrder(out.entries);
        listSize[i] = static_cast<std::uint32_t>(out.entries.size() - before);
    }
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
                                         const std::vector<std::int32_t>& anchorPolygons,
                                         Execution execution) {
    std::vector<NeighborEdge> edges;
    const std::size_t n = islands.size();
    if (n <= 1 || k <= 0) return edges;

    SearchInput in;
    in.n = n;
    in.usePatch = mode == RegionMode::Patch && anchorPolygons.size() == n;
    in.capacity = std::min(n - 1, static_cast<std::size_t>(k));
    in.limited = radius > 0.0;
    // Before the list is full an island qualifies up to the squared radius inclusive, so the
    // strict bound is the next double above it (infinity without a radius).
    in.open = in.limited ? std::nextafter(radius * radius, std::numeric_limits<double>::infinity())
                         : std::numeric_limits<double>::infinity();
    std::vector<Point> centers(n);
    for (std::size_t i = 0; i < n; ++i) centers[i] = islands[i].center;
    in.centers = &centers;

    std::vector<std::uint32_t> visit;
    if (in.usePatch) {
        in.surface = &surface;
        in.anchorPolygons = &anchorPolygons;
        in.rings = rings;
        const std::size_t polygons = surface.polygonCount();
        in.anchoredStart.assign(polygons + 1, 0);
        for (std::int32_t a : anchorPolygons) {
            if (a >= 0 && static_cast<std::size_t>(a) < polygons)
                ++in.anchoredStart[static_cast<std::size_t>(a) + 1];
        }
        for (std::size_t p = 0; p < polygons; ++p) in.anchoredStart[p + 1] += in.anchoredStart[p];
        in.anchored.resize(in.anchoredStart.back());
        std::vector<std::uint32_t> fill(in.anchoredStart.begin(), in.anchoredStart.end() - 1);
        for (std::size_t j = 0; j < n; ++j) {
            const std::int32_t a = anchorPolygons[j];
            if (a >= 0 && static_cast<std::size_t>(a) < polygons) {
                in.anchored[fill[static_cast<std::size_t>(a)]++] = static_cast<std::uint32_t>(j);
            }
        }
    } else {
        const std::size_t padded = (n + kLeafIds - 1) / kLeafIds * kLeafIds;
        const double far = std::numeric_limits<double>::infinity();
        in.soa.x.assign(padded, far);
        in.soa.y.assign(padded, far);
        in.soa.z.assign(padded, far);
        for (std::size_t i = 0; i < n; ++i) {
            in.soa.x[i] = centers[i].x;
            in.soa.y[i] = centers[i].y;
            in.soa.z[i] = centers[i].z;
        }
        const std::vector<std::uint32_t> blocks = idBlocks(n);
        in.inOrder = buildIdOrderForest(in.soa, blocks);
        in.spatial = buildPointForest(centers, PointTreeLayout::Spatial, blocks);
        in.coherent = coherentBlocks(in.inOrder, in.spatial);
        // Islands are listed in a spatial order (each block's, block after block), so the
        // islands of a group and of a task lie together and consecutive searches share their
        // tree paths in cache.
        visit = in.spatial.order;
    }

    // Every island's final list: listed[listStart[i], listStart[i] + listSize[i]). Sized by
    // what is found, not by n·k', which a large count with a small radius would make quadratic
    // for a handful of edges.
    std::vector<std::uint32_t> listSize(n, 0);
    const std::size_t tasks = (n + kIslandsPerTask - 1) / kIslandsPerTask;
    std::vector<TaskLists> taskLists(tasks);
    // Region marks span the body's polygons: one set per thread, not per task.
    tbb::enumerable_thread_specific<PolygonRegion> regions;
    forEachIndex(tasks, 2, execution, [&](std::size_t t) {
        const std::size_t first = t * kIslandsPerTask;
        const std::size_t count = std::min(kIslandsPerTask, n - first);
        TaskLists& out = taskLists[t];
        // Without a radius or a patch every list fills up (islands at one center aside).
        if (!in.limited && !in.usePatch) out.entries.reserve(count * in.capacity);
        if (in.usePatch) {
            listPatch(in, first, count, regions.local(), listSize, out);
        } else {
            listGlobal(in, visit.data() + first, count, listSize, out);
        }
    });

    std::vector<std::size_t> listStart(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) listStart[i + 1] = listStart[i] + listSize[i];
    std::vector<std::pair<double, std::int32_t>> listed(listStart[n]);
    // Each list's ids, sorted, to tell whether j < i listed i.
    std::vector<std::int32_t> listedIds(listed.size());
    forEachIndex(tasks, 2, execution, [&](std::size_t t) {
        const std::size_t first = t * kIslandsPerTask;
        const std::size_t count = std::min(kIslandsPerTask, n - first);
        const auto* from = taskLists[t].entries.data();
        for (std::size_t v = first; v < first + count; ++v) {
            const std::size_t i = in.usePatch ? v : visit[v];
            std::copy(from, from + listSize[i], listed.begin() + static_cast<std::ptrdiff_t>(listStart[i]));
            for (std::size_t s = 0; s < listSize[i]; ++s) listedIds[listStart[i] + s] = from[s].second;
            std::sort(listedIds.begin() + static_cast<std::ptrdiff_t>(listStart[i]),
                      listedIds.begin() + static_cast<std::ptrdiff_t>(listStart[i + 1]));
            from += listSize[i];
        }
        taskLists[t] = TaskLists{};
    });

    // Island i adds its slots' pairs that no island j < i listed first; counted, then written
    // at their offsets, so the edges come out in the scan's order whatever the threads.
    const auto firstListed = [&](std::size_t i, std::size_t s) {
        const std::int32_t self = static_cast<std::int32_t>(i);
        const std::int32_t j = listed[listStart[i] + s].second;
        if (j >= self) return true;
        const auto ids = listedIds.begin();
        const auto js = static_cast<std::size_t>(j);
        return !std::binary_search(ids + static_cast<std::ptrdiff_t>(listStart[js]),
                                   ids + static_cast<std::ptrdiff_t>(listStart[js + 1]), self);
    };
    std::vector<Segment> segments(n);
    forEachIndex(tasks, 2, execution, [&](std::size_t t) {
        const std::size_t first = t * kIslandsPerTask;
        for (std::size_t i = first; i < std::min(n, first + kIslandsPerTask); ++i)
            segments[i] = footprintSegment(islands[i]);
    });
    std::vector<std::size_t> edgeStart(n + 1, 0);
    forEachIndex(tasks, 2, execution, [&](std::size_t t) {
        const std::size_t first = t * kIslandsPerTask;
        for (std::size_t i = first; i < std::min(n, first + kIslandsPerTask); ++i) {
            std::size_t count = 0;
            for (std::size_t s = 0; s < listSize[i]; ++s) count += firstListed(i, s) ? 1u : 0u;
            edgeStart[i + 1] = count;
        }
    });
    for (std::size_t i = 0; i < n; ++i) edgeStart[i + 1] += edgeStart[i];
    edges.resize(edgeStart[n]);
    forEachIndex(tasks, 2, execution, [&](std::size_t t) {
        const std::size_t first = t * kIslandsPerTask;
        for (std::size_t i = first; i < std::min(n, first + kIslandsPerTask); ++i) {
            std::size_t e = edgeStart[i];
            const std::int32_t self = static_cast<std::int32_t>(i);
            for (std::size_t s = 0; s < listSize[i]; ++s) {
                if (!firstListed(i, s)) continue;
                const auto [d2, j] = listed[listStart[i] + s];
                NeighborEdge& edge = edges[e++];
                edge.a = std::min(self, j);
                edge.b = std::max(self, j);
                edge.restDistance = std::sqrt(d2);
                const Segment& sa = segments[static_cast<std::size_t>(edge.a)];
                const Segment& sb = segments[static_cast<std::size_t>(edge.b)];
                edge.restAxisDistance = segmentDistance(sa.start, sa.end, sb.start, sb.end);
            }
        }
    });
    return edges;
}

}  // namespace vorlan
