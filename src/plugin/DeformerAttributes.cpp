/*
 * Turns the rows of the core's settings table into Maya attributes and reads them back during
 * evaluation. One static array of handles, indexed by table row, joins the two halves: creation
 * fills a group's entries, and reading uses the same index to fetch the value from the data block.
 * Both groups therefore have to be created before settings are read. Reading takes two passes,
 * because whether the solver's own limits are wanted depends on the settings read first.
 */
#include "plugin/DeformerAttributes.h"

#include <array>
#include <cmath>
#include <string_view>

#include <maya/MDataHandle.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPxGeometryFilter.h>
#include <maya/MPxNode.h>

#include "core/deform/DeformerSettingsTable.h"
#include "plugin/StatusCheck.h"

namespace vorlan {
namespace {

// Static attribute handles, as the host's registration model requires: filled once when the
// node type is initialised.
std::array<MObject, kDeformerSettingCount> settingAttributes;

// The group follows from the member a row writes, not from its place in the table, so a new row
// falls into BeforeLists unless it is named here.
bool inGroup(const DeformerSetting& row, SettingGroup group) {
    const bool scale = row.deform.real == &DeformSettings::scaleX ||
                       row.deform.real == &DeformSettings::scaleY ||
                       row.deform.real == &DeformSettings::scaleZ;
    return scale == (group == SettingGroup::AfterLists);
}

// Read only when the solver runs: what limits and pulls back its corrections.
bool solverOnly(const DeformerSetting& row) {
    // A row listed here still holds its default when deformFlags decides whether the solver runs,
    // so a setting that this decision depends on must stay out.
    return row.deform.real == &DeformSettings::maxSlide || row.deform.real == &DeformSettings::maxLift ||
           row.deform.real == &DeformSettings::attachmentStrength;
}

MStatus createAttribute(const DeformerSetting& row, MObject& attribute) {
    MStatus status;
    if (row.type == SettingType::Enum) {
        MFnEnumAttribute fn;
        attribute = fn.create(row.longName, row.shortName, static_cast<short>(row.defaultValue), &status);
        VORLAN_CHECK(status);
        // A field's stored value is its position in enumNames: the third name is saved as 2, so
        // reordering the names changes what saved scenes mean.
        for (std::size_t i = 0; i < row.enumNames.size(); ++i)
            VORLAN_CHECK(fn.addField(row.enumNames[i], static_cast<short>(i)));
        VORLAN_CHECK(fn.setKeyable(true));
    } else {
        MFnNumericAttribute fn;
        const MFnNumericData::Type type =
            row.type == SettingType::Int ? MFnNumericData::kInt : MFnNumericData::kDouble;
        attribute = fn.create(row.longName, row.shortName, type, row.defaultValue, &status);
        VORLAN_CHECK(status);
        // A non-finite bound in the table means no limit on that side.
        if (std::isfinite(row.minimum)) VORLAN_CHECK(fn.setMin(row.minimum));
        if (std::isfinite(row.maximum)) VORLAN_CHECK(fn.setMax(row.maximum));
        VORLAN_CHECK(fn.setKeyable(true));
    }
    VORLAN_CHECK(MPxNode::addAttribute(attribute));
    // Without this link a changed setting would not dirty the output geometry. Maya needs the
    // attribute added to the node first.
    VORLAN_CHECK(MPxNode::attributeAffects(attribute, MPxGeometryFilter::outputGeom));
    return MStatus::kSuccess;
}

MStatus readSetting(MDataBlock& block, std::size_t index, DeformSettings& settings) {
    const DeformerSetting& row = kDeformerSettings[index];
    MStatus status;
    const MDataHandle handle = block.inputValue(settingAttributes[index], &status);
    VORLAN_CHECK(status);
    double value = 0.0;
    switch (row.type) {
        case SettingType::Double:
            value = handle.asDouble();
            break;
        case SettingType::Int:
            value = static_cast<double>(handle.asInt());
            break;
        case SettingType::Enum:
            value = static_cast<double>(handle.asShort());
            break;
    }
    // Ints and enums pass through double as well, so one clamp and one setter serve the three
    // types.
    if (row.clampedOnRead) value = clampSetting(row, value);
    setSettingValue(row, value, settings);
    return MStatus::kSuccess;
}

}  // namespace

MStatus createSettingAttributes(SettingGroup group) {
    for (std::size_t i = 0; i < kDeformerSettingCount; ++i)
        if (inGroup(kDeformerSettings[i], group))
            VORLAN_CHECK(createAttribute(kDeformerSettings[i], settingAttributes[i]));
    return MStatus::kSuccess;
}

const MObject& settingAttribute(std::size_t row) {
    // at() throws for a row outside the table instead of reading past the array.
    return settingAttributes.at(row);
}

MStatus readDeformSettings(MDataBlock& block, const BindData& bind, DeformSettings& settings) {
    // Starting from defaults keeps values of an earlier evaluation out of the rows the second pass
    // may skip.
    settings = DeformSettings{};
    for (std::size_t i = 0; i < kDeformerSettingCount; ++i)
        if (!solverOnly(kDeformerSettings[i])) VORLAN_CHECK(readSetting(block, i, settings));
    if (deformFlags(settings, bind).solverNeeded)
        for (std::size_t i = 0; i < kDeformerSettingCount; ++i)
            if (solverOnly(kDeformerSettings[i])) VORLAN_CHECK(readSetting(block, i, settings));
    return MStatus::kSuccess;
}

}  // namespace vorlan
