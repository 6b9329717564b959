/*
 * Answers questions about the shape of an attribute definition and builds the values that nodes
 * start from. makeValue and makeElementValue call each other down the children, so a compound's
 * value lists its children in definition order. The evaluator's locate depends on that order,
 * because it uses childIndex as the index into Value::children.
 */
#include "scene/AttrDef.h"

#include <atomic>

#include "scene/DataObjects.h"
#include "scene/NumericValue.h"

namespace vorlanhost {

namespace {
std::atomic<unsigned long> nextSerial{1};
}

AttrDef::AttrDef() : serial(nextSerial++) {}

MFn::Type AttrDef::apiType() const {
    switch (kind) {
        case AttrKind::Numeric:
            return MFn::kNumericAttribute;
        case AttrKind::Typed:
            return MFn::kTypedAttribute;
        case AttrKind::Enum:
            return MFn::kEnumAttribute;
        case AttrKind::Message:
            return MFn::kMessageAttribute;
        case AttrKind::Compound:
            return numericCompound ? MFn::kNumericAttribute : MFn::kCompoundAttribute;
        case AttrKind::Matrix:
            return MFn::kMatrixAttribute;
    }
    return MFn::kAttribute;
}

// A numeric compound gives 0 as well, because its kind is Compound; its numbers are held by its
// children.
int AttrDef::components() const {
    if (kind == AttrKind::Enum) return 1;
    if (kind != AttrKind::Numeric) return 0;
    return componentCount(numericType);
}

int AttrDef::childIndex(const AttrDef* child) const {
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == child) return static_cast<int>(i);
    return -1;
}

const AttrDef* AttrDef::root() const {
    const AttrDef* a = this;
    while (a->parent) a = a->parent;
    return a;
}

void AttrDef::collect(std::vector<const AttrDef*>& out) const {
    out.push_back(this);
    for (const auto& c : children) c->collect(out);
}

Value AttrDef::makeElementValue() const {
    Value v = defaultValue;
    if (kind == AttrKind::Compound) {
        v.children.reserve(children.size());
        for (const auto& c : children) v.children.push_back(c->makeValue());
    }
    // Without a default, each call makes its own MatrixData, so two fresh values do not share one
    // matrix object.
    if (kind == AttrKind::Matrix && v.data.isNull()) v.data = MObject(std::make_shared<MatrixData>());
    return v;
}

Value AttrDef::makeValue() const {
    return array ? Value() : makeElementValue();
}

}  // namespace vorlanhost
