// The "vorlanDebugLocator" node: a viewport-only locator that shows, live, what the solver of the
// vorlan deformer connected into its vorlanNode plug does with each island (its drawing is the
// draw override's). It owns no geometry, writes nothing back and has no compute; everything it
// shows is read from the deformer's plugs on each refresh.
#pragma once

#include <cstddef>
#include <iterator>

#include <maya/MBoundingBox.h>
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

namespace vorlan {

// The locator's settings attributes, in creation order after the vorlanNode link. The draw
// override reads them by name with these defaults and clamps, so they are written here only.
enum class LocatorAttributeType { Bool, Double, Enum };

struct LocatorAttribute {
    const char* longName;
    const char* shortName;
    LocatorAttributeType type;
    double defaultValue;
    double minimum;  // Double only
    double maximum;  // Double only
};

// debugMode's field names, by value: Current follows the deformer's collision mode.
inline constexpr const char* kDebugModeNames[] = {"Current", "Radius", "Capsule", "ConvexHull", "All"};
enum DebugMode : short {
    kModeCurrent = 0,
    kModeRadius = 1,
    kModeCapsule = 2,
    kModeConvexHull = 3,
    kModeAll = 4
};

inline constexpr LocatorAttribute kLocatorAttributes[] = {
    {"debugMode", "dm", LocatorAttributeType::Enum, 0.0, 0.0, 4.0},
    {"showEdges", "se", LocatorAttributeType::Bool, 1.0, 0.0, 1.0},
    {"showCenters", "sc", LocatorAttributeType::Bool, 1.0, 0.0, 1.0},
    {"showAxes", "sa", LocatorAttributeType::Bool, 1.0, 0.0, 1.0},
    {"showCollision", "sco", LocatorAttributeType::Bool, 1.0, 0.0, 1.0},
    {"showLift", "slf", LocatorAttributeType::Bool, 0.0, 0.0, 1.0},
    {"useResultMeshCenters", "urmc", LocatorAttributeType::Bool, 1.0, 0.0, 1.0},
    {"solveCollisionDebug", "scd", LocatorAttributeType::Bool, 0.0, 0.0, 1.0},
    {"xray", "xr", LocatorAttributeType::Bool, 0.0, 0.0, 1.0},
    {"lineWidth", "lw", LocatorAttributeType::Double, 2.0, 0.5, 6.0},
    {"centerSize", "csz", LocatorAttributeType::Double, 0.2, 0.0, 2.0},
    {"vectorScale", "vs", LocatorAttributeType::Double, 1.0, 0.0, 50.0},
    {"opacity", "op", LocatorAttributeType::Double, 0.85, 0.1, 1.0},
};
inline constexpr std::size_t kLocatorAttributeCount = std::size(kLocatorAttributes);

// Rows of kLocatorAttributes by name, for readers.
enum LocatorAttributeRow : std::size_t {
    kRowDebugMode,
    kRowShowEdges,
    kRowShowCenters,
    kRowShowAxes,
    kRowShowCollision,
    kRowShowLift,
    kRowUseResultMeshCenters,
    kRowSolveCollisionDebug,
    kRowXray,
    kRowLineWidth,
    kRowCenterSize,
    kRowVectorScale,
    kRowOpacity,
};

class VorlanDebugLocator : public MPxLocatorNode {
public:
    static constexpr const char* kTypeName = "vorlanDebugLocator";
    static const MTypeId kTypeId;
    // The draw override is registered for this classification under kDrawRegistrantId.
    static const MString kDrawClassification;
    static const MString kDrawRegistrantId;

    VorlanDebugLocator() = default;
    ~VorlanDebugLocator() override;

    static void* creator();
    static MStatus initialize();

    bool isBounded() const override;
    MBoundingBox boundingBox() const override;

    // The link: the deformer's message plug connects into it.
    static MObject vorlanNode;
};

}  // namespace vorlan
