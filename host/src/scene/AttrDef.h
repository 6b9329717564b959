// Attribute definitions. A definition is shared by every node of its type (static attributes)
// or owned by one node (dynamic attributes). Values live in the nodes, never here.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <maya/MFnAttribute.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>

#include "scene/HostObject.h"
#include "scene/Value.h"

namespace vorlanhost {

enum class AttrKind { Numeric, Typed, Enum, Message, Compound, Matrix };

struct AttrDef : HostObject {
    AttrDef();
    MFn::Type apiType() const override;

    std::string longName, shortName;
    AttrKind kind = AttrKind::Numeric;
    MFnNumericData::Type numericType = MFnNumericData::kInvalid;
    MFnData::Type dataType = MFnData::kInvalid;
    // A compound made with MFnNumericAttribute (point, colour): read and written as numbers.
    bool numericCompound = false;

    bool readable = true, writable = true, connectable = true, storable = true, keyable = false,
         hidden = false;
    bool array = false, usesArrayDataBuilder = false, cached = true, indexMatters = true, internal = false;
    bool affectsAppearance = false, affectsWorldSpace = false, dynamic = false, channelBox = false;
    // An angle: stored (and read by plug-ins) in radians, given and shown in degrees by the
    // setAttr, getAttr and xform commands, as the host's default angular unit is.
    bool angle = false;
    MFnAttribute::DisconnectBehavior disconnectBehavior = MFnAttribute::kNothing;

    // The value a fresh (element) value starts with: numbers, string, data.
    Value defaultValue;
    std::optional<double> min[4], max[4], softMin, softMax;
    std::vector<std::pair<std::string, short>> enumFields;

    std::vector<std::shared_ptr<AttrDef>> children;
    AttrDef* parent = nullptr;
    // Creation order: gives plugs and connections a stable order.
    unsigned long serial = 0;
    // Set once the attribute is added to a node type or node; it can then no longer change shape.
    bool added = false;

    // Number of numeric components (1 to 4; 0 for non-numeric kinds).
    int components() const;
    int childIndex(const AttrDef* child) const;
    // The outermost compound holding this attribute (itself at the top).
    const AttrDef* root() const;
    // This attribute and every descendant, depth first.
    void collect(std::vector<const AttrDef*>& out) const;
    // A fresh value for one instance (one element, for an array attribute).
    Value makeElementValue() const;
    // A fresh value for the attribute itself (an empty array for an array attribute).
    Value makeValue() const;
};

}  // namespace vorlanhost
