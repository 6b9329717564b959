// MDGModifier with DAG edits: creation under a parent and reparenting.
#pragma once

#include <maya/MDGModifier.h>

class MDagModifier : public MDGModifier {
public:
    MDagModifier() = default;
    ~MDagModifier() override = default;

    // These hide MDGModifier's createNode forms, as in the SDK (so createNode("transform") is
    // not ambiguous). A shape type without a parent gets a new transform, which is returned.
    MObject createNode(const MString& type, const MObject& parent = MObject::kNullObj,
                       MStatus* ReturnStatus = NULL);
    MObject createNode(const MTypeId& typeId, const MObject& parent = MObject::kNullObj,
                       MStatus* ReturnStatus = NULL);
    // Moves node under newParent (null: under the world), replacing its parents.
    MStatus reparentNode(const MObject& node, const MObject& newParent = MObject::kNullObj);
};
