// The deformer's settings attributes, made from the core's deformer settings table: one static
// attribute per row, created in row order, and read back into DeformSettings with the clamps
// the table gives.
#pragma once

#include <cstddef>

#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "core/deform/DeformPipeline.h"
#include "core/record/BindData.h"

namespace vorlan {

// The rows up to collisionMode come before the node's painted lists, the island scales after.
enum class SettingGroup { BeforeLists, AfterLists };

// Creates, adds and makes keyable the group's attributes, each affecting outputGeom.
MStatus createSettingAttributes(SettingGroup group);

// The attribute of the table row `row` (null before the node type is initialised).
const MObject& settingAttribute(std::size_t row);

// Reads every setting the evaluation needs: the movement limits and the attachment only when the
// solver runs (they keep their defaults otherwise). A read failure is reported and returned.
MStatus readDeformSettings(MDataBlock& block, const BindData& bind, DeformSettings& settings);

}  // namespace vorlan
