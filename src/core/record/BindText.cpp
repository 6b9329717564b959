// Writing and reading the bind text.
//
// Bind texts of large creatures run to hundreds of megabytes, so both directions stream: the
// writer sizes its buffer once from a bound on every token's length and fills it with
// writePrecise17 (DecimalText.h; the islands formatted in parallel, appended in order); the
// reader walks the text once with a cursor and converts each token in place with
// std::from_chars. Neither depends on the process locale (a user's locale must never change the
// text) and neither keeps a second copy of the text. writePrecise17 prints exactly what printf's
// %.17g prints, and from_chars rounds correctly, so every double reads back bit-exact.
//
// A corrupt or hostile text must not cost more memory than the text itself. Every count in the
// text is bounded by the text length, but a list sized by its count before any item is read
// would still cost its record size (up to a few hundred bytes per island) for every count the
// length allows: tens of times the text. So the reader grows each list as its items are read
// and reserves ahead only as many bytes as the text has left; memory then follows what the
// text really holds.
#include "core/record/BindText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <type_traits>

#include "core/base/HugePages.h"
#include "core/base/Parallel.h"
#include "core/base/Tolerances.h"
#include "core/record/DecimalText.h"

namespace vorlan {

namespace {

constexpr std::size_t kMaxDoubleChars = static_cast<std::size_t>(kMaxPrecise17Chars);
constexpr std::size_t kMaxIntegerChars = 20;  // an unsigned 64-bit value

// A direction that can be stored as a unit vector: longer than kDirectionEpsilon and with a
// finite length. A length that overflows (a component of 1e300) would normalise to zero.
bool usableDirection(const Vec3& v) {
    const double length = v.length();
    return std::isfinite(length) && length > kDirectionEpsilon;
}

// A stored direction as a unit vector. One already of unit length within kStoredUnitTolerance,
// as every direction this writer stores is, is kept bit for bit: dividing it by its rounded
// length again could move its last bits, and a text read and written back must not change.
Vec3 storedUnit(const Vec3& v) {
    const double length = v.length();
    return std::fabs(length - 1.0) <= kStoredUnitTolerance ? v : v / length;
}

// ---------------------------------------------------------------------------------------------
// Writer

// Formats into a small stack chunk and hands whole chunks on: appended to a text, or passed to
// a sink (the streaming writer). The final text's capacity is reserved once from a bound on
// every token's length. Reserving touches no memory, so the text's pages are first touched by
// the final bytes themselves; on Linux the reserved range is also offered to the kernel as huge
// pages, which turns a page fault per 4 KiB into one per 2 MiB.
class TextWriter {
public:
    explicit TextWriter(std::string& text) : text_(&text) {}
    // Chunks go to `sink`; once it refuses one, the rest is dropped and ok() is false.
    explicit TextWriter(const BindTextSink& sink) : sink_(&sink) {}
    ~TextWriter() { flush(); }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void keyword(const char* word) {
        const std::size_t n = std::strlen(word);
        room(n);
        std::memcpy(cursor_, word, n);
        cursor_ += n;
    }
    void space() {
        room(1);
        *cursor_++ = ' ';
    }
    void newline() {
        room(1);
        *cursor_++ = '\n';
    }
    template <class Integer>
    void integer(Integer value) {
        room(kMaxIntegerChars);
        cursor_ = std::to_chars(cursor_, cursor_ + kMaxIntegerChars, value).ptr;
    }
    void number(double value) {
        room(kMaxDoubleChars);
        cursor_ = writePrecise17(cursor_, value);
    }
    // Values each followed by a space, as the island line is laid out.
    void numbersThenSpace(std::initializer_list<double> values) {
        for (double v : values) {
            number(v);
            space();
        }
    }
    void flush() {
        const std::size_t n = static_cast<std::size_t>(cursor_ - chunk_);
        if (text_ != nullptr) {
            text_->append(chunk_, n);
        } else if (n > 0 && ok_) {
            ok_ = (*sink_)(std::string_view(chunk_, n));
        }
        cursor_ = chunk_;
    }
    bool ok() {
        flush();
        return ok_;
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    void room(std::size_t n) {
        if (static_cast<std::size_t>(chunk_ + kChunk - cursor_) < n) flush();
    }
    std::string* text_ = nullptr;
    const BindTextSink* sink_ = nullptr;
    bool ok_ = true;
    char chunk_[kChunk];
    char* cursor_ = chunk_;
};

// The islands are formatted in parallel, a piece of kIslandsPerPiece islands per task, and the
// pieces handed on in island order, so the text is the one a single thread writes. Pieces go a
// batch at a time, the next batch formatted while one is handed on, and keep their buffers for
// later batches: memory beyond the text stays at two batches' worth.
constexpr std::size_t kIslandsPerPiece = 256;
constexpr std::size_t kPiecesPerBatch = 16;

std::size_t writtenSizeBound(const std::vector<std::int32_t>& scaleIds,
                             const std::vector<BindIsland>& islands,
                             const std::vector<NeighborEdge>& spacingEdges,
                             const std::vector<NeighborEdge>& collisionEdges) {
    constexpr std::size_t d = kMaxDoubleChars + 1, i = kMaxIntegerChars + 1;
    std::size_t bound = 256 + 6 * i;  // header, keywords and the topology lines
    bound += scaleIds.size() * i;
    for (const BindIsland& island : islands) {
        bound += 160 + 3 * i + 22 * d;  // keywords, counts and the fixed numbers
        bound += island.hull.size() * 2 * d + island.collisionHull.size() * 3 * d;
        bound += island.collisionTriangles.size() * 3 * i;
        bound += island.samples.size() * (8 + 3 * i + 7 * d);
    }
    bound += (spacingEdges.size() + collisionEdges.size()) * (16 + 2 * i + d);
    return bound;
}

void writeEdges(TextWriter& out, const char* countKeyword, const char* recordKeyword,
                const std::vector<NeighborEdge>& edges) {
    out.keyword(countKeyword);
    out.space();
    out.integer(static_cast<std::uint64_t>(edges.size()));
    out.newline();
    for (const NeighborEdge& e : edges) {
        out.keyword(recordKeyword);
        out.space();
        out.integer(static_cast<std::uint64_t>(e.a));
        out.space();
        out.integer(static_cast<std::uint64_t>(e.b));
        out.space();
        out.number(e.restDistance);
        out.newline();
    }
}

void writeSignature(TextWriter& out, const char* keyword, const TopologySignature& s) {
    out.keyword(keyword);
    out.space();
    out.integer(s.vertexCount);
    out.space();
    out.integer(s.polygonCount);
    out.space();
    out.integer(s.hash);
    out.newline();
}

void writeIsland(TextWriter& out, std::size_t index, const BindIsland& island) {
    out.keyword("island ");
    out.integer(static_cast<std::uint64_t>(index));
    out.keyword(" center ");
    out.number(island.center.x);
    out.space();
    out.number(island.center.y);
    out.space();
    out.number(island.center.z);
    out.keyword(" radius ");
    out.number(island.radius);
    out.keyword(" footprint ");
    out.numbersThenSpace({island.footprintCenter.x, island.footprintCenter.y, island.footprintCenter.z,
                          island.footprintAxis.x, island.footprintAxis.y, island.footprintAxis.z,
                          island.footprintHalfLength, island.footprintRadius});
    out.keyword("footprintNormal ");
    out.numbersThenSpace({island.footprintNormal.x, island.footprintNormal.y, island.footprintNormal.z});
    out.keyword("hull ");
    out.integer(static_cast<std::uint64_t>(island.hull.size()));
    out.space();
    for (const Point& p : island.hull) out.numbersThenSpace({p.x, p.y});
    out.keyword("collisionHull ");
    out.integer(static_cast<std::uint64_t>(island.collisionHull.size()));
    out.space();
    for (const Point& p : island.collisionHull) out.numbersThenSpace({p.x, p.y, p.z});
    out.keyword("collisionTriangles ");
    out.integer(static_cast<std::uint64_t>(island.collisionTriangles.size()));
    out.space();
    for (const auto& t : island.collisionTriangles) {
        for (std::int32_t v : t) {
            out.integer(v);
            out.space();
        }
    }
    out.keyword("driverNormal ");
    out.numbersThenSpace(
        {island.driverNormal.x, island.driverNormal.y, island.driverNormal.z, island.driverNormalStability});
    out.keyword("sampleCount ");
    out.integer(static_cast<std::uint64_t>(island.samples.size()));
    out.newline();
    for (const DriverSample& s : island.samples) {
        out.keyword("sample");
        for (std::int32_t v : s.vertexIds) {
            out.space();
            out.integer(v);
        }
        for (double v : {s.barycentric[0], s.barycentric[1], s.barycentric[2], s.restPoint.x, s.restPoint.y,
                         s.restPoint.z, s.weight}) {
            out.space();
            out.number(v);
        }
        out.newline();
    }
}

// ---------------------------------------------------------------------------------------------
// Reader

// Whitespace as the C locale's isspace knows it; the line structure carries no meaning.
inline bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Reads tokens straight off the text: numbers are converted where they stand (no token scan
// before the conversion), and a number or keyword only counts when whitespace or the end of the
// text follows it, so "12abc" or a keyword glued to its number is not read as valid.
class TokenReader {
public:
    explicit TokenReader(std::string_view text) : cursor_(text.data()), end_(text.data() + text.size()) {}

    bool keyword(std::string_view expected) {
        skipSpace();
        if (static_cast<std::size_t>(end_ - cursor_) < expected.size() ||
            std::memcmp(cursor_, expected.data(), expected.size()) != 0)
            return false;
        return endsToken(cursor_ + expected.size());
    }

    // A leading '+' is accepted as C's scanners accept it; out-of-range values and non-finite
    // doubles are not numbers of this format.
    template <class T>
    bool number(T& value) {
        skipSpace();
        const char* start = cursor_;
        if (start != end_ && *start == '+' && start + 1 != end_ && start[1] != '-' && start[1] != '+')
            ++start;
        std::from_chars_result r;
        if constexpr (std::is_floating_point_v<T>) {
            r = std::from_chars(start, end_, value, std::chars_format::general);
            if (r.ec == std::errc() && !std::isfinite(value)) return false;
        } else {
            r = std::from_chars(start, end_, value);
        }
        return r.ec == std::errc() && endsToken(r.ptr);
    }

    bool point(Point& p) { return number(p.x) && number(p.y) && number(p.z); }
    bool vector(Vec3& v) { return number(v.x) && number(v.y) && number(v.z); }

    bool atEnd() {
        skipSpace();
        return cursor_ == end_;
    }

    std::size_t remaining() const { return static_cast<std::size_t>(end_ - cursor_); }

private:
    void skipSpace() {
        while (cursor_ != end_ && isSpace(*cursor_)) ++cursor_;
    }
    // Accepts a token ending at `tokenEnd` and moves past it.
    bool endsToken(const char* tokenEnd) {
        if (tokenEnd != end_ && !isSpace(*tokenEnd)) return false;
        cursor_ = tokenEnd;
        return true;
    }

    const char* cursor_;
    const char* end_;
};

// Reads a keyword followed by an integer; false when either is missing or the keyword differs.
bool keywordAndCount(TokenReader& in, std::string_view keyword, std::int32_t& count) {
    return in.keyword(keyword) && in.number(count);
}

bool readSignature(TokenReader& in, std::string_view keyword, TopologySignature& s) {
    return in.keyword(keyword) && in.number(s.vertexCount) && in.number(s.polygonCount) &&
           in.number(s.hash) && s.vertexCount >= 0 && s.polygonCount >= 0 && s.hash != 0;
}

class BindTextParser {
public:
    BindTextParser(std::string_view text, BindData& out, std::string& error)
        : in_(text), length_(text.size()), out_(out), error_(error) {}

    bool run() {
        std::int32_t version = 0;
        if (!in_.keyword("vorlanBind") || !in_.number(version))
            return fail("bindData must start with 'vorlanBind <version>'.");
        if (version != kBindTextVersion) {
            error_ = "unsupported bindData version " + std::to_string(version) +
                     ". Current plugin requires vorlanBind " + std::to_string(kBindTextVersion) +
                     ". Rebind with the current vorlanBind command.";
            return false;
        }

        std::int32_t vertexCount = 0;
        if (!keywordAndCount(in_, "vertexCount", vertexCount) || vertexCount < 0)
            return fail("bindData is missing a valid vertexCount.");
        if (static_cast<std::uint64_t>(vertexCount) > length_)
            return fail("bindData vertexCount exceeds the available data.");
        out_.vertexCount = vertexCount;

        const char* topologyMessage =
            "bindData has missing or inconsistent topology metadata. Rebind with vorlanBind.";
        if (!readSignature(in_, "targetTopology", out_.targetTopology)) return fail(topologyMessage);
        if (!readSignature(in_, "driverTopology", out_.driverTopology) ||
            out_.vertexCount != out_.targetTopology.vertexCount)
            return fail(topologyMessage);

        if (!in_.keyword("scaleIds")) return fail("bindData is missing scaleIds.");
        reserveAhead(out_.scaleIds, vertexCount);
        adviseHugePages(out_.scaleIds);
        for (std::int32_t v = 0; v < vertexCount; ++v) {
            std::int32_t id = -1;
            if (!in_.number(id)) return fail("bindData scaleIds ended early.");
            out_.scaleIds.push_back(id);
        }

        std::int32_t islandCount = 0;
        if (!keywordAndCount(in_, "islandCount", islandCount) || islandCount < 0)
            return fail("bindData is missing a valid islandCount.");
        if (static_cast<std::uint64_t>(islandCount) > length_ / 16)
            return fail("bindData islandCount exceeds the available data.");
        for (std::int32_t id : out_.scaleIds)
            if (id < 0 || id >= islandCount) return fail("bindData contains a scale id outside islandCount.");

        // Islands are stored in the order they are read and put at their ids once all are in.
        // One seen flag per counted island costs at most a sixteenth of the text.
        std::vector<char> seen(static_cast<std::size_t>(islandCount), 0);
        std::vector<std::int32_t> ids;
        reserveAhead(out_.islands, islandCount);
        adviseHugePages(out_.islands);
        reserveAhead(ids, islandCount);
        // The islands' lists go to one arena, sized by the text (a bound on what they hold
        // unless numbers are written very short; it grows past that).
        arena_ = std::make_shared<RecordArena>(static_cast<std::size_t>(length_));
        for (std::int32_t record = 0; record < islandCount; ++record) {
            std::int32_t id = 0;
            if (!keywordAndCount(in_, "island", id)) return fail("bindData is missing an island record.");
            if (id < 0 || id >= islandCount)
                return fail("bindData contains an island id outside islandCount.");
            if (seen[static_cast<std::size_t>(id)])
                return fail("bindData contains a duplicate island record.");
            if (!readIsland(out_.islands.emplace_back())) return false;
            seen[static_cast<std::size_t>(id)] = 1;
            ids.push_back(id);
        }
        // Every id came exactly once, so `ids` is a permutation: follow its cycles, each swap
        // putting one island at its place.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            while (static_cast<std::size_t>(ids[i]) != i) {
                const auto j = static_cast<std::size_t>(ids[i]);
                std::swap(out_.islands[i], out_.islands[j]);
                std::swap(ids[i], ids[j]);
            }
        }

        if (!readEdges(out_.spacingEdges, islandCount, "spacingEdgeCount", "spacingEdge",
                       "bindData is missing a valid spacingEdgeCount.",
                       "bindData spacingEdgeCount exceeds the available data.",
                       "bindData is missing a spacing edge record.", "bindData spacing edge is incomplete.",
                       "bindData contains an invalid spacing edge."))
            return false;
        if (!readEdges(out_.collisionEdges, islandCount, "collisionEdgeCount", "collisionEdge",
                       "bindData is missing a valid collisionEdgeCount.",
                       "bindData collisionEdgeCount exceeds the available data.",
                       "bindData is missing a collision edge record.",
                       "bindData collision edge is incomplete.",
                       "bindData contains an invalid collision edge."))
            return false;

        if (!in_.atEnd()) return fail("bindData contains unexpected trailing records.");

        for (auto* edges : {&out_.spacingEdges, &out_.collisionEdges}) {
            for (NeighborEdge& e : *edges) {
                const Segment sa = footprintSegment(out_.islands[static_cast<std::size_t>(e.a)]);
                const Segment sb = footprintSegment(out_.islands[static_cast<std::size_t>(e.b)]);
                e.restAxisDistance = segmentDistance(sa.start, sa.end, sb.start, sb.end);
            }
        }
        return true;
    }

private:
    bool fail(const char* message) {
        error_ = message;
        return false;
    }

