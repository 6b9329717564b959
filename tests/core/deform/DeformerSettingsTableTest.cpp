/*
 * Checks that the settings table, the two settings records and the access functions agree with
 * each other. Field counting at compile time, joined with a pairwise comparison of rows, shows
 * that no field of either record is left without a row. The other tests then go through the rows
 * to compare defaults, check names and limits, and write a value through setSettingValue and read
 * it back with settingValue.
 */
#include "core/deform/DeformerSettingsTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

namespace vorlan {
namespace {

// The number of fields of an aggregate: the most initialisers its braces accept.
struct AnyValue {
    // Converts implicitly to whatever type a field has, so one kind of initialiser fits them all.
    // It is used just inside decltype, where nothing is evaluated.
    template <typename T>
    constexpr operator T() const {
        return T{};
    }
};

// The fallback, chosen when the braces in the specialisation below do not compile for that many
// initialisers.
template <typename T, typename Indices, typename = void>
struct BraceInitialisable : std::false_type {};
// Each index is discarded and replaced by one AnyValue, so a sequence of N indices tests T with N
// initialisers.
template <typename T, std::size_t... I>
struct BraceInitialisable<T, std::index_sequence<I...>, std::void_t<decltype(T{(void(I), AnyValue{})...})>>
    : std::true_type {};

// Tries one more initialiser at each step. For two fields, 1 and 2 are accepted and 3 is refused,
// so it returns 2. An array field would count once per element, because braces around it may be
// left out.
template <typename T, std::size_t N = 0>
constexpr std::size_t fieldCount() {
    // This has to be if constexpr: a plain if would instantiate the next count even after a
    // refusal, without end.
    if constexpr (BraceInitialisable<T, std::make_index_sequence<N + 1>>::value)
        return fieldCount<T, N + 1>();
    else
        return N;
}

// Every field of `Record` is named by exactly one row: as many rows as fields, no field twice.
template <typename Record>
void expectEveryFieldHasOneRow(SettingMember<Record> DeformerSetting::*member) {
    EXPECT_EQ(fieldCount<Record>(), kDeformerSettingCount);
    for (std::size_t i = 0; i < kDeformerSettingCount; ++i)
        for (std::size_t j = i + 1; j < kDeformerSettingCount; ++j) {
            const SettingMember<Record>& a = kDeformerSettings[i].*member;
            const SettingMember<Record>& b = kDeformerSettings[j].*member;
            // The null checks matter because a row leaves the pointers of the other kinds null,
            // and two null member pointers compare equal.
            const bool same = (a.real != nullptr && a.real == b.real) ||
                              (a.integer != nullptr && a.integer == b.integer) ||
                              (a.mode != nullptr && a.mode == b.mode);
            EXPECT_FALSE(same) << kDeformerSettings[i].longName << " and " << kDeformerSettings[j].longName;
        }
}

TEST(DeformerSettingsTable, RecordsStartAtTheTablesDefaults) {
    expectEveryFieldHasOneRow(&DeformerSetting::deform);
    expectEveryFieldHasOneRow(&DeformerSetting::solve);
    const DeformSettings deform;
    const SolveSettings solve;
    for (const DeformerSetting& row : kDeformerSettings) {
        SCOPED_TRACE(row.longName);
        // The record type selects the member and its default, so one row can start the two records
        // at different values.
        EXPECT_EQ(settingValue(row, deform), row.defaultValue);
        EXPECT_EQ(settingValue(row, solve), row.solveDefault);
    }
}

// What the node's attribute creation relies on: unique names, defaults its own limits accept,
// and an enum default that names a field.
TEST(DeformerSettingsTable, RowsMakeValidAttributes) {
    std::set<std::string> names;
    for (const DeformerSetting& row : kDeformerSettings) {
        SCOPED_TRACE(row.longName);
        // Long and short names go into one set, so a short name may not repeat the long name of
        // any row either.
        EXPECT_TRUE(names.insert(row.longName).second);
        EXPECT_TRUE(names.insert(row.shortName).second);
        EXPECT_LE(row.minimum, row.maximum);
        EXPECT_EQ(clampSetting(row, row.defaultValue), row.defaultValue);
        if (row.type != SettingType::Double) {
            EXPECT_EQ(std::trunc(row.defaultValue), row.defaultValue);
            EXPECT_EQ(std::trunc(row.solveDefault), row.solveDefault);
        }
        if (row.type == SettingType::Enum) {
            EXPECT_LT(row.defaultValue, static_cast<double>(row.enumNames.size()));
            EXPECT_LT(row.solveDefault, static_cast<double>(row.enumNames.size()));
        }
        // Compares addresses: the lookup must return the row in the table itself, not an equal
        // one.
        EXPECT_EQ(findDeformerSetting(row.longName), &row);
    }
    EXPECT_EQ(findDeformerSetting("envelope"), nullptr);
}

TEST(DeformerSettingsTable, ValuesReachTheirOwnFieldOnly) {
    for (const DeformerSetting& row : kDeformerSettings) {
        SCOPED_TRACE(row.longName);
        // A value no default has: 100 plus the row's index, or an enum field neither default names.
        double written = 100.0 + static_cast<double>(&row - kDeformerSettings);
        if (row.type == SettingType::Enum) {
            // Steps past both defaults: with defaults 0 and 1 it ends at 2, with both at 0 it ends
            // at 1.
            written = 0.0;
            while (written == row.defaultValue || written == row.solveDefault) written += 1.0;
        }
        DeformSettings deform;
        SolveSettings solve;
        setSettingValue(row, written, deform);
        setSettingValue(row, written, solve);
        // Reading back every row shows a write that hit a wrong field as well as one that missed
        // its own.
        for (const DeformerSetting& other : kDeformerSettings) {
            SCOPED_TRACE(other.longName);
            EXPECT_EQ(settingValue(other, deform), &other == &row ? written : other.defaultValue);
            EXPECT_EQ(settingValue(other, solve), &other == &row ? written : other.solveDefault);
        }
    }

    // An integer field takes a value truncated toward zero and saturated; NaN gives 0.
    struct Row {
        const char* name;
        double value;
        double stored;
    };
    // 1e12 does not fit a 32-bit integer and must end at its largest value, 2147483647, which a
    // double holds exactly.
    const Row rows[] = {
        {"truncates", 7.9, 7.0},
        {"truncates toward zero", -2.5, -2.0},
        {"saturates", 1e12, 2147483647.0},
        {"NaN", std::nan(""), 0.0},
    };
    const DeformerSetting* iterations = findDeformerSetting("collisionIterations");
    ASSERT_NE(iterations, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeformSettings deform;
        setSettingValue(*iterations, row.value, deform);
        EXPECT_EQ(settingValue(*iterations, deform), row.stored);
    }
}

}  // namespace
}  // namespace vorlan
