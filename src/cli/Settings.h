// The tool's bind options and deformer settings, read from command-line text.
//
// Each flag arrives as the text the user typed (no value when the flag was not given) and is read
// here with the defaults and checks of the bind command's options and the deformer's attributes:
// bind options are validated and refused with the bind command's messages (spelled with this
// tool's flag names); deformer settings take their defaults and limits from the deformer settings
// table and are clamped to the attribute's limits (the deformer's own read clamps are never
// wider), so a value gives the same result here as on the node.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/bind/BindOptionsText.h"
#include "core/deform/DeformSettings.h"
#include "core/deform/DeformerSettingsTable.h"

namespace vorlan::cli {

// The bind flags are the bind builder's options, read with the bind command's rules.
using BindSettings = BindOptions;

using FlagText = std::optional<std::string>;

struct BindSettingsText {
    FlagText sampleCount, spacingNeighborCount, spacingNeighborRadius;
    FlagText driverRegionMode, driverRegionRings;
    FlagText spacingRegionMode, spacingRegionRings;
    FlagText collisionRegionMode, collisionRegionRings;
};

// False with the first problem's message ("vorlanBind: --sample-count requires a positive
// integer.") when a given value is refused.
bool readBindSettings(const BindSettingsText& text, BindSettings& settings, std::string& error);

// Deformer settings with the attribute defaults (not the solver record's own).
struct DeformerSettings : DeformSettings {
    double envelope = 1.0;
};

// The envelope is the host deformer's own attribute, not a row of the settings table.
struct DeformerSettingsText {
    FlagText envelope;
    std::array<FlagText, kDeformerSettingCount> settings;  // by row of kDeformerSettings
};

// The deformer settings' flags: "--" and the attribute's long name in kebab case
// ("collisionSlideBias" gives "--collision-slide-bias"), the help with the attribute's limits,
// and the default as the help shows it. An enum is given by its field name, or that name with a
// lower-case first letter, which is how the help spells it ("convexHull").
std::string flagName(const DeformerSetting& row);
std::string flagHelp(const DeformerSetting& row);
std::string flagDefault(const DeformerSetting& row);

// False with "--relaxation requires a finite number." (no subject prefix) for a value that does
// not read; values that read are clamped to the attribute's limits, never refused.
bool readDeformerSettings(const DeformerSettingsText& text, DeformerSettings& settings, std::string& error);

// "--threads": not given keeps oneTBB's default (0 here); otherwise a positive integer.
bool readThreadCount(const FlagText& text, int& threads, std::string& error);

}  // namespace vorlan::cli