    // Room for `count` items, but never for more bytes than the text has left to read: a count
    // inflated by a corrupt text then reserves no more than the text's size (and reserved
    // memory is only touched by items actually read). A true count is reserved exactly unless
    // its items are written shorter than they are in memory; the list then grows as it is read.
    template <class List>
    void reserveAhead(List& list, std::int32_t count) {
        using T = typename List::value_type;
        list.reserve(std::min(static_cast<std::size_t>(count), in_.remaining() / sizeof(T)));
    }

    bool readIsland(BindIsland& island) {
        island.hull = RecordList<Point>(RecordAllocator<Point>(arena_));
        island.collisionHull = RecordList<Point>(RecordAllocator<Point>(arena_));
        island.collisionTriangles =
            RecordList<std::array<std::int32_t, 3>>(RecordAllocator<std::array<std::int32_t, 3>>(arena_));
        island.samples = RecordList<DriverSample>(RecordAllocator<DriverSample>(arena_));
        if (!in_.keyword("center")) return fail("bindData island is missing its rest center.");
        if (!in_.point(island.center)) return fail("bindData island has an invalid rest center.");

        if (!in_.keyword("radius")) return fail("bindData island is missing its rest radius.");
        if (!in_.number(island.radius) || island.radius < 0.0)
            return fail("bindData island has an invalid rest radius.");

        if (!in_.keyword("footprint")) return fail("bindData island is missing its footprint.");
        if (!in_.point(island.footprintCenter) || !in_.vector(island.footprintAxis) ||
            !in_.number(island.footprintHalfLength) || !in_.number(island.footprintRadius) ||
            !usableDirection(island.footprintAxis) || island.footprintHalfLength < 0.0 ||
            island.footprintRadius < 0.0)
            return fail("bindData island has an invalid footprint.");
        island.footprintAxis = storedUnit(island.footprintAxis);

        if (!in_.keyword("footprintNormal")) return fail("bindData island is missing its footprint normal.");
        if (!in_.vector(island.footprintNormal) || !usableDirection(island.footprintNormal))
            return fail("bindData island has an invalid footprint normal.");
        island.footprintNormal = storedUnit(island.footprintNormal);

        std::int32_t hullCount = 0;
        if (!keywordAndCount(in_, "hull", hullCount) || hullCount < 0)
            return fail("bindData island has an invalid hull.");
        if (static_cast<std::uint64_t>(hullCount) > length_ / 4)
            return fail("bindData hull count exceeds the available data.");
        reserveAhead(island.hull, hullCount);
        for (std::int32_t i = 0; i < hullCount; ++i) {
            Point& p = island.hull.emplace_back();
            if (!in_.number(p.x) || !in_.number(p.y)) return fail("bindData island hull is incomplete.");
        }

        std::int32_t pointCount = 0;
        if (!keywordAndCount(in_, "collisionHull", pointCount) || pointCount < 0 ||
            static_cast<std::uint64_t>(pointCount) > length_ / 6 || (pointCount >= 1 && pointCount <= 3))
            return fail("bindData island has an invalid collision hull count.");
        reserveAhead(island.collisionHull, pointCount);
        for (std::int32_t i = 0; i < pointCount; ++i)
            if (!in_.point(island.collisionHull.emplace_back()))
                return fail("bindData island has an invalid collision hull point.");

        std::int32_t triangleCount = 0;
        if (!keywordAndCount(in_, "collisionTriangles", triangleCount) || triangleCount < 0 ||
            static_cast<std::uint64_t>(triangleCount) > length_ / 6 ||
            (pointCount > 0 && triangleCount != 2 * pointCount - 4) ||
            (pointCount == 0 && triangleCount != 0))
            return fail("bindData island has an invalid collision triangle count.");
        reserveAhead(island.collisionTriangles, triangleCount);
        for (std::int32_t i = 0; i < triangleCount; ++i) {
            for (std::int32_t& v : island.collisionTriangles.emplace_back())
                if (!in_.number(v) || v < 0 || v >= pointCount)
                    return fail("bindData island has invalid collision triangle vertex indices.");
        }
        if (!isClosedConvexHull(ArrayView<Point>{island.collisionHull.data(), island.collisionHull.size()},
                                ArrayView<std::array<std::int32_t, 3>>{island.collisionTriangles.data(),
                                                                       island.collisionTriangles.size()},
                                hullScratch_))
            return fail("bindData collision hull must be a closed, outward-oriented convex volume.");

        if (!in_.keyword("driverNormal") || !in_.vector(island.driverNormal) ||
            !in_.number(island.driverNormalStability))
            return fail("bindData has invalid driver normal stability reference.");
        const double length = island.driverNormal.length();
        if (!std::isfinite(length) || !(length > kDirectionEpsilon) ||
            !std::isfinite(island.driverNormalStability) || island.driverNormalStability < 0.0 ||
            island.driverNormalStability > 1.0)
            return fail("bindData has invalid driver normal stability reference.");
        island.driverNormal = storedUnit(island.driverNormal);

        std::int32_t sampleCount = 0;
        if (!keywordAndCount(in_, "sampleCount", sampleCount) || sampleCount <= 0)
            return fail("bindData island is missing a valid sampleCount.");
        if (static_cast<std::uint64_t>(sampleCount) > length_ / 16)
            return fail("bindData sampleCount exceeds the available data.");
        reserveAhead(island.samples, sampleCount);
        double weightSum = 0.0;
        for (std::int32_t i = 0; i < sampleCount; ++i) {
            DriverSample& s = island.samples.emplace_back();
            if (!readSample(s)) return false;
            weightSum += s.weight;
        }
        if (!std::isfinite(weightSum) || !(weightSum > kMinWeightSum))
            return fail("bindData island has no usable sample weights.");
        return true;
    }

