/*
 * Checks the frame patterns and frame ranges that name a sequence of files. A text goes through
 * parseFramePattern, which either yields a pattern or an error, and formatFrame then turns that
 * pattern and a frame number into a name. The names are compared with what snprintf makes of the
 * same text. Ranges are read on their own by parseFrameRange, which reports failure through its
 * return value and an error string.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "cli/FramePattern.h"

namespace vorlan::cli {
namespace {

TEST(FramePattern, AcceptsOnlyOneIntegerField) {
    struct Row {
        const char* name;
        const char* text;
        bool ok;
    };
    // printf itself would take some of the refused rows, such as b%-4d.obj and b%%%d.obj. The
    // parser must hold to a narrower form: one %d, with at most a zero flag and a short width.
    const Row rows[] = {
        {"zero padded", "body.%04d.obj", true},   {"plain", "b%d.obj", true},
        {"space padded", "b%3d.obj", true},       {"in a directory", "shots/a_%02d/b.obj", true},
        {"no field", "body.obj", false},          {"string conversion", "b%s.obj", false},
        {"pointer conversion", "b%n.obj", false}, {"two fields", "b%04d_%d.obj", false},
        {"escaped percent", "b%%%d.obj", false},  {"left flag", "b%-4d.obj", false},
        {"precision", "b%.4d.obj", false},        {"wide field", "b%100d.obj", false},
        {"length modifier", "b%ld.obj", false},   {"dangling", "b.obj%", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FramePatternResult r = parseFramePattern(row.text);
        EXPECT_EQ(r.ok, row.ok) << r.error;
        if (!row.ok) {
            EXPECT_FALSE(r.error.empty());
        }
    }
}

TEST(FramePattern, FormatsAsPrintfWould) {
    const char* patterns[] = {"body.%04d.obj", "b%d.obj", "b%3d.obj", "b%01d", "%08d"};
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit in an
    // int. It has no positive counterpart, so formatting it by negating first would overflow.
    const std::int32_t frames[] = {0, 7, -3, 12345, -2147483647 - 1, 2147483647};
    for (const char* text : patterns) {
        const FramePatternResult r = parseFramePattern(text);
        ASSERT_TRUE(r.ok) << text;
        for (std::int32_t frame : frames) {
            SCOPED_TRACE(std::string(text) + " " + std::to_string(frame));
            // The longest result, body.-2147483648.obj, has 20 characters, so the reference is
            // never cut short.
            char expected[128];
            // The test's reference is printf itself, with a literal pattern chosen here.
            std::snprintf(expected, sizeof expected, text, frame);
            EXPECT_EQ(formatFrame(r.pattern, frame), expected);
        }
    }
}

TEST(FramePattern, ReadsRanges) {
    struct Row {
        const char* text;
        bool ok;
        std::int32_t first, last;
    };
    // A single frame (3:3) is a range but a descending pair is not. The last number of
    // 1:99999999999 exceeds 32 bits and must be refused, not wrapped.
    const Row rows[] = {{"1:24", true, 1, 24}, {"-5:-1", true, -5, -1}, {"3:3", true, 3, 3},
                        {"24:1", false, 0, 0}, {"1-24", false, 0, 0},   {"a:b", false, 0, 0},
                        {"1:", false, 0, 0},   {":4", false, 0, 0},     {"1:99999999999", false, 0, 0},
                        {"1:2:3", false, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        FrameRange range;
        std::string error;
        EXPECT_EQ(parseFrameRange(row.text, range, error), row.ok) << error;
        if (row.ok) {
            EXPECT_EQ(range.first, row.first);
            EXPECT_EQ(range.last, row.last);
        } else {
            // rfind from position 0 can match at the start alone, so the message must begin with
            // the flag.
            EXPECT_EQ(error.rfind("--frames", 0), 0u);
        }
    }
}

}  // namespace
}  // namespace vorlan::cli
