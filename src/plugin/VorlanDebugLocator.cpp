/*
 * Defines the locator's node type for Maya: its identifiers, its link plug and its settings.
 * initialize() creates the link first, then passes each row of kLocatorAttributes to
 * createAttribute, so a new setting starts as a table row. Only the link's handle is kept, in a
 * static that is null until initialize() runs.
 */
#include "plugin/VorlanDebugLocator.h"

#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>

#include "plugin/StatusCheck.h"

namespace vorlan {

// Binary scenes store this id, so changing it would leave saved locators unrecognised.
const MTypeId VorlanDebugLocator::kTypeId(0x140549);
const MString VorlanDebugLocator::kDrawClassification("drawdb/geometry/vorlanDebugLocator");
const MString VorlanDebugLocator::kDrawRegistrantId("vorlanDebugLocatorDraw");

MObject VorlanDebugLocator::vorlanNode;

namespace {

// The enum loop below indexes the names from 0 to kModeAll, which is 4, so five entries are
// needed.
static_assert(std::size(kDebugModeNames) == kModeAll + 1, "one field name per debug mode");

// The settings are read by name, so no handle outlives initialisation.
MStatus createAttribute(const LocatorAttribute& row) {
    MStatus status;
    MObject attribute;
    if (row.type == LocatorAttributeType::Enum) {
        MFnEnumAttribute fn;
        attribute = fn.create(row.longName, row.shortName, static_cast<short>(row.defaultValue), &status);
        VORLAN_CHECK(status);
        for (short i = 0; i <= kModeAll; ++i) VORLAN_CHECK(fn.addField(kDebugModeNames[i], i));
        VORLAN_CHECK(fn.setKeyable(true));
    } else {
        MFnNumericAttribute fn;
        const bool boolean = row.type == LocatorAttributeType::Bool;
        attribute = fn.create(row.longName, row.shortName,
                              boolean ? MFnNumericData::kBoolean : MFnNumericData::kDouble, row.defaultValue,
                              &status);
        VORLAN_CHECK(status);
        // Only Double rows get limits, such as 0.5 to 6.0 for lineWidth; a Bool row's range is
        // ignored.
        if (!boolean) {
            VORLAN_CHECK(fn.setMin(row.minimum));
            VORLAN_CHECK(fn.setMax(row.maximum));
        }
        VORLAN_CHECK(fn.setKeyable(true));
    }
    VORLAN_CHECK(MPxNode::addAttribute(attribute));
    return MStatus::kSuccess;
}

}  // namespace

VorlanDebugLocator::~VorlanDebugLocator() = default;

void* VorlanDebugLocator::creator() {
    return new VorlanDebugLocator;
}

MStatus VorlanDebugLocator::initialize() {
    MStatus status;
    MFnMessageAttribute message;
    vorlanNode = message.create("vorlanNode", "vln", &status);
    VORLAN_CHECK(status);
    VORLAN_CHECK(message.setStorable(false));
    VORLAN_CHECK(message.setKeyable(false));
    VORLAN_CHECK(addAttribute(vorlanNode));
    for (const LocatorAttribute& row : kLocatorAttributes) VORLAN_CHECK(createAttribute(row));
    return MStatus::kSuccess;
}

// Reporting no bounds keeps Maya from culling by the box below, which is empty and says nothing of
// where islands are drawn.
bool VorlanDebugLocator::isBounded() const {
    return false;
}

MBoundingBox VorlanDebugLocator::boundingBox() const {
    return MBoundingBox();
}

}  // namespace vorlan
