// The deformer's settings as one table. Every setting of the deformer node is one row: the node
// attribute it is (long and short name, type, default, limits), how the deformer reads it, the
// solver record's own default, a line of help, and where the value lives in DeformSettings and
// SolveSettings. The plug-in creates its node attributes from these rows and the vorlan tool
// makes its flags from them, so a default, a limit or a help text is written here only; the
// records' initialisers repeat the defaults because a record cannot name its own fields before it
// is complete, and a test holds the two together.
//
// Rows are in the node's attribute creation order. The node's other attributes (the driver
// mesh, the bind text and the three painted weight lists, which the node adds between
// collisionMode and scaleX) are not settings of the pipeline and have no row.
#pragma once

#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>

#include "core/base/ArrayView.h"
#include "core/deform/DeformSettings.h"
#include "core/solve/SolveSettings.h"

namespace vorlan {

enum class SettingType {
    Double,  // a double attribute
    Int,     // a 32-bit integer attribute
    Enum,    // an enum attribute whose field values are 0, 1, ... in the order of its names
};

// The field of `Record` that holds one setting: exactly one pointer is set, the one matching the
// row's type. Converts implicitly from a pointer to member, so a row names the field as
// &DeformSettings::relaxation.
template <typename Record>
struct SettingMember {
    constexpr SettingMember(double Record::*m) : real(m) {}
    constexpr SettingMember(std::int32_t Record::*m) : integer(m) {}
    constexpr SettingMember(CollisionMode Record::*m) : mode(m) {}

