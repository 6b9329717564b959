/*
 * Checks how option text becomes typed settings for the bind and for the deformer. Bind options
 * are validated: readBindSettings refuses a value outside its range and gives the exact message.
 * Deformer numbers are clamped instead, so readDeformerSettings fails just on text that is not a
 * finite number, an integer or a known word. Both readers take a struct of optional texts, fill a
 * settings struct and return false with an error string on failure. The last test pins the flag
 * names, shown defaults and mode words that the settings table produces.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "cli/Settings.h"

namespace vorlan::cli {
namespace {

// The text of one deformer flag, by the attribute's long name ("envelope" for the envelope).
FlagText& flagText(DeformerSettingsText& text, std::string_view name) {
    // The envelope has a member of its own and is not looked up in the settings table, so it is
    // handled before the search.
    if (name == "envelope") return text.envelope;
    const DeformerSetting* row = findDeformerSetting(name);
    if (row == nullptr) {
        ADD_FAILURE() << "no setting " << name;
        // ADD_FAILURE records the failure without leaving the function, and a reference must still
        // be returned. The envelope text stands in, so a misspelt name fails the test instead of
        // crashing it.
        return text.envelope;
    }
    // The distance from the start of kDeformerSettings is the row's index, and text.settings is
    // indexed by the same number. This holds as long as the lookup returns a pointer into that
    // very array and both keep the same order.
    return text.settings[static_cast<std::size_t>(row - kDeformerSettings)];
}

TEST(Settings, BindOptionsValidateLikeTheBindCommand) {
    struct Row {
        const char* name;
        BindSettingsText text;
        const char* error;  // "" when accepted
    };
    // Builds a text struct with one option given, chosen by a pointer to member, and the others as
    // a default struct has them. A message can then come from that option alone.
    auto with = [](FlagText BindSettingsText::*field, const char* value) {
        BindSettingsText t;
        t.*field = value;
        return t;
    };
    using T = BindSettingsText;
    // An empty value counts as given and is refused, unlike an omitted one. The region modes have
    // different second words: the driver takes local or localPatch while spacing takes patch, and
    // each refuses the other's. 4294967296 is 2 to the 32nd, which would become a valid 0 if it
    // were narrowed to 32 bits before the check.
    const Row rows[] = {
        {"defaults", T{}, ""},
        {"sample count 0", with(&T::sampleCount, "0"),
         "vorlanBind: --sample-count requires a positive integer."},
        {"sample count not an integer", with(&T::sampleCount, "2.5"),
         "vorlanBind: --sample-count requires a positive integer."},
        {"sample count empty", with(&T::sampleCount, ""),
         "vorlanBind: --sample-count requires a positive integer."},
        {"neighbour count negative", with(&T::spacingNeighborCount, "-1"),
         "vorlanBind: --spacing-neighbor-count requires a positive integer."},
        {"radius -1", with(&T::spacingNeighborRadius, "-1"),
         "vorlanBind: --spacing-neighbor-radius requires a non-negative number."},
        {"radius infinite", with(&T::spacingNeighborRadius, "inf"),
         "vorlanBind: --spacing-neighbor-radius requires a non-negative number."},
        {"radius 0", with(&T::spacingNeighborRadius, "0"), ""},
        {"driver rings 0", with(&T::driverRegionRings, "0"), ""},
        {"driver rings negative", with(&T::driverRegionRings, "-2"),
         "vorlanBind: --driver-region-rings requires a non-negative integer."},
        {"driver mode local", with(&T::driverRegionMode, "local"), ""},
        {"driver mode LocalPatch", with(&T::driverRegionMode, "LocalPatch"), ""},
        {"driver mode driverPatch", with(&T::driverRegionMode, "driverPatch"),
         "vorlanBind: --driver-region-mode must be 'global' or 'localPatch'."},
        {"driver mode empty", with(&T::driverRegionMode, ""),
         "vorlanBind: --driver-region-mode requires 'global' or 'localPatch'."},
        {"spacing mode patch", with(&T::spacingRegionMode, "patch"), ""},
        {"spacing mode local", with(&T::spacingRegionMode, "local"),
         "vorlanBind: --spacing-region-mode must be 'global' or 'driverPatch'."},
        {"collision mode Global", with(&T::collisionRegionMode, "Global"), ""},
        {"collision rings too large", with(&T::collisionRegionRings, "4294967296"),
         "vorlanBind: --collision-region-rings requires a non-negative integer."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BindSettings s;
        std::string error;
        // An empty expected message stands for success, and the next check then also requires that
        // the error string stays empty.
        EXPECT_EQ(readBindSettings(row.text, s, error), row.error[0] == '\0');
        EXPECT_EQ(error, row.error);
    }
    // The rows above check acceptance, and this part checks the values stored. The words local and
    // patch both end up as RegionMode::Patch, and options not given keep their defaults, here
    // Global and 16 samples.
    BindSettingsText t;
    t.driverRegionMode = "local";
    t.spacingRegionMode = "patch";
    t.spacingRegionRings = "3";
    BindSettings s;
    std::string error;
    ASSERT_TRUE(readBindSettings(t, s, error));
    EXPECT_EQ(s.driverRegionMode, RegionMode::Patch);
    EXPECT_EQ(s.spacingRegionMode, RegionMode::Patch);
    EXPECT_EQ(s.spacingRegionRings, 3);
    EXPECT_EQ(s.collisionRegionMode, RegionMode::Global);
    EXPECT_EQ(s.sampleCount, 16);
}

TEST(Settings, SummaryLine) {
    BindSettings s;
    EXPECT_EQ(
        bindSummary("b.txt", 120, s),
        "vorlanBind: created b.txt with 120 rigid islands using up to 16 automatic samples per island and 6 "
        "spacing neighbors.");
    // The defaults above print no clause for a radius or a region, and each changed setting here
    // adds its own. The driver patch shows 12 rings although the test sets none, so that is the
    // default. Spacing stays global and adds nothing.
    s.spacingNeighborRadius = 0.0000125;
    s.driverRegionMode = RegionMode::Patch;
    s.collisionRegionMode = RegionMode::Patch;
    s.collisionRegionRings = 2;
    EXPECT_EQ(
        bindSummary("b.txt", 1, s),
        "vorlanBind: created b.txt with 1 rigid islands using up to 16 automatic samples per island and 6 "
        "spacing neighbors within radius 1.25e-05, local driver patch 12 rings, driver-patch collision "
        "region 2 rings.");
}

TEST(Settings, DeformerSettingsTakeTheNodesDefaultsAndClamps) {
    // An empty text must succeed and give the defaults. The same settings object and error string
    // are used again by the later parts of this test.
    DeformerSettings s;
    std::string error;
    ASSERT_TRUE(readDeformerSettings(DeformerSettingsText{}, s, error));
    EXPECT_EQ(s.collisionScale, 1.0);
    EXPECT_EQ(s.collisionStrength, 0.0);
    EXPECT_EQ(s.collisionMode, CollisionMode::Capsule);
    EXPECT_EQ(s.relaxationIterations, 4);

    struct Row {
        const char* name;
        const char* setting;
        const char* value;
        double DeformerSettings::*result;
        double expected;
    };
    using T = DeformerSettingsText;
    using S = DeformerSettings;
    // A value outside its range is accepted and moved to the nearest end: 25 becomes 10, and -5
    // becomes -1 for maxSlide. The normal offset and the scales have no such range here, so
    // negative values pass through unchanged.
    const Row rows[] = {
        {"relaxation above 1", "relaxation", "1.5", &S::relaxation, 1.0},
        {"rotation strength below 0", "rotationStrength", "-2", &S::rotationStrength, 0.0},
        {"collision scale above 10", "collisionScale", "25", &S::collisionScale, 10.0},
        {"thickness below its minimum", "collisionThickness", "0", &S::collisionThickness, 1e-6},
        {"max slide below -1", "maxSlide", "-5", &S::maxSlide, -1.0},
        {"max lift kept", "maxLift", "2.5", &S::maxLift, 2.5},
        {"envelope above 1", "envelope", "3", &S::envelope, 1.0},
        {"normal offset unclamped", "normalOffset", "-40", &S::normalOffset, -40.0},
        {"scale unclamped", "scaleZ", "-2", &S::scaleZ, -2.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh text for each row keeps the flags of earlier rows from taking part.
        T text;
        flagText(text, row.setting) = row.value;
        ASSERT_TRUE(readDeformerSettings(text, s, error)) << error;
        EXPECT_EQ(s.*row.result, row.expected);
    }

    struct IntRow {
        const char* value;
        std::int32_t expected;
    };
    // Iteration counts are held between 1 and 32. The value -99999999999 does not fit in 32 bits,
    // yet it is clamped to 1 like any low number, whereas the bind's ring count refuses a number
    // that is too large.
    for (const IntRow& row : {IntRow{"0", 1}, IntRow{"100", 32}, IntRow{"-99999999999", 1}, IntRow{"7", 7}}) {
        SCOPED_TRACE(row.value);
        T text;
        flagText(text, "relaxationIterations") = row.value;
        flagText(text, "collisionIterations") = row.value;
        ASSERT_TRUE(readDeformerSettings(text, s, error));
        EXPECT_EQ(s.relaxationIterations, row.expected);
        EXPECT_EQ(s.collisionIterations, row.expected);
    }

    struct BadRow {
        const char* setting;
        const char* value;
        const char* error;
    };
    // The word nan can be read as a number but is not finite, and 2.5 must not be cut down to 2.
    // Messages name the hyphenated flag the user typed, not the attribute name used for the
    // lookup.
    const BadRow bad[] = {
        {"envelope", "half", "--envelope requires a finite number."},
        {"tangentBlend", "nan", "--tangent-blend requires a finite number."},
        {"collisionIterations", "2.5", "--collision-iterations requires an integer."},
        {"collisionMode", "box", "--collision-mode must be 'radius', 'capsule' or 'convexHull'."},
    };
    for (const BadRow& row : bad) {
        SCOPED_TRACE(row.error);
        T text;
        flagText(text, row.setting) = row.value;
        EXPECT_FALSE(readDeformerSettings(text, s, error));
        EXPECT_EQ(error, row.error);
    }
    // Capsule is the default mode, so a different word is needed to show that the text is really
    // used.
    T modes;
    flagText(modes, "collisionMode") = "convexHull";
    ASSERT_TRUE(readDeformerSettings(modes, s, error));
    EXPECT_EQ(s.collisionMode, CollisionMode::ConvexHull);
}

// Users' scripts call these flags: names, shown defaults and accepted words must not drift when
// the settings table changes.
TEST(Settings, DeformerFlagsKeepTheirNamesDefaultsAndWords) {
    struct Row {
        const char* setting;
        const char* flag;
        const char* shownDefault;
    };
    // Defaults are compared as text because this is what the help prints: 0.05 must not turn into
    // a longer form of the same number.
    const Row rows[] = {
        {"normalOffset", "--normal-offset", "0"},
        {"rotationStrength", "--rotation-strength", "1"},
        {"rotationStability", "--rotation-stability", "1"},
        {"relaxation", "--relaxation", "0"},
        {"relaxationIterations", "--relaxation-iterations", "4"},
        {"tangentBlend", "--tangent-blend", "0"},
        {"collisionScale", "--collision-scale", "1"},
        {"collisionStrength", "--collision-strength", "0"},
        {"collisionIterations", "--collision-iterations", "16"},
        {"collisionLift", "--collision-lift", "0"},
        {"collisionSlideBias", "--collision-slide-bias", "0"},
        {"collisionSoftness", "--collision-softness", "0.05"},
        {"collisionThickness", "--collision-thickness", "0.01"},
        {"maxSlide", "--max-slide", "-1"},
        {"maxLift", "--max-lift", "-1"},
        {"attachmentStrength", "--attachment-strength", "0"},
        {"collisionMode", "--collision-mode", "capsule"},
        {"scaleX", "--scale-x", "1"},
        {"scaleY", "--scale-y", "1"},
        {"scaleZ", "--scale-z", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        const DeformerSetting* setting = findDeformerSetting(row.setting);
        // This must stop the test on failure, since the checks below dereference the pointer.
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(flagName(*setting), row.flag);
        EXPECT_EQ(flagDefault(*setting), row.shownDefault);
    }

    struct Word {
        const char* text;
        CollisionMode mode;
    };
    // Each mode is accepted with a small or a capital first letter, so both spellings must keep
    // working.
    const Word words[] = {
        {"radius", CollisionMode::Radius},         {"Radius", CollisionMode::Radius},
        {"capsule", CollisionMode::Capsule},       {"Capsule", CollisionMode::Capsule},
        {"convexHull", CollisionMode::ConvexHull}, {"ConvexHull", CollisionMode::ConvexHull}};
    for (const Word& word : words) {
        SCOPED_TRACE(word.text);
        DeformerSettingsText text;
        flagText(text, "collisionMode") = word.text;
        DeformerSettings s;
        std::string error;
        ASSERT_TRUE(readDeformerSettings(text, s, error)) << error;
        EXPECT_EQ(s.collisionMode, word.mode);
    }
}

}  // namespace
}  // namespace vorlan::cli
