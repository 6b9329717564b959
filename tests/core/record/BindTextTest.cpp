/*
 * Tests the text form of a bind record: writeBindText turns a BindData into text, whole or part by
 * part through a sink, and parseBindText reads it back or returns false with a message. Synthetic
 * binds cover the round trip, streaming, stability after one read and islands in a shuffled order.
 * A small text written by hand is the base of the error cases, each made by an edit through
 * replaced and matched with its full message. The memory tests run the reader through a probe and
 * look at its result and its peak. What a read changes on purpose, such as the length of
 * directions, is spelled out in asStoredUnit and expectSameRecord.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/base/Tolerances.h"
#include "core/record/BindText.h"
#include "support/PeakMemory.h"
#include "support/SyntheticBind.h"

namespace vorlan {
namespace {

// Bit-exact comparison: 0.0 and -0.0 or two NaNs must not pass for each other.
bool same(double a, double b) {
    // The bytes tell 0.0 from -0.0, which == calls equal. A NaN matches only a NaN with the same
    // bits.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// w is compared too, so a reader that left it at another value than the written point has would be
// noticed.
bool same(const Point& a, const Point& b) {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z) && same(a.w, b.w);
}
bool same(const Vec3& a, const Vec3& b) {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

// A direction as the reader stores it: kept as written when already of unit length (so that a
// text read and written back does not change), else divided by its length.
Vec3 asStoredUnit(const Vec3& v) {
    const double length = v.length();
    // For example (0, 0, 2) becomes (0, 0, 1), while a vector whose length is 1 within the
    // tolerance keeps its digits. Tests must use the same rule as the reader, or a bit-exact
    // comparison would fail on the last digit.
    return std::fabs(length - 1.0) <= kStoredUnitTolerance ? v : v / length;
}

// The arguments are not interchangeable: expected is the record that was written, actual the one
// read from its text. Most fields must match bit for bit, but directions are expected normalised,
// outline points with z = 0, axis distances recomputed and the cache absent.
void expectSameRecord(const BindData& expected, const BindData& actual) {
    EXPECT_EQ(actual.vertexCount, expected.vertexCount);
    EXPECT_EQ(actual.targetTopology, expected.targetTopology);
    EXPECT_EQ(actual.driverTopology, expected.driverTopology);
    EXPECT_EQ(actual.scaleIds, expected.scaleIds);
    // A failed ASSERT leaves only this helper and not the calling test. It has to come before the
    // loop, which indexes both lists with the same i.
    ASSERT_EQ(actual.islands.size(), expected.islands.size());
    for (std::size_t i = 0; i < expected.islands.size(); ++i) {
        SCOPED_TRACE("island " + std::to_string(i));
        const BindIsland &e = expected.islands[i], &a = actual.islands[i];
        EXPECT_TRUE(same(a.center, e.center));
        EXPECT_TRUE(same(a.radius, e.radius));
        EXPECT_TRUE(same(a.footprintCenter, e.footprintCenter));
        EXPECT_TRUE(same(a.footprintAxis, asStoredUnit(e.footprintAxis)));
        EXPECT_TRUE(same(a.footprintNormal, asStoredUnit(e.footprintNormal)));
        EXPECT_TRUE(same(a.driverNormal, asStoredUnit(e.driverNormal)));
        EXPECT_TRUE(same(a.driverNormalStability, e.driverNormalStability));
        EXPECT_TRUE(same(a.footprintHalfLength, e.footprintHalfLength));
        EXPECT_TRUE(same(a.footprintRadius, e.footprintRadius));
        // The text holds just x and y for an outline point, as in "hull 2 0 0 1 0" for the two
        // points (0, 0) and (1, 0), so z is expected as 0 whatever the written record had.
        ASSERT_EQ(a.hull.size(), e.hull.size());
        for (std::size_t k = 0; k < e.hull.size(); ++k)
            EXPECT_TRUE(same(a.hull[k], Point{e.hull[k].x, e.hull[k].y, 0.0}));
        ASSERT_EQ(a.collisionHull.size(), e.collisionHull.size());
        for (std::size_t k = 0; k < e.collisionHull.size(); ++k)
            EXPECT_TRUE(same(a.collisionHull[k], e.collisionHull[k]));
        EXPECT_EQ(a.collisionTriangles, e.collisionTriangles);
        ASSERT_EQ(a.samples.size(), e.samples.size());
        for (std::size_t k = 0; k < e.samples.size(); ++k) {
            EXPECT_EQ(a.samples[k].vertexIds, e.samples[k].vertexIds);
            for (int j = 0; j < 3; ++j)
                EXPECT_TRUE(same(a.samples[k].barycentric[j], e.samples[k].barycentric[j]));
            EXPECT_TRUE(same(a.samples[k].restPoint, e.samples[k].restPoint));
            EXPECT_TRUE(same(a.samples[k].weight, e.samples[k].weight));
        }
    }
    // Both edge lists follow the same rules. The pairs hold pointers, expected first, so that no
    // list is copied.
    for (auto edges : {std::make_pair(&expected.spacingEdges, &actual.spacingEdges),
                       std::make_pair(&expected.collisionEdges, &actual.collisionEdges)}) {
        ASSERT_EQ(edges.second->size(), edges.first->size());
        for (std::size_t k = 0; k < edges.first->size(); ++k) {
            const NeighborEdge &e = (*edges.first)[k], &a = (*edges.second)[k];
            EXPECT_EQ(a.a, e.a);
            EXPECT_EQ(a.b, e.b);
            EXPECT_TRUE(same(a.restDistance, e.restDistance));
            // The text carries only restDistance. The distance between the footprint segments is
            // derived while reading, so it is computed here from the parsed islands, and the value
            // in the expected record is left out of the comparison.
            const Segment sa = footprintSegment(actual.islands[a.a]),
                          sb = footprintSegment(actual.islands[a.b]);
            EXPECT_TRUE(same(a.restAxisDistance, segmentDistance(sa.start, sa.end, sb.start, sb.end)));
        }
    }
    // The cache is not part of the text, so a parsed record starts without one.
    EXPECT_EQ(actual.contactCache, nullptr);
}

TEST(BindText, RoundTripIsBitExact) {
    // Islands enough for the writer's parallel pieces and batches, the last ones partial.
    BindData bind = testing::makeSyntheticBind(4200, 6);
    // Values that exercise every branch of the number format: exponent notation both ways,
    // negative zero, subnormals and the extremes.
    const double awkward[] = {0.1,
                              1e-5,
                              -0.0,
                              123456789012345678.0,
                              4.9406564584124654e-324,
                              1.7976931348623157e308,
                              2.2250738585072014e-308,
                              1e16,
                              1e17,
                              0.0001,
                              0.00001};
    // k takes two values for each island and wraps around. The list has 11 entries, an odd number,
    // so within the first 11 islands every value reaches both the center and the rest point.
    std::size_t k = 0;
    for (BindIsland& island : bind.islands) {
        island.center.x = awkward[k++ % std::size(awkward)];
        island.samples[0].restPoint.y = awkward[k++ % std::size(awkward)];
    }
    bind.spacingEdges[0].restAxisDistance = -7.0;  // recomputed on parse

    const std::string text = writeBindText(bind);
    BindData parsed;
    std::string error;
    ASSERT_TRUE(parseBindText(text, parsed, error)) << error;
    // Success must leave no message behind, as callers may look at the string as well as at the
    // result.
    EXPECT_TRUE(error.empty());
    expectSameRecord(bind, parsed);
}

// The streamed text is the text, part after part, whatever the islands' count does to the
// writer's pieces and batches; a sink that refuses a part stops the writing there.
TEST(BindText, StreamedTextIsTheText) {
    // The synthetic binds differ only in the number of islands, which decides how the work is cut
    // up.
    const struct {
        const char* name;
        int islands;
    } rows[] = {{"no island", 0}, {"one piece", 3}, {"several batches, the last partial", 4200}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const BindData bind = testing::makeSyntheticBind(row.islands, 3);
        std::string streamed;
        int parts = 0;
        // The sink gets views, so it appends the characters to its own string at once instead of
        // keeping the view. Counting the parts here gives the number that the refusing sink below
        // is measured by.
        EXPECT_TRUE(writeBindText(bind, [&](std::string_view part) {
            streamed.append(part);
            ++parts;
            return true;
        }));
        EXPECT_EQ(streamed, writeBindText(bind));
        int offered = 0;
        // This sink takes the first part and refuses the second. The false result therefore needs
        // a text of at least two parts, also in the row without islands.
        EXPECT_FALSE(writeBindText(bind, [&offered](std::string_view) { return ++offered < 2; }));
        // An offer after the refusal would raise the count to 3, so this shows that the writer
        // really stops.
        EXPECT_EQ(offered, std::min(parts, 2));
    }
}

// Directions of any length are stored as unit vectors, and writing is a fixpoint after one read:
// the text written from a parsed record, read and written again, is the same text byte for byte
// (a second normalisation could move the last digits of a direction).
TEST(BindText, WritingIsAFixpointAfterOneRead) {
    BindData bind = testing::makeSyntheticBind(12, 4);
    // Extreme lengths, and random directions: about a third of those move by an ulp when their
    // normalised form is normalised again.
    std::vector<Vec3> directions = {{3.0, 4.0, 0.0}, {1e-3, 2e-3, 7e-3}, {1e100, -3e99, 2e99}};
    // The seed is fixed, so the same directions are tried on each run. With 12 islands 24
    // directions are needed: 3 are given above and 21 are drawn.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    while (directions.size() < 2 * bind.islands.size())
        directions.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
    std::size_t k = 0;
    // Each island uses up two directions, one for the axis and one for the driver normal, which is
    // why the list was filled to twice the number of islands.
    for (BindIsland& island : bind.islands) {
        island.footprintAxis = directions[k++];
        island.driverNormal = directions[k++];
    }
    BindData once, twice;
    std::string error;
    ASSERT_TRUE(parseBindText(writeBindText(bind), once, error)) << error;
    // The lengths must lie within the tolerance that lets the next read keep them as written.
    // Outside it, the second read would divide again and the texts could differ.
    for (const BindIsland& island : once.islands) {
        EXPECT_NEAR(island.footprintAxis.length(), 1.0, kStoredUnitTolerance);
        EXPECT_NEAR(island.driverNormal.length(), 1.0, kStoredUnitTolerance);
    }
    // The comparison starts from the first parsed record and not from bind, because that first
    // read is allowed to change the directions.
    const std::string first = writeBindText(once);
    ASSERT_TRUE(parseBindText(first, twice, error)) << error;
    EXPECT_EQ(writeBindText(twice), first);
}

TEST(BindText, NumbersAreWrittenLikePrintfG17) {
    BindData bind;
    bind.targetTopology = {0, 0, 1};
    // This is 2^64 - 1, the largest 64-bit hash. Written through a signed type it would come out
    // as -1, and a negative hash is refused by the reader.
    bind.driverTopology = {3, 1, 18446744073709551615ULL};
    BindIsland island;
    island.center = Point{1.0, 0.1, 1e-5};
    island.radius = 1e17;
    // The values are in the order of a sample line: three vertex ids, three barycentric
    // coordinates, the rest point and the weight.
    island.samples.push_back({{0, 1, 2}, {1.0, 0.0, 0.0}, Point{0.0001, -2.5, 1e16}, 1.0});
    bind.islands.push_back(island);
    const std::string text = writeBindText(bind);
    EXPECT_NE(
        text.find("island 0 center 1 0.10000000000000001 1.0000000000000001e-05 radius 1e+17 footprint "),
        std::string::npos)
        << text;
    // The line breaks at both ends are part of the search, so the record must fill a line of its
    // own with nothing before or after it.
    EXPECT_NE(text.find("\nsample 0 1 2 1 0 0 0.0001 -2.5 10000000000000000 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("driverTopology 3 1 18446744073709551615\n"), std::string::npos);
    // The last match has to begin exactly its own length before the end, which means that the text
    // ends with this line, its line break included.
    EXPECT_EQ(text.rfind("collisionEdgeCount 0\n"), text.size() - std::strlen("collisionEdgeCount 0\n"));
}

// A small valid text written out by hand, so that each corrupt variant below is one visible edit.
const std::string kValid =
    "vorlanBind 103\n"
    "vertexCount 4\n"
    "targetTopology 4 2 77\n"
    "driverTopology 3 1 99\n"
    "scaleIds 0 0 1 1\n"
    "islandCount 2\n"
    "island 0 center 0 0 0 radius 1 footprint 0 0 0 1 0 0 0.5 0.25 footprintNormal 0 0 1 hull 2 0 0 1 0 "
    "collisionHull 4 0 0 0 1 0 0 0 1 0 0 0 1 collisionTriangles 4 0 2 1 0 1 3 0 3 2 1 2 3 "
    "driverNormal 0 0 1 1 sampleCount 1\n"
    "sample 0 1 2 0.2 0.3 0.5 0 0 0 1\n"
    "island 1 center 3 0 0 radius 1 footprint 3 0 0 2 0 0 0 0.25 footprintNormal 0 0 2 hull 0 "
    "collisionHull 0 collisionTriangles 0 driverNormal 0 0 1 0.5 sampleCount 2\n"
    "sample 0 1 2 1 0 0 3 0 0 1\n"
    "sample 0 1 2 0 1 0 3 1 0 0\n"
    "spacingEdgeCount 1\n"
    "spacingEdge 0 1 3\n"
    "collisionEdgeCount 1\n"
    "collisionEdge 0 1 3\n";

// Makes one edit and insists that the searched words occur exactly once. Otherwise a case could
// pass without any edit, or change another record than its name says. If the words are missing,
// the text comes back unchanged; at + 1 then wraps to 0 and the second search finds nothing
// either, so only the first check reports.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture has no '" << from << "'";
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "fixture has '" << from << "' twice";
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(BindText, HandWrittenTextParses) {
    BindData bind;
    std::string error;
    ASSERT_TRUE(parseBindText(kValid, bind, error)) << error;
    ASSERT_EQ(bind.islands.size(), 2u);
    EXPECT_EQ(bind.islands[1].footprintNormal, Vec3(0, 0, 1));  // stored normalised
    // The text has the axis as 2 0 0, so it is normalised here as well.
    EXPECT_EQ(bind.islands[1].footprintAxis, Vec3(1, 0, 0));
    EXPECT_EQ(bind.islands[0].hull[1], Point(1, 0, 0));
    // Island 0's segment runs from -0.5 to 0.5 on x; island 1's is the point (3, 0, 0).
    EXPECT_EQ(bind.spacingEdges[0].restAxisDistance, 2.5);
    // The 3 at the end of an edge record is its restDistance. The axis distance is not in the text
    // and comes out as 3 - 0.5 = 2.5 for both kinds of edge.
    EXPECT_EQ(bind.collisionEdges[0].restAxisDistance, 2.5);
}

// The reader is expected to split on white space only: the kind and number of separators may
// change, the tokens and their sequence within a record may not.
TEST(BindText, LayoutDoesNotMatterButTokensDo) {
    // Each space becomes a space, a tab and a space, and each line end becomes a carriage return,
    // a line feed and an empty line.
    std::string spaced;
    for (char c : kValid)
        spaced += c == ' ' ? std::string(" \t ") : c == '\n' ? std::string("\r\n\n") : std::string(1, c);
    BindData a, b;
    std::string error;
    ASSERT_TRUE(parseBindText(kValid, a, error));
    ASSERT_TRUE(parseBindText("  " + spaced, b, error)) << error;
    // Both records are written out again and the texts compared, which covers the written fields
    // at once and does not depend on the layout that was read.
    EXPECT_EQ(writeBindText(a), writeBindText(b));

    // Islands may come in any order.
    const std::size_t first = kValid.find("island 0"), second = kValid.find("island 1"),
                      edges = kValid.find("spacingEdgeCount");
    // An island's sample lines follow its record and are read as belonging to it, so each slice
    // takes the island line together with its samples. Only the two blocks change places; the head
    // and the edges stay where they were.
    const std::string swapped = kValid.substr(0, first) + kValid.substr(second, edges - second) +
                                kValid.substr(first, second - first) + kValid.substr(edges);
    // b still holds the record of the previous parse, so this also shows that a new read replaces
    // the old content.
    ASSERT_TRUE(parseBindText(swapped, b, error)) << error;
    EXPECT_EQ(writeBindText(a), writeBindText(b));
}

// Two swapped islands form only one short exchange, which is why this test uses 40. Scale ids and
// edges refer to islands by id, so a record put in the wrong place would show in the comparison.
TEST(BindText, ShuffledIslandRecordsParseToTheSameRecord) {
    // Many islands in a random order: the records are put at their ids along long cycles.
    const BindData bind = testing::makeSyntheticBind(40, 6);
    const std::string text = writeBindText(bind);
    const std::size_t edges = text.find("spacingEdgeCount");
    std::vector<std::string> records;
    // Each round cuts one record, from its "island" up to the next one or, for the last, up to the
    // edges. The search begins behind the line break that introduced the current record, so it
    // cannot find the same record again; the + 1 leaves that line break with the record before it.
    for (std::size_t at = text.find("\nisland ") + 1; at < edges;) {
        const std::size_t found = text.find("\nisland ", at);
        const std::size_t next = found == std::string::npos ? edges : found + 1;
        records.push_back(text.substr(at, next - at));
        at = next;
    }
    // Guards the cutting itself: a record lost or split here would otherwise look like an error of
    // the reader.
    ASSERT_EQ(records.size(), bind.islands.size());
    std::shuffle(records.begin(), records.end(), std::mt19937_64(5));
    // The head, up to and including the line break before the first island, stays in front,
    // because the counts must be read before the records.
    std::string shuffled = text.substr(0, text.find("\nisland ") + 1);
    for (const std::string& r : records) shuffled += r;
    shuffled += text.substr(edges);

    BindData parsed;
    std::string error;
    ASSERT_TRUE(parseBindText(shuffled, parsed, error)) << error;
    // The comparison is with the original record, so the islands must be back in the order of
    // their ids, whatever order they were read in.
    expectSameRecord(bind, parsed);
}

// Zero counts are valid throughout, and scaleIds is then a bare keyword without a trailing space.
// The hashes are not zero even here, since a topology with hash 0 is refused.
TEST(BindText, EmptyBindParses) {
    const std::string text =
        "vorlanBind 103\nvertexCount 0\ntargetTopology 0 0 5\ndriverTopology 0 0 6\nscaleIds\nislandCount 0\n"
        "spacingEdgeCount 0\ncollisionEdgeCount 0\n";
    BindData bind;
    std::string error;
    ASSERT_TRUE(parseBindText(text, bind, error)) << error;
    EXPECT_TRUE(bind.islands.empty());
    // The text is already in the writer's own layout, so it must come back character for
    // character.
    EXPECT_EQ(writeBindText(bind), text);
}

// Most cases change one spot of the valid text, so what stands before the edit still parses and
// the reader gets as far as the check that is meant. The messages are compared in full, so
// rewording one in the reader means changing it here.
TEST(BindText, EveryProblemHasItsMessage) {
    // Cuts out island 1 with its two samples but leaves islandCount at 2, so the reader meets
    // spacingEdgeCount where it wants a second island.
    const std::string withoutIsland1 =
        kValid.substr(0, kValid.find("island 1")) + kValid.substr(kValid.find("spacingEdgeCount"));
    struct Row {
        // Several names stand for an edge of a range. 2147483648 is one more than the largest
        // int32, and 1e999 is more than a double can hold.
        const char* name;
        // Some edits leave the rest of the record plausible, so that a single rule decides. The
        // barycentric coordinates 0.6, 0.5 and -0.1 still add up to 1 and fail for the negative
        // one, while 0.2, 0.3 and 0.6 are in range and fail for their sum of 1.1. Turning the
        // triangle 1 2 3 into 1 3 2 keeps the count and the indices valid and breaks only the
        // orientation.
        std::string text;
        // A count can fail in two ways, and the messages keep them apart. For instance, a
        // sampleCount of 0 is not valid at all, while 99999 could be valid but is more than the
        // remaining text has room for. For collision hulls both share one message: 0 points are
        // accepted, 1 and 3 are not, and 4 points need 4 triangles.
        const char* message;
    } rows[] = {
        {"empty text", "", "bindData must start with 'vorlanBind <version>'."},
        {"wrong magic", replaced(kValid, "vorlanBind 103", "vorlan 103"),
         "bindData must start with 'vorlanBind <version>'."},
        {"version not a number", replaced(kValid, "vorlanBind 103", "vorlanBind v103"),
         "bindData must start with 'vorlanBind <version>'."},
        {"older version", replaced(kValid, "vorlanBind 103", "vorlanBind 102"),
         "unsupported bindData version 102. Current plugin requires vorlanBind 103. Rebind with the current "
         "vorlanBind command."},
        {"newer version", replaced(kValid, "vorlanBind 103", "vorlanBind 104"),
         "unsupported bindData version 104. Current plugin requires vorlanBind 103. Rebind with the current "
         "vorlanBind command."},
        {"vertexCount keyword", replaced(kValid, "vertexCount 4", "vertices 4"),
         "bindData is missing a valid vertexCount."},
        {"negative vertexCount", replaced(kValid, "vertexCount 4", "vertexCount -4"),
         "bindData is missing a valid vertexCount."},
        {"vertexCount beyond int32", replaced(kValid, "vertexCount 4", "vertexCount 2147483648"),
         "bindData is missing a valid vertexCount."},
        {"vertexCount beyond text", replaced(kValid, "vertexCount 4", "vertexCount 100000"),
         "bindData vertexCount exceeds the available data."},
        {"target hash 0", replaced(kValid, "targetTopology 4 2 77", "targetTopology 4 2 0"),
         "bindData has missing or inconsistent topology metadata. Rebind with vorlanBind."},
        {"target count mismatch", replaced(kValid, "targetTopology 4 2 77", "targetTopology 5 2 77"),
         "bindData has missing or inconsistent topology metadata. Rebind with vorlanBind."},
        {"negative hash", replaced(kValid, "targetTopology 4 2 77", "targetTopology 4 2 -77"),
         "bindData has missing or inconsistent topology metadata. Rebind with vorlanBind."},
        {"driver negative polygons", replaced(kValid, "driverTopology 3 1 99", "driverTopology 3 -1 99"),
         "bindData has missing or inconsistent topology metadata. Rebind with vorlanBind."},
        {"driver keyword", replaced(kValid, "driverTopology 3 1 99", "driver 3 1 99"),
         "bindData has missing or inconsistent topology metadata. Rebind with vorlanBind."},
        {"scaleIds keyword", replaced(kValid, "scaleIds", "scaleId"), "bindData is missing scaleIds."},
        {"scaleIds short", replaced(kValid, "scaleIds 0 0 1 1", "scaleIds 0 0 1"),
         "bindData scaleIds ended early."},
        {"islandCount keyword", replaced(kValid, "islandCount 2", "islands 2"),
         "bindData is missing a valid islandCount."},
        {"negative islandCount", replaced(kValid, "islandCount 2", "islandCount -2"),
         "bindData is missing a valid islandCount."},
        {"islandCount beyond text", replaced(kValid, "islandCount 2", "islandCount 1000"),
         "bindData islandCount exceeds the available data."},
        {"scale id outside", replaced(kValid, "scaleIds 0 0 1 1", "scaleIds 0 0 1 2"),
         "bindData contains a scale id outside islandCount."},
        {"negative scale id", replaced(kValid, "scaleIds 0 0 1 1", "scaleIds 0 -1 1 1"),
         "bindData contains a scale id outside islandCount."},
        {"island keyword", replaced(kValid, "island 1 center", "isle 1 center"),
         "bindData is missing an island record."},
        {"island record missing", withoutIsland1, "bindData is missing an island record."},
        {"island id outside", replaced(kValid, "island 1 center", "island 2 center"),
         "bindData contains an island id outside islandCount."},
        {"duplicate island", replaced(kValid, "island 1 center", "island 0 center"),
         "bindData contains a duplicate island record."},
        {"center glued", replaced(kValid, "center 3 0 0", "center3 0 0"),
         "bindData island is missing its rest center."},
        {"center not a number", replaced(kValid, "center 3 0 0", "center 3 0 nan"),
         "bindData island has an invalid rest center."},
        {"center out of range", replaced(kValid, "center 3 0 0", "center 3 0 1e999"),
         "bindData island has an invalid rest center."},
        {"radius keyword", replaced(kValid, "3 0 0 radius 1", "3 0 0 rad 1"),
         "bindData island is missing its rest radius."},
        {"negative radius", replaced(kValid, "3 0 0 radius 1", "3 0 0 radius -1"),
         "bindData island has an invalid rest radius."},
        {"footprint keyword", replaced(kValid, "footprint 3 0 0", "foot 3 0 0"),
         "bindData island is missing its footprint."},
        {"zero axis", replaced(kValid, "footprint 3 0 0 2 0 0", "footprint 3 0 0 0 0 0"),
         "bindData island has an invalid footprint."},
        // Its squared length overflows: normalised, it would be a zero "unit" axis.
        {"overflowing axis", replaced(kValid, "footprint 3 0 0 2 0 0", "footprint 3 0 0 1e300 0 0"),
         "bindData island has an invalid footprint."},
        {"negative half length", replaced(kValid, "0 0 0.5 0.25", "0 0 -0.5 0.25"),
         "bindData island has an invalid footprint."},
        {"negative footprint radius", replaced(kValid, "0 0 0.5 0.25", "0 0 0.5 -0.25"),
         "bindData island has an invalid footprint."},
        {"footprint normal keyword", replaced(kValid, "footprintNormal 0 0 2", "normal 0 0 2"),
         "bindData island is missing its footprint normal."},
        {"zero footprint normal", replaced(kValid, "footprintNormal 0 0 2", "footprintNormal 0 0 0"),
         "bindData island has an invalid footprint normal."},
        {"overflowing footprint normal",
         replaced(kValid, "footprintNormal 0 0 2", "footprintNormal 0 -1e300 0"),
         "bindData island has an invalid footprint normal."},
        {"negative hull count", replaced(kValid, "hull 0 collisionHull", "hull -1 collisionHull"),
         "bindData island has an invalid hull."},
        {"hull keyword", replaced(kValid, "hull 0 collisionHull", "outline 0 collisionHull"),
         "bindData island has an invalid hull."},
        {"hull beyond text", replaced(kValid, "hull 0 collisionHull", "hull 99999 collisionHull"),
         "bindData hull count exceeds the available data."},
        {"hull incomplete", replaced(kValid, "hull 2 0 0 1 0", "hull 3 0 0 1 0"),
         "bindData island hull is incomplete."},
        {"collision hull of 3", replaced(kValid, "collisionHull 4", "collisionHull 3"),
         "bindData island has an invalid collision hull count."},
        {"collision hull of 1", replaced(kValid, "collisionHull 0", "collisionHull 1"),
         "bindData island has an invalid collision hull count."},
        {"collision hull beyond text", replaced(kValid, "collisionHull 0", "collisionHull 99999"),
         "bindData island has an invalid collision hull count."},
        {"collision hull point infinite",
         replaced(kValid, "collisionHull 4 0 0 0 1", "collisionHull 4 0 0 0 inf"),
         "bindData island has an invalid collision hull point."},
        {"triangle count", replaced(kValid, "collisionTriangles 4", "collisionTriangles 5"),
         "bindData island has an invalid collision triangle count."},
        {"triangles without hull", replaced(kValid, "collisionTriangles 0", "collisionTriangles 1"),
         "bindData island has an invalid collision triangle count."},
        {"triangle index", replaced(kValid, "0 2 1 0 1 3", "0 2 4 0 1 3"),
         "bindData island has invalid collision triangle vertex indices."},
        {"negative triangle index", replaced(kValid, "0 2 1 0 1 3", "0 2 -1 0 1 3"),
         "bindData island has invalid collision triangle vertex indices."},
        {"inward triangle", replaced(kValid, "1 2 3 driverNormal", "1 3 2 driverNormal"),
         "bindData collision hull must be a closed, outward-oriented convex volume."},
        {"stability above 1", replaced(kValid, "driverNormal 0 0 1 0.5", "driverNormal 0 0 1 1.5"),
         "bindData has invalid driver normal stability reference."},
        {"zero driver normal", replaced(kValid, "driverNormal 0 0 1 0.5", "driverNormal 0 0 0 0.5"),
         "bindData has invalid driver normal stability reference."},
        {"overflowing driver normal",
         replaced(kValid, "driverNormal 0 0 1 0.5", "driverNormal 1e200 1e200 0 0.5"),
         "bindData has invalid driver normal stability reference."},
        {"zero sampleCount", replaced(kValid, "sampleCount 2", "sampleCount 0"),
         "bindData island is missing a valid sampleCount."},
        {"sampleCount beyond text", replaced(kValid, "sampleCount 2", "sampleCount 99999"),
         "bindData sampleCount exceeds the available data."},
        {"sample keyword", replaced(kValid, "sample 0 1 2 0.2", "sampel 0 1 2 0.2"),
         "bindData island is missing a sample record."},
        {"sample ids", replaced(kValid, "sample 0 1 2 0.2", "sample 0 1 x 0.2"),
         "bindData sample is missing driver vertex ids."},
        {"negative sample id", replaced(kValid, "sample 0 1 2 0.2", "sample 0 -1 2 0.2"),
         "bindData sample has a negative driver vertex id."},
        {"barycentric missing", replaced(kValid, "0.2 0.3 0.5", "0.2 0.3 x"),
         "bindData sample is missing barycentric coordinates."},
        {"sample vertex beyond driver", replaced(kValid, "sample 0 1 2 0.2", "sample 0 1 3 0.2"),
         "bindData sample vertex exceeds the bound driver topology."},
        {"barycentric out of range", replaced(kValid, "0.2 0.3 0.5", "0.6 0.5 -0.1"),
         "bindData sample has invalid barycentric coordinates."},
        {"barycentric sum", replaced(kValid, "0.2 0.3 0.5", "0.2 0.3 0.6"),
         "bindData sample has invalid barycentric coordinates."},
        {"negative weight", replaced(kValid, "0.5 0 0 0 1\n", "0.5 0 0 0 -1\n"),
         "bindData sample is missing rest point or has an invalid weight."},
        {"rest point missing", replaced(kValid, "0.5 0 0 0 1\n", "0.5 0 0\n"),
         "bindData sample is missing rest point or has an invalid weight."},
        {"weights sum to zero", replaced(kValid, "0.5 0 0 0 1\n", "0.5 0 0 0 0\n"),
         "bindData island has no usable sample weights."},
        {"spacing count", replaced(kValid, "spacingEdgeCount 1", "spacingEdgeCount -1"),
         "bindData is missing a valid spacingEdgeCount."},
        {"spacing count beyond text", replaced(kValid, "spacingEdgeCount 1", "spacingEdgeCount 99999"),
         "bindData spacingEdgeCount exceeds the available data."},
        {"spacing record", replaced(kValid, "spacingEdge 0 1 3", "spacing 0 1 3"),
         "bindData is missing a spacing edge record."},
        {"spacing incomplete", replaced(kValid, "spacingEdge 0 1 3", "spacingEdge 0 1 x"),
         "bindData spacing edge is incomplete."},
        {"spacing self edge", replaced(kValid, "spacingEdge 0 1 3", "spacingEdge 1 1 3"),
         "bindData contains an invalid spacing edge."},
        {"spacing zero distance", replaced(kValid, "spacingEdge 0 1 3", "spacingEdge 0 1 0"),
         "bindData contains an invalid spacing edge."},
        {"spacing index outside", replaced(kValid, "spacingEdge 0 1 3", "spacingEdge 0 2 3"),
         "bindData contains an invalid spacing edge."},
        {"collision count", replaced(kValid, "collisionEdgeCount 1", "collisionEdges 1"),
         "bindData is missing a valid collisionEdgeCount."},
        {"collision count beyond text", replaced(kValid, "collisionEdgeCount 1", "collisionEdgeCount 99999"),
         "bindData collisionEdgeCount exceeds the available data."},
        {"collision record", replaced(kValid, "collisionEdge 0 1 3", "collision 0 1 3"),
         "bindData is missing a collision edge record."},
        {"collision incomplete", replaced(kValid, "collisionEdge 0 1 3\n", "collisionEdge 0 1\n"),
         "bindData collision edge is incomplete."},
        {"collision negative index", replaced(kValid, "collisionEdge 0 1 3", "collisionEdge -1 1 3"),
         "bindData contains an invalid collision edge."},
        {"trailing token", kValid + "collisionEdge 0 1 3\n",
         "bindData contains unexpected trailing records."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindData bind;
        // Starts with old content, so the comparison below fails if the reader leaves the string
        // alone or appends to it.
        std::string error = "stale";
        EXPECT_FALSE(parseBindText(row.text, bind, error));
        EXPECT_EQ(error, row.message);
    }
}

// A corrupt count as large as the text length lets it be, in a text that holds at most one of
// its items: the reader may not size the list by the count. Measured in a process of its own;
// the 32 MiB text itself is a third of the budget.
TEST(BindText, CorruptCountsCostNoMoreThanTheText) {
    // 32 shifted left by 20 bits is 33554432 bytes. The text has to be this large because a count
    // is checked against the length of the text: in a small text a large count would be refused
    // early, before any list is filled.
    constexpr std::uint64_t kTextBytes = 32u << 20;
    struct Row {
        // Tells the probe which count to make too large.
        const char* field;
        // These messages come from the first item that is missing and not from the check of the
        // count. They show that the count itself was accepted and that the reader went on to read
        // items, which is the path where memory matters.
        const char* message;
    } rows[] = {
        {"vertexCount", "bindData scaleIds ended early."},
        {"islandCount", "bindData is missing an island record."},
        {"hull", "bindData island hull is incomplete."},
        {"collisionHull", "bindData island has an invalid collision hull point."},
        {"sampleCount", "bindData island is missing a sample record."},
        {"spacingEdgeCount", "bindData is missing a spacing edge record."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        // The command consists of the probe's name, the field and the size of the text, such as
        // "bindText hull 33554432".
        const testing::ProbeRun run = testing::runPeakMemoryProbe(std::string("bindText ") + row.field + " " +
                                                                  std::to_string(kTextBytes));
        // Without a completed run neither the result nor the peak means anything, so the test
        // stops here.
        ASSERT_TRUE(run.ran);
        EXPECT_EQ(run.result, row.message);
        // Under a sanitizer the allocator adds memory of its own, so the peak is checked only
        // where it reflects the program. The message is checked in either case.
        if (testing::kPeakMemoryIsOurs) {
            // The limit is 3 * 32 = 96 MiB, text included. The shift by 20 bits turns bytes into
            // MiB for the output.
            EXPECT_LT(run.peakBytes, 3 * kTextBytes) << "peak " << (run.peakBytes >> 20) << " MiB";
        }
    }
}

// Running out of memory has to come back as an ordinary error message, like a malformed text, and
// must not end the process. The probe runs the case and hands back the message.
TEST(BindText, RunningOutOfMemoryIsAReadFailure) {
    // The case depends on a limit on the address space, so it is skipped where that limit has no
    // effect on the allocator, instead of failing there.
    if (!testing::kPeakMemoryIsOurs)
        GTEST_SKIP() << "an address-space limit does not reach a sanitizer's allocator";
    const testing::ProbeRun run = testing::runPeakMemoryProbe("bindTextOutOfMemory");
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.result, "bindData could not be read: out of memory.");
}

// Coordinates that were rounded somewhere on their way must still be accepted. The first row adds
// up to 1.000001; the second adds up to 1 but has a coordinate of -0.000001; the third also adds
// up to 1, but -0.1 is far beyond rounding.
TEST(BindText, SampleTolerances) {
    struct Row {
        const char* name;
        const char* barycentric;
        bool ok;
    } rows[] = {
        {"slightly over one in sum", "0.5 0.5 1e-6", true},
        {"slightly negative", "0.5 0.500001 -0.000001", true},
        {"clearly negative", "0.6 0.5 -0.1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindData bind;
        std::string error;
        // The edit hits the first sample of island 0. The message is printed if the result is not
        // the expected one, so an unexpected refusal shows its reason.
        EXPECT_EQ(parseBindText(replaced(kValid, "0.2 0.3 0.5", row.barycentric), bind, error), row.ok)
            << error;
    }
    // A zero weight is fine as long as the island has weight elsewhere.
    BindData bind;
    std::string error;
    EXPECT_TRUE(parseBindText(kValid, bind, error));
    // Island 1 has the weights 1 and 0. The sample with weight 0 must stay in the record as
    // written and not be dropped, as the counts and the text would change otherwise.
    EXPECT_EQ(bind.islands[1].samples[1].weight, 0.0);
}

}  // namespace
}  // namespace vorlan