    double Record::*real = nullptr;
    std::int32_t Record::*integer = nullptr;
    CollisionMode Record::*mode = nullptr;
};

// A limit the attribute does not have: minimum -kNoLimit, maximum +kNoLimit.
inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The field names of the collisionMode enum, by value.
inline constexpr const char* kCollisionModeNames[] = {"Radius", "Capsule", "ConvexHull"};
inline constexpr ArrayView<const char*> kCollisionModeFields{kCollisionModeNames,
                                                             std::size(kCollisionModeNames)};

struct DeformerSetting {
    const char* longName;   // node attribute long name, also the field name in both records
    const char* shortName;  // node attribute short name
    SettingType type;
    double defaultValue;  // the attribute default, and DeformSettings' initialiser
    double solveDefault;  // SolveSettings' initialiser: what a reader uses when it cannot read
                          // the attribute (differs from the attribute default for some fields)
    // The attribute's hard limits (kNoLimit where it has none). The node holds values inside
    // them; the tool clamps its flags to them.
    double minimum;
    double maximum;
    // The deformer clamps the value it reads to [minimum, maximum]; values can reach the node
    // past its limits through connections. The debug readers clamp the same fields, except
    // rotationStability, which the fit clamps itself.
    bool clampedOnRead;
    const char* help;  // one line, lower case, no range (the limits give it)
    SettingMember<DeformSettings> deform;
    SettingMember<SolveSettings> solve;
    ArrayView<const char*> enumNames = {};  // Enum only: field names, the value being the index
};

// Columns: long name, short name, type, attribute default, solver record default, minimum,
// maximum, clamped on read, help, DeformSettings field, SolveSettings field (, enum field names).
inline constexpr DeformerSetting kDeformerSettings[] = {
    {"normalOffset", "no", SettingType::Double, 0.0, 0.0, -kNoLimit, kNoLimit, false,
     "offset of every island along its driver normal", &DeformSettings::normalOffset,
     &SolveSettings::normalOffset},
    {"rotationStrength", "rs", SettingType::Double, 1.0, 1.0, 0.0, 1.0, true,
     "how much of the fitted rotation is kept", &DeformSettings::rotationStrength,
     &SolveSettings::rotationStrength},
    {"rotationStability", "rst", SettingType::Double, 1.0, 1.0, 0.0, 1.0, true,
     "how much the fit steadies poorly determined rotations", &DeformSettings::rotationStability,
     &SolveSettings::rotationStability},
    {"relaxation", "rlx", SettingType::Double, 0.0, 0.0, 0.0, 1.0, true, "spacing relaxation strength",
     &DeformSettings::relaxation, &SolveSettings::relaxation},
    {"relaxationIterations", "rli", SettingType::Int, 4.0, 4.0, 1.0, 32.0, true, "spacing iterations",
     &DeformSettings::relaxationIterations, &SolveSettings::relaxationIterations},
    {"tangentBlend", "tbl", SettingType::Double, 0.0, 0.0, 0.0, 1.0, true,
     "normal part removed from spacing corrections", &DeformSettings::tangentBlend,
     &SolveSettings::tangentBlend},
    {"collisionScale", "cs", SettingType::Double, 1.0, 0.0, 0.0, 10.0, true, "scale of the collision shapes",
     &DeformSettings::collisionScale, &SolveSettings::collisionScale},
    {"collisionStrength", "cst", SettingType::Double, 0.0, 1.0, 0.0, 1.0, true, "collision response strength",
     &DeformSettings::collisionStrength, &SolveSettings::collisionStrength},
    {"collisionIterations", "ci", SettingType::Int, 16.0, 16.0, 1.0, 32.0, true, "collision iterations",
     &DeformSettings::collisionIterations, &SolveSettings::collisionIterations},
    {"collisionLift", "cl", SettingType::Double, 0.0, 0.0, 0.0, 1.0, true,
     "share of a push that may leave the surface", &DeformSettings::collisionLift,
     &SolveSettings::collisionLift},
    {"collisionSlideBias", "csb", SettingType::Double, 0.0, 0.0, 0.0, 1.0, true,
     "preference for sliding along the long axis", &DeformSettings::collisionSlideBias,
     &SolveSettings::collisionSlideBias},
    {"collisionSoftness", "cso", SettingType::Double, 0.05, 0.05, 0.0, 1.0, true,
     "damping of each collision push", &DeformSettings::collisionSoftness, &SolveSettings::collisionSoftness},
    {"collisionThickness", "cth", SettingType::Double, 0.01, 0.01, 1e-6, kNoLimit, false,
     "least collision shape thickness", &DeformSettings::collisionThickness,
     &SolveSettings::collisionThickness},
    {"maxSlide", "msl", SettingType::Double, -1.0, -1.0, -1.0, kNoLimit, false,
     "movement limit in the surface plane; -1 unlimited", &DeformSettings::maxSlide,
     &SolveSettings::maxSlide},
    {"maxLift", "mlf", SettingType::Double, -1.0, -1.0, -1.0, kNoLimit, false,
     "movement limit along the normal; -1 unlimited", &DeformSettings::maxLift, &SolveSettings::maxLift},
    {"attachmentStrength", "ats", SettingType::Double, 0.0, 0.0, 0.0, 1.0, false,
     "pull back to the fitted place", &DeformSettings::attachmentStrength,
     &SolveSettings::attachmentStrength},
    {"collisionMode", "cm", SettingType::Enum, 1.0, 2.0, -kNoLimit, kNoLimit, false, "collision shape",
     &DeformSettings::collisionMode, &SolveSettings::collisionMode, kCollisionModeFields},
    {"scaleX", "sx", SettingType::Double, 1.0, 1.0, -kNoLimit, kNoLimit, false,
     "island scale along the bind-space X axis", &DeformSettings::scaleX, &SolveSettings::scaleX},
    {"scaleY", "sy", SettingType::Double, 1.0, 1.0, -kNoLimit, kNoLimit, false,
     "island scale along the bind-space Y axis", &DeformSettings::scaleY, &SolveSettings::scaleY},
    {"scaleZ", "sz", SettingType::Double, 1.0, 1.0, -kNoLimit, kNoLimit, false,
     "island scale along the bind-space Z axis", &DeformSettings::scaleZ, &SolveSettings::scaleZ},
};

inline constexpr std::size_t kDeformerSettingCount = std::size(kDeformerSettings);

// The row named `longName`, or null.
const DeformerSetting* findDeformerSetting(std::string_view longName);

// The row's field of either record as a double (an integer or enum field by its value).
double settingValue(const DeformerSetting& row, const DeformSettings& settings);
double settingValue(const DeformerSetting& row, const SolveSettings& settings);

// Stores `value` in the row's field. An integer or enum field takes it truncated toward zero
// and saturated to its type's range (NaN gives 0); no limit is applied here (clampSetting does).
void setSettingValue(const DeformerSetting& row, double value, DeformSettings& settings);
void setSettingValue(const DeformerSetting& row, double value, SolveSettings& settings);

// `value` clamped to the row's [minimum, maximum]; NaN stays NaN.
double clampSetting(const DeformerSetting& row, double value);

}  // namespace vorlan