    bool readSample(DriverSample& s) {
        if (!in_.keyword("sample")) return fail("bindData island is missing a sample record.");
        for (std::int32_t& v : s.vertexIds)
            if (!in_.number(v)) return fail("bindData sample is missing driver vertex ids.");
        if (*std::min_element(s.vertexIds.begin(), s.vertexIds.end()) < 0)
            return fail("bindData sample has a negative driver vertex id.");
        for (double& b : s.barycentric)
            if (!in_.number(b)) return fail("bindData sample is missing barycentric coordinates.");
        if (*std::max_element(s.vertexIds.begin(), s.vertexIds.end()) >= out_.driverTopology.vertexCount)
            return fail("bindData sample vertex exceeds the bound driver topology.");
        const double sum = s.barycentric[0] + s.barycentric[1] + s.barycentric[2];
        bool valid = std::isfinite(sum) && std::fabs(sum - 1.0) <= kBarycentricTolerance;
        for (double b : s.barycentric)
            valid =
                valid && std::isfinite(b) && b >= -kBarycentricTolerance && b <= 1.0 + kBarycentricTolerance;
        if (!valid) return fail("bindData sample has invalid barycentric coordinates.");
        if (!in_.point(s.restPoint) || !in_.number(s.weight) || s.weight < 0.0)
            return fail("bindData sample is missing rest point or has an invalid weight.");
        return true;
    }

