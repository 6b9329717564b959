/*
 * Checks two steps on per-vertex numbers: parsing them from text and averaging them per island.
 * The first test runs a table of texts through parseValueMap and compares the result flag, the
 * output vector and, on failure, the message. The second calls islandMeans with hand-made ids, so
 * neither test depends on the other.
 */
#include <gtest/gtest.h>

#include "cli/ValueMap.h"

namespace vorlan::cli {
namespace {

TEST(ValueMap, ReadsOneFiniteNumberPerVertex) {
    struct Row {
        const char* name;
        const char* text;
        std::size_t count;
        bool ok;
        std::vector<double> values;
        const char* error;
    };
    const Row rows[] = {
        {"one per line", "1\n0.5\n0\n", 3, true, {1.0, 0.5, 0.0}, ""},
        {"any whitespace and comments", "# weights\n1 0.25\t+0.5 # last\r\n", 3, true, {1.0, 0.25, 0.5}, ""},
        {"values outside [0, 1] kept", "1.5 -0.2", 2, true, {1.5, -0.2}, ""},
        {"too few", "1\n1\n", 3, false, {}, "w.txt holds 2 values but the scales mesh has 3 vertices."},
        {"too many", "1 1 1 1", 3, false, {}, "w.txt holds 4 values but the scales mesh has 3 vertices."},
        {"not a number", "1\n0.5x\n", 2, false, {}, "w.txt:2: '0.5x' is not a finite number."},
        {"infinite", "inf 1", 2, false, {}, "w.txt:1: 'inf' is not a finite number."},
        {"empty for an empty mesh", "", 0, true, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts non-empty so that leftovers show: failing rows expect an empty vector, so the
        // parser must clear it there too.
        std::vector<double> values{9.0};
        std::string error;
        EXPECT_EQ(parseValueMap(row.text, "w.txt", row.count, values, error), row.ok);
        EXPECT_EQ(values, row.values);
        if (!row.ok) {
            EXPECT_EQ(error, row.error);
        }
    }
}

TEST(ValueMap, IslandMeansAverageClampedValues) {
    // Vertices 0-2 on island 0, 3 on island 2, 4 on an island that does not exist; island 1 has none.
    const std::vector<std::int32_t> scaleIds{0, 0, 0, 2, 7};
    const std::vector<double> values{1.5, 0.0, 0.5, -0.2, 1.0};
    // Island 0 averages 1, 0 and 0.5 to 0.5, island 1 takes the 0.75 fallback, and island 2 clamps
    // -0.2 to 0.
    EXPECT_EQ(islandMeans(scaleIds, 3, values, 0.75), (std::vector<double>{0.5, 0.75, 0.0}));
    EXPECT_EQ(islandMeans(scaleIds, 3, {}, 0.5), (std::vector<double>{0.5, 0.5, 0.5}));
}

}  // namespace
}  // namespace vorlan::cli
