// The tool's bind options and deformer settings, read from command-line text.
//
// Each flag arrives as the text the user typed (no value when the flag was not given) and is read
// here with the defaults and checks of the bind command's options and the deformer's attributes:
// bind options are validated and refused with the bind command's messages (spelled with this
// tool's flag names); deformer settings are clamped to the attribute's limits and then to the
// ranges the deformer reads them with, so a value gives the same result here as on the node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/bind/BindBuilder.h"
#include "core/deform/DeformPipeline.h"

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

// The bind command's summary line, naming `output` where the command names its node.
std::string bindSummary(const std::string& output, std::uint32_t islandCount, const BindSettings& settings);

// Deformer settings with the attribute defaults (not the solver record's own defaults).
struct DeformerSettings : DeformSettings {
    double envelope = 1.0;
};

struct DeformerSettingsText {
    FlagText envelope, normalOffset, rotationStrength, rotationStability, relaxation, relaxationIterations;
    FlagText tangentBlend, collisionScale, collisionStrength, collisionIterations, collisionLift;
    FlagText collisionSlideBias, collisionSoftness, collisionThickness, maxSlide, maxLift;
    FlagText attachmentStrength, collisionMode, scaleX, scaleY, scaleZ;
};

// False with "--relaxation requires a finite number." (no subject prefix) for a value that does
// not read; values that read are clamped, never refused.
bool readDeformerSettings(const DeformerSettingsText& text, DeformerSettings& settings, std::string& error);

// "--threads": not given keeps oneTBB's default (0 here); otherwise a positive integer.
bool readThreadCount(const FlagText& text, int& threads, std::string& error);

}  // namespace vorlan::cli