    bool readEdges(std::vector<NeighborEdge>& edges, std::int32_t islandCount, const char* countKeyword,
                   const char* recordKeyword, const char* badCount, const char* countTooLarge,
                   const char* missingRecord, const char* incomplete, const char* invalid) {
        std::int32_t count = 0;
        if (!keywordAndCount(in_, countKeyword, count) || count < 0) return fail(badCount);
        if (static_cast<std::uint64_t>(count) > length_ / 16) return fail(countTooLarge);
        reserveAhead(edges, count);
        adviseHugePages(edges);
        for (std::int32_t i = 0; i < count; ++i) {
            NeighborEdge& e = edges.emplace_back();
            if (!in_.keyword(recordKeyword)) return fail(missingRecord);
            if (!in_.number(e.a) || !in_.number(e.b) || !in_.number(e.restDistance)) return fail(incomplete);
            if (e.a < 0 || e.a >= islandCount || e.b < 0 || e.b >= islandCount || e.a == e.b ||
                !(e.restDistance > 0.0))
                return fail(invalid);
            e.restAxisDistance = e.restDistance;
        }
        return true;
    }

    // Offers a list's reserved storage to the kernel as huge pages before it is written.
    template <class List>
    static void adviseHugePages(const List& list) {
        vorlan::adviseHugePages(list.data(), list.capacity() * sizeof(typename List::value_type));
    }

