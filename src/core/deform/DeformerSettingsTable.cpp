/*
 * Gives access by name and by row to the settings in both records. The row's type selects which
 * member pointer is followed, in valueOf for reading and in store for writing, and the public
 * overloads differ only in passing the deform or the solve member. Compile-time checks prove that
 * each row's pointers fit its type, which is why the accessors dereference them without testing
 * for null.
 */
#include "core/deform/DeformerSettingsTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlan {

namespace {

// Each row names one field of each record, of the row's type.
template <typename Record>
constexpr bool matchesType(const SettingMember<Record>& m, SettingType type) {
    // Each comparison adds 0 or 1, so the sum counts the pointers that are set; anything but one
    // is rejected before the type is looked at.
    const int set = (m.real != nullptr) + (m.integer != nullptr) + (m.mode != nullptr);
    if (set != 1) return false;
    switch (type) {
        case SettingType::Double:
            return m.real != nullptr;
        case SettingType::Int:
            return m.integer != nullptr;
        case SettingType::Enum:
            return m.mode != nullptr;
    }
    return false;
}

// The last condition compares two truths that must differ: it rejects an enum row without names
// and also a number row that has some.
constexpr bool rowsMatchTheirTypes() {
    for (const DeformerSetting& row : kDeformerSettings)
        if (!matchesType(row.deform, row.type) || !matchesType(row.solve, row.type) ||
            (row.type == SettingType::Enum) == (row.enumNames.count == 0))
            return false;
    return true;
}
static_assert(rowsMatchTheirTypes(), "a settings row names a field of another type than its own");
// Measures against ConvexHull as the highest value, 2 + 1 = 3 names; an enumerator added after it
// must take its place here.
static_assert(std::size(kCollisionModeNames) == static_cast<std::size_t>(CollisionMode::ConvexHull) + 1,
              "one enum field name per collision mode");

// Truncated toward zero and saturated to T's range; NaN gives 0.
template <typename T>
T saturated(double value) {
    // Both limits are exact as doubles for the 16-bit and 32-bit types used here. A 64-bit maximum
    // would round up, and the cast after clamping could then overflow.
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    // Must precede the clamp, which passes NaN through, and converting NaN to an integer is
    // undefined. Otherwise -2.7 gives -2 and 3e9 gives 2147483647 for a 32-bit T.
    if (std::isnan(value)) return T{0};
    return static_cast<T>(std::clamp(std::trunc(value), lo, hi));
}

template <typename Record>
double valueOf(const DeformerSetting& row, const SettingMember<Record>& m, const Record& r) {
    switch (row.type) {
        case SettingType::Double:
            return r.*m.real;
        case SettingType::Int:
            return static_cast<double>(r.*m.integer);
        case SettingType::Enum:
            return static_cast<double>(static_cast<std::int16_t>(r.*m.mode));
    }
    return 0.0;
}

template <typename Record>
void store(const DeformerSetting& row, const SettingMember<Record>& m, double value, Record& r) {
    switch (row.type) {
        case SettingType::Double:
            r.*m.real = value;
            return;
        case SettingType::Int:
            r.*m.integer = saturated<std::int32_t>(value);
            return;
        case SettingType::Enum:
            r.*m.mode = static_cast<CollisionMode>(saturated<std::int16_t>(value));
            return;
    }
}

}  // namespace

// Matches the long name exactly, including case; short names are not searched. The pointer refers
// to the static table, so it stays valid and must not be freed.
const DeformerSetting* findDeformerSetting(std::string_view longName) {
    for (const DeformerSetting& row : kDeformerSettings)
        if (longName == row.longName) return &row;
    return nullptr;
}

double settingValue(const DeformerSetting& row, const DeformSettings& settings) {
    return valueOf(row, row.deform, settings);
}

double settingValue(const DeformerSetting& row, const SolveSettings& settings) {
    return valueOf(row, row.solve, settings);
}

void setSettingValue(const DeformerSetting& row, double value, DeformSettings& settings) {
    store(row, row.deform, value, settings);
}

void setSettingValue(const DeformerSetting& row, double value, SolveSettings& settings) {
    store(row, row.solve, value, settings);
}

// For relaxationIterations 40 becomes 32 and 0 becomes 1, while infinite limits let values
// through. A fraction such as 3.7 survives here and is cut to 3 only when stored.
double clampSetting(const DeformerSetting& row, double value) {
    return std::clamp(value, row.minimum, row.maximum);
}

}  // namespace vorlan