    TokenReader in_;
    std::shared_ptr<RecordArena> arena_;
    HullCheckScratch hullScratch_;
    std::uint64_t length_;
    BindData& out_;
    std::string& error_;
};

}  // namespace

bool writeBindText(const TopologySignature& targetTopology, const TopologySignature& driverTopology,
                   const std::vector<std::int32_t>& scaleIds, const std::vector<BindIsland>& islands,
                   const std::vector<NeighborEdge>& spacingEdges,
                   const std::vector<NeighborEdge>& collisionEdges, const BindTextSink& sink) {
    {
        TextWriter out(sink);
        out.keyword("vorlanBind ");
        out.integer(kBindTextVersion);
        out.newline();
        out.keyword("vertexCount ");
        out.integer(static_cast<std::uint64_t>(scaleIds.size()));
        out.newline();
        writeSignature(out, "targetTopology", targetTopology);
        writeSignature(out, "driverTopology", driverTopology);
        out.keyword("scaleIds");
        for (std::int32_t id : scaleIds) {
            out.space();
            out.integer(id);
        }
        out.newline();
        out.keyword("islandCount ");
        out.integer(static_cast<std::uint64_t>(islands.size()));
        out.newline();
        if (!out.ok()) return false;
    }
    // Two sets of pieces: while one batch goes to the sink, the next is formatted. The sink is
    // called for one part at a time, in text order, though not always from the calling thread.
    const std::size_t pieceCount = (islands.size() + kIslandsPerPiece - 1) / kIslandsPerPiece;
    std::vector<std::string> pieces[2];
    for (std::vector<std::string>& set : pieces) set.resize(std::min(pieceCount, kPiecesPerBatch));
    const auto format = [&](std::size_t batch, std::vector<std::string>& set) {
        const std::size_t count = std::min(kPiecesPerBatch, pieceCount - batch);
        forEachIndex(count, 2, Execution::Automatic, [&](std::size_t p) {
            set[p].clear();
            TextWriter out(set[p]);
            const std::size_t first = (batch + p) * kIslandsPerPiece;
            const std::size_t last = std::min(islands.size(), first + kIslandsPerPiece);
            for (std::size_t i = first; i < last; ++i) writeIsland(out, i, islands[i]);
        });
    };
    const auto hand = [&](std::size_t batch, const std::vector<std::string>& set) {
        const std::size_t count = std::min(kPiecesPerBatch, pieceCount - batch);
        for (std::size_t p = 0; p < count; ++p) {
            if (!sink(set[p])) return false;
        }
        return true;
    };
    if (pieceCount > 0) format(0, pieces[0]);
    for (std::size_t batch = 0; batch < pieceCount; batch += kPiecesPerBatch) {
        const std::size_t next = batch + kPiecesPerBatch;
        std::vector<std::string>& ready = pieces[(batch / kPiecesPerBatch) % 2];
        std::vector<std::string>& coming = pieces[(batch / kPiecesPerBatch + 1) % 2];
        bool handed = true;
        forEachIndex(next < pieceCount ? 2 : 1, 2, Execution::Automatic, [&](std::size_t job) {
            if (job == 0) {
                handed = hand(batch, ready);
            } else {
                format(next, coming);
            }
        });
        if (!handed) return false;
    }
    TextWriter out(sink);
    writeEdges(out, "spacingEdgeCount", "spacingEdge", spacingEdges);
    writeEdges(out, "collisionEdgeCount", "collisionEdge", collisionEdges);
    return out.ok();
}

std::string writeBindText(const TopologySignature& targetTopology, const TopologySignature& driverTopology,
                          const std::vector<std::int32_t>& scaleIds, const std::vector<BindIsland>& islands,
                          const std::vector<NeighborEdge>& spacingEdges,
                          const std::vector<NeighborEdge>& collisionEdges) {
    std::string text;
    text.reserve(writtenSizeBound(scaleIds, islands, spacingEdges, collisionEdges));
    adviseHugePages(text.data(), text.capacity());
    writeBindText(targetTopology, driverTopology, scaleIds, islands, spacingEdges, collisionEdges,
                  [&text](std::string_view part) {
                      text.append(part);
                      return true;
                  });
    return text;
}

std::string writeBindText(const BindData& bind) {
    return writeBindText(bind.targetTopology, bind.driverTopology, bind.scaleIds, bind.islands,
                         bind.spacingEdges, bind.collisionEdges);
}

bool writeBindText(const BindData& bind, const BindTextSink& sink) {
    return writeBindText(bind.targetTopology, bind.driverTopology, bind.scaleIds, bind.islands,
                         bind.spacingEdges, bind.collisionEdges, sink);
}

bool parseBindText(std::string_view text, BindData& out, std::string& error) {
    out.reset();
    error.clear();
    try {
        return BindTextParser(text, out, error).run();
    } catch (const std::bad_alloc&) {
        // What was read is released first, so the message has room.
        out.reset();
        error = "bindData could not be read: out of memory.";
        return false;
    }
}

}  // namespace vorlan
