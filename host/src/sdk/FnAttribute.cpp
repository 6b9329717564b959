// The attribute function sets: each creates or edits one AttrDef.
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>

#include "scene/AttrDef.h"
#include "scene/DataObjects.h"
#include "scene/NumericValue.h"

using vorlanhost::AttrDef;
using vorlanhost::AttrKind;

// Gives a function set its two attaching constructors. Both go through attach(), so const and
// non-const objects are treated alike.
#define ATTR_CTORS(Cls)                       \
    Cls::Cls(MObject& o, MStatus* rs) {       \
        VORLANHOST_SET_STATUS(rs, attach(o)); \
    }                                         \
    Cls::Cls(const MObject& o, MStatus* rs) { \
        VORLANHOST_SET_STATUS(rs, attach(o)); \
    }

ATTR_CTORS(MFnAttribute)
ATTR_CTORS(MFnNumericAttribute)
ATTR_CTORS(MFnTypedAttribute)
ATTR_CTORS(MFnEnumAttribute)
ATTR_CTORS(MFnMessageAttribute)
ATTR_CTORS(MFnMatrixAttribute)
ATTR_CTORS(MFnCompoundAttribute)

MFn::Type MFnAttribute::type() const {
    return MFn::kAttribute;
}
MFn::Type MFnNumericAttribute::type() const {
    return MFn::kNumericAttribute;
}
MFn::Type MFnTypedAttribute::type() const {
    return MFn::kTypedAttribute;
}
MFn::Type MFnEnumAttribute::type() const {
    return MFn::kEnumAttribute;
}
MFn::Type MFnMessageAttribute::type() const {
    return MFn::kMessageAttribute;
}
MFn::Type MFnCompoundAttribute::type() const {
    return MFn::kCompoundAttribute;
}
MFn::Type MFnMatrixAttribute::type() const {
    return MFn::kMatrixAttribute;
}

// type() decides what a function set may attach to: the base class asks for kAttribute, while the
// numeric one asks for kNumericAttribute.
bool MFnAttribute::compatible(const MObject& o) const {
    return o.hasFn(type());
}
// Null when nothing is attached or the object is not an attribute, so callers have to test it. The
// pointer is not owning; object_ keeps the definition alive.
AttrDef* MFnAttribute::def() const {
    return vorlanhost::as<AttrDef>(object_);
}

// The common first step of the create methods. It leaves this function set attached to the new
// attribute, so the caller can go on through def() to fill in what its kind needs.
MObject MFnAttribute::make(const MString& fullName, const MString& briefName, int kind, MStatus* rs) {
    if (fullName.length() == 0) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        // The old attribute is dropped as well, so setters called after a failed create report
        // failure instead of editing the previous attribute.
        object_ = MObject();
        return MObject();
    }
    auto a = std::make_shared<AttrDef>();
    a->longName = fullName.str();
    // An empty short name falls back to the long one.
    a->shortName = briefName.length() ? briefName.str() : fullName.str();
    a->kind = static_cast<AttrKind>(kind);
    object_ = MObject(a);
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return object_;
}

// The setters fail when nothing is attached. Unlike setArray(), they do not test whether the
// attribute is already on a node type, because a flag does not alter its shape.
#define FLAG_SETTER(Method, field)          \
    MStatus MFnAttribute::Method(bool on) { \
        AttrDef* a = def();                 \
        if (!a) return MStatus::kFailure;   \
        a->field = on;                      \
        return MStatus::kSuccess;           \
    }
FLAG_SETTER(setReadable, readable)
FLAG_SETTER(setWritable, writable)
FLAG_SETTER(setConnectable, connectable)
FLAG_SETTER(setStorable, storable)
FLAG_SETTER(setKeyable, keyable)
FLAG_SETTER(setHidden, hidden)
FLAG_SETTER(setUsesArrayDataBuilder, usesArrayDataBuilder)
FLAG_SETTER(setCached, cached)
FLAG_SETTER(setIndexMatters, indexMatters)
FLAG_SETTER(setAffectsAppearance, affectsAppearance)
FLAG_SETTER(setAffectsWorldSpace, affectsWorldSpace)
FLAG_SETTER(setInternal, internal)
FLAG_SETTER(setChannelBox, channelBox)

MStatus MFnAttribute::setArray(bool on) {
    AttrDef* a = def();
    if (!a) return MStatus::kFailure;
    // The shape of an attribute already on a node type cannot change.
    if (a->added && a->array != on) return MStatus::kFailure;
    a->array = on;
    return MStatus::kSuccess;
}
MStatus MFnAttribute::setDisconnectBehavior(DisconnectBehavior b) {
    AttrDef* a = def();
    if (!a) return MStatus::kFailure;
    a->disconnectBehavior = b;
    return MStatus::kSuccess;
}

// false can mean that the flag is off or that nothing is attached; only the status tells the two
// apart.
#define FLAG_GETTER(Method, field)                                            \
    bool MFnAttribute::Method(MStatus* rs) const {                            \
        AttrDef* a = def();                                                   \
        VORLANHOST_SET_STATUS(rs, a ? MStatus::kSuccess : MStatus::kFailure); \
        return a && a->field;                                                 \
    }
FLAG_GETTER(isReadable, readable)
FLAG_GETTER(isWritable, writable)
FLAG_GETTER(isConnectable, connectable)
FLAG_GETTER(isStorable, storable)
FLAG_GETTER(isKeyable, keyable)
FLAG_GETTER(isHidden, hidden)
FLAG_GETTER(isArray, array)
FLAG_GETTER(usesArrayDataBuilder, usesArrayDataBuilder)
FLAG_GETTER(isCached, cached)
FLAG_GETTER(indexMatters, indexMatters)
FLAG_GETTER(isAffectsWorldSpace, affectsWorldSpace)
FLAG_GETTER(isInternal, internal)
FLAG_GETTER(isDynamic, dynamic)

MFnAttribute::DisconnectBehavior MFnAttribute::disconnectBehavior(MStatus* rs) const {
    AttrDef* a = def();
    VORLANHOST_SET_STATUS(rs, a ? MStatus::kSuccess : MStatus::kFailure);
    return a ? a->disconnectBehavior : kNothing;
}
MString MFnAttribute::name(MStatus* rs) const {
    AttrDef* a = def();
    VORLANHOST_SET_STATUS(rs, a ? MStatus::kSuccess : MStatus::kFailure);
    return a ? MString(a->longName.c_str()) : MString();
}
MString MFnAttribute::shortName(MStatus* rs) const {
    AttrDef* a = def();
    VORLANHOST_SET_STATUS(rs, a ? MStatus::kSuccess : MStatus::kFailure);
    return a ? MString(a->shortName.c_str()) : MString();
}
MObject MFnAttribute::parent(MStatus* rs) const {
    AttrDef* a = def();
    VORLANHOST_SET_STATUS(rs, a ? MStatus::kSuccess : MStatus::kFailure);
    // A top-level attribute gives a null object together with kSuccess.
    return a && a->parent ? a->parent->object() : MObject();
}

// --- numeric ----------------------------------------------------------------------------------

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName,
                                    MFnNumericData::Type unitType, double defaultValue, MStatus* rs) {
    // kInvalid and kLast are the excluded ends of the range. This return comes before make(), so
    // the function set stays attached to whatever it had.
    if (unitType <= MFnNumericData::kInvalid || unitType >= MFnNumericData::kLast) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    MObject o = make(fullName, briefName, static_cast<int>(AttrKind::Numeric), rs);
    // def() is null here when make() refused the name, and rs has been set by then.
    if (AttrDef* a = def()) {
        // The type must be stored before the loop, since components() depends on it. A type with
        // three components gets the same default in each.
        a->numericType = unitType;
        for (int c = 0; c < a->components(); ++c)
            vorlanhost::setNumberOf(unitType, a->defaultValue, c, defaultValue);
        // Numeric attributes start out not keyable; callers turn that on with setKeyable().
        a->keyable = false;
    }
    return o;
}

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName, const MObject& child1,
                                    const MObject& child2, const MObject& child3, MStatus* rs) {
    std::vector<std::shared_ptr<AttrDef>> kids;
    for (const MObject* c : {&child1, &child2, &child3}) {
        // Null children are skipped, so a pair is made by leaving one of the three null.
        if (c->isNull()) continue;
        auto k = vorlanhost::asShared<AttrDef>(*c);
        // A child must be a plain numeric attribute without a parent. All three are checked before
        // any is linked, so a refused call leaves them as they were.
        if (!k || k->kind != AttrKind::Numeric || k->parent) {
            VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
            return MObject();
        }
        kids.push_back(k);
    }
    // A single child does not make a compound.
    if (kids.size() < 2) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    MObject o = make(fullName, briefName, static_cast<int>(AttrKind::Compound), rs);
    AttrDef* a = def();
    // Sets this apart from a general compound. unitType(), the limits, the defaults and
    // MDataHandle::asVector() use the flag to work on the children.
    a->numericCompound = true;
    for (auto& k : kids) {
        // The parent link is a plain pointer while children holds shared pointers. Ownership runs
        // downwards only, so parent and child do not keep each other alive in a cycle.
        k->parent = a;
        a->children.push_back(k);
    }
    return o;
}

namespace {
// Makes three double children and groups them through fn. The names "pos" and "p" with the
// suffixes "XYZ" give posX/pX, posY/pY and posZ/pZ.
MObject makeTriple(MFnNumericAttribute& fn, const MString& full, const MString& brief, const char* suffixes,
                   MStatus* rs) {
    MObject kids[3];
    // A separate function set is used for the children so that fn ends up attached to the
    // compound. It moves on to each new child, and the objects in kids keep the earlier ones
    // alive.
    MFnNumericAttribute childFn;
    for (int i = 0; i < 3; ++i) {
        const MString s(std::string(1, suffixes[i]).c_str());
        kids[i] = childFn.create(full + s, brief + s, MFnNumericData::kDouble, 0.0, rs);
    }
    return fn.create(full, brief, kids[0], kids[1], kids[2], rs);
}
}  // namespace

MObject MFnNumericAttribute::createPoint(const MString& fullName, const MString& briefName, MStatus* rs) {
    return makeTriple(*this, fullName, briefName, "XYZ", rs);
}
MObject MFnNumericAttribute::createColor(const MString& fullName, const MString& briefName, MStatus* rs) {
    // makeTriple() creates double children, which are then switched to float. unitType() therefore
    // reports k3Float here and k3Double for createPoint().
    MObject o = makeTriple(*this, fullName, briefName, "RGB", rs);
    for (auto& c : def()->children) c->numericType = MFnNumericData::kFloat;
    return o;
}

MFnNumericData::Type MFnNumericAttribute::unitType(MStatus* rs) const {
    AttrDef* a = def();
    VORLANHOST_SET_STATUS(rs, a ? MStatus::kSuccess : MStatus::kFailure);
    if (!a) return MFnNumericData::kInvalid;
    // A numeric compound has no type of its own, so one is derived from the first child and the
    // child count. Three children with a float first give k3Float; a first child of any other type
    // gives the double form.
    if (a->numericCompound) {
        const bool isFloat = a->children[0]->numericType == MFnNumericData::kFloat;
        const size_t n = a->children.size();
        return isFloat ? (n == 2 ? MFnNumericData::k2Float : MFnNumericData::k3Float)
                       : (n == 2 ? MFnNumericData::k2Double : MFnNumericData::k3Double);
    }
    return a->numericType;
}

// which is 0 for the minimum, anything else means the maximum. Only the first n slots are written;
// the others keep their earlier limits.
MStatus MFnNumericAttribute::setLimit(int which, const double* v, int n) {
    AttrDef* a = def();
    if (!a) return MStatus::kFailure;
    // At most four limits are stored on the attribute itself. hasMin() and getMin() read slot 0 of
    // these, for compounds too.
    for (int i = 0; i < n && i < 4; ++i) (which == 0 ? a->min : a->max)[i] = v[i];
    // Each child is a scalar attribute and keeps its limit in its own slot 0. setMin(0, 1, 2) on a
    // triple stores all three on the parent and 1 in slot 0 of the second child. With a single
    // value only the first child is given a limit.
    if (a->numericCompound)
        for (int i = 0; i < n && i < static_cast<int>(a->children.size()); ++i)
            (which == 0 ? a->children[i]->min : a->children[i]->max)[0] = v[i];
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::setMin(double a) {
    return setLimit(0, &a, 1);
}
MStatus MFnNumericAttribute::setMin(double a, double b) {
    const double v[] = {a, b};
    return setLimit(0, v, 2);
}
MStatus MFnNumericAttribute::setMin(double a, double b, double c) {
    const double v[] = {a, b, c};
    return setLimit(0, v, 3);
}
MStatus MFnNumericAttribute::setMax(double a) {
    return setLimit(1, &a, 1);
}
MStatus MFnNumericAttribute::setMax(double a, double b) {
    const double v[] = {a, b};
    return setLimit(1, v, 2);
}
MStatus MFnNumericAttribute::setMax(double a, double b, double c) {
    const double v[] = {a, b, c};
    return setLimit(1, v, 3);
}
MStatus MFnNumericAttribute::setSoftMin(double v) {
    // The comma expression assigns and then yields the status. The limit is optional, so this also
    // makes hasSoftMin() true.
    if (AttrDef* a = def()) return a->softMin = v, MStatus::kSuccess;
    return MStatus::kFailure;
}
MStatus MFnNumericAttribute::setSoftMax(double v) {
    if (AttrDef* a = def()) return a->softMax = v, MStatus::kSuccess;
    return MStatus::kFailure;
}
// Looks at slot 0 only, which each setMin() overload fills.
bool MFnNumericAttribute::hasMin(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, def() ? MStatus::kSuccess : MStatus::kFailure);
    return def() && def()->min[0].has_value();
}
bool MFnNumericAttribute::hasMax(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, def() ? MStatus::kSuccess : MStatus::kFailure);
    return def() && def()->max[0].has_value();
}
bool MFnNumericAttribute::hasSoftMin(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, def() ? MStatus::kSuccess : MStatus::kFailure);
    return def() && def()->softMin.has_value();
}
bool MFnNumericAttribute::hasSoftMax(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, def() ? MStatus::kSuccess : MStatus::kFailure);
    return def() && def()->softMax.has_value();
}
MStatus MFnNumericAttribute::getMin(double& v) const {
    // An unset limit is a failure and v is left untouched, so the caller's earlier value survives.
    if (!def() || !def()->min[0]) return MStatus::kFailure;
    v = *def()->min[0];
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::getMax(double& v) const {
    if (!def() || !def()->max[0]) return MStatus::kFailure;
    v = *def()->max[0];
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::getSoftMin(double& v) const {
    if (!def() || !def()->softMin) return MStatus::kFailure;
    v = *def()->softMin;
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::getSoftMax(double& v) const {
    if (!def() || !def()->softMax) return MStatus::kFailure;
    v = *def()->softMax;
    return MStatus::kSuccess;
}

// All setDefault() overloads end here with their values widened to double. setNumberOf() is given
// the attribute's own type, so the overload called need not match that type.
MStatus MFnNumericAttribute::setDefaults(const double* v, int n) {
    AttrDef* a = def();
    if (!a) return MStatus::kFailure;
    if (a->numericCompound) {
        // The count must match exactly, and it is checked before anything is written, so a refused
        // call changes nothing.
        if (n != static_cast<int>(a->children.size())) return MStatus::kInvalidParameter;
        // A compound's defaults live in its children, each written as component 0 in the child's
        // own type.
        for (int i = 0; i < n; ++i)
            vorlanhost::setNumberOf(a->children[i]->numericType, a->children[i]->defaultValue, 0, v[i]);
        return MStatus::kSuccess;
    }
    // Two values for a single-component attribute are refused here, as is one value for a
    // multi-component attribute.
    if (n != a->components()) return MStatus::kInvalidParameter;
    for (int i = 0; i < n; ++i) vorlanhost::setNumberOf(a->numericType, a->defaultValue, i, v[i]);
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::setDefault(bool b) {
    const double v = b;
    return setDefaults(&v, 1);
}
MStatus MFnNumericAttribute::setDefault(int i) {
    const double v = i;
    return setDefaults(&v, 1);
}
MStatus MFnNumericAttribute::setDefault(float f) {
    const double v = f;
    return setDefaults(&v, 1);
}
MStatus MFnNumericAttribute::setDefault(double d) {
    return setDefaults(&d, 1);
}
MStatus MFnNumericAttribute::setDefault(MInt64 i) {
    const double v = static_cast<double>(i);
    return setDefaults(&v, 1);
}
MStatus MFnNumericAttribute::setDefault(char c) {
    const double v = c;
    return setDefaults(&v, 1);
}
MStatus MFnNumericAttribute::setDefault(int a, int b) {
    // Going from int to double inside braces is a narrowing conversion and needs the explicit
    // casts; the float overloads widen and do without.
    const double v[] = {double(a), double(b)};
    return setDefaults(v, 2);
}
MStatus MFnNumericAttribute::setDefault(int a, int b, int c) {
    const double v[] = {double(a), double(b), double(c)};
    return setDefaults(v, 3);
}
MStatus MFnNumericAttribute::setDefault(float a, float b) {
    const double v[] = {a, b};
    return setDefaults(v, 2);
}
MStatus MFnNumericAttribute::setDefault(float a, float b, float c) {
    const double v[] = {a, b, c};
    return setDefaults(v, 3);
}
MStatus MFnNumericAttribute::setDefault(double a, double b) {
    const double v[] = {a, b};
    return setDefaults(v, 2);
}
MStatus MFnNumericAttribute::setDefault(double a, double b, double c) {
    const double v[] = {a, b, c};
    return setDefaults(v, 3);
}
MStatus MFnNumericAttribute::setDefault(double a, double b, double c, double d) {
    const double v[] = {a, b, c, d};
    return setDefaults(v, 4);
}
MStatus MFnNumericAttribute::getDefault(double& d) const {
    AttrDef* a = def();
    // Compounds and enums fail here: a compound's defaults sit in its children, and the enum
    // function set has its own getDefault(). For a multi-component type only the first component
    // is returned.
    if (!a || a->kind != AttrKind::Numeric) return MStatus::kFailure;
    d = vorlanhost::numberOf(a->numericType, a->defaultValue, 0);
    return MStatus::kSuccess;
}

// --- typed --------------------------------------------------------------------------------------

MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, MFnData::Type type,
                                  MObject defaultData, MStatus* rs) {
    // Both ends of the range are excluded, and the return comes before make(), so an attached
    // attribute stays attached.
    if (type <= MFnData::kInvalid || type >= MFnData::kLast) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    MObject o = make(fullName, briefName, static_cast<int>(AttrKind::Typed), rs);
    def()->dataType = type;
    // A null object means no explicit default, so the definition's initial value stays.
    if (!defaultData.isNull()) setDefault(defaultData);
    return o;
}
MObject MFnTypedAttribute::create(const MString&, const MString&, const MTypeId&, MObject, MStatus* rs) {
    // Creating by type id is not supported. Nothing is made and the attached attribute does not
    // change.
    VORLANHOST_SET_STATUS(rs, MStatus::kNotImplemented);
    return MObject();
}
MStatus MFnTypedAttribute::setDefault(const MObject& data) {
    AttrDef* a = def();
    if (!a) return MStatus::kFailure;
    // Strings are handled first because their default goes into str, the same place MDataHandle
    // reads text from.
    if (const auto* s = vorlanhost::as<vorlanhost::StringData>(data)) {
        if (a->dataType != MFnData::kString) return MStatus::kInvalidParameter;
        a->defaultValue.str = s->value;
        return MStatus::kSuccess;
    }
    const auto* d = vorlanhost::as<vorlanhost::DataObject>(data);
    // The data must have exactly the type the attribute was created with. A null object gives a
    // null d and is refused too.
    if (!d || d->dataType() != a->dataType) return MStatus::kInvalidParameter;
    // Stores a clone, so later edits to the caller's object do not change the default.
    a->defaultValue.data = MObject(d->clone());
    return MStatus::kSuccess;
}
MStatus MFnTypedAttribute::getDefault(MObject& data) {
    AttrDef* a = def();
    if (!a) return MStatus::kFailure;
    data = a->defaultValue.data;
    return MStatus::kSuccess;
}
MFnData::Type MFnTypedAttribute::attrType(MStatus* rs) const {
    AttrDef* a = def();
    VORLANHOST_SET_STATUS(rs, a ? MStatus::kSuccess : MStatus::kFailure);
    return a ? a->dataType : MFnData::kInvalid;
}

// --- enum ---------------------------------------------------------------------------------------

MObject MFnEnumAttribute::create(const MString& fullName, const MString& briefName, short defaultValue,
                                 MStatus* rs) {
    MObject o = make(fullName, briefName, static_cast<int>(AttrKind::Enum), rs);
    if (AttrDef* a = def()) {
        // Enum values are held as shorts, so the default goes into the slot that
        // MDataHandle::asShort() reads. It is not checked against the fields, which can only be
        // added after this call.
        a->numericType = MFnNumericData::kShort;
        a->defaultValue.num.s[0] = defaultValue;
    }
    return o;
}
MStatus MFnEnumAttribute::addField(const MString& field, short index) {
    AttrDef* a = def();
    if (!a || field.length() == 0) return MStatus::kInvalidParameter;
    // Names and indices must both be unique, so fieldName() and fieldIndex() each have at most one
    // match. A duplicate leaves the list unchanged.
    for (const auto& f : a->enumFields)
        if (f.first == field.str() || f.second == index) return MStatus::kInvalidParameter;
    a->enumFields.emplace_back(field.str(), index);
    return MStatus::kSuccess;
}
// Accepts any index, whether or not a field uses it; only the overload taking a name requires a
// known field.
MStatus MFnEnumAttribute::setDefault(short index) {
    if (AttrDef* a = def()) return a->defaultValue.num.s[0] = index, MStatus::kSuccess;
    return MStatus::kFailure;
}
MStatus MFnEnumAttribute::setDefault(const MString& field) {
    MStatus st;
    const short i = fieldIndex(field, &st);
    // An unknown name passes on the error from fieldIndex() and leaves the default alone.
    return st ? setDefault(i) : st;
}
MStatus MFnEnumAttribute::getDefault(short& index) const {
    if (AttrDef* a = def()) return index = a->defaultValue.num.s[0], MStatus::kSuccess;
    return MStatus::kFailure;
}
MString MFnEnumAttribute::fieldName(short index, MStatus* rs) const {
    if (AttrDef* a = def())
        for (const auto& f : a->enumFields)
            if (f.second == index) {
                VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
                return MString(f.first.c_str());
            }
    VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
    return MString();
}
short MFnEnumAttribute::fieldIndex(const MString& field, MStatus* rs) const {
    if (AttrDef* a = def())
        for (const auto& f : a->enumFields)
            if (f.first == field.str()) {
                VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
                return f.second;
            }
    VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
    // 0 can also be the index of a real field, so callers need the status to recognise a failed
    // lookup.
    return 0;
}
MStatus MFnEnumAttribute::getMin(short& v) const {
    AttrDef* a = def();
    // Without fields there is no range, and v is left untouched.
    if (!a || a->enumFields.empty()) return MStatus::kFailure;
    v = a->enumFields[0].second;
    // Fields may be added in any order, so all are scanned: indices 5, -1 and 3 give a minimum of
    // -1, and getMax() gives 5.
    for (const auto& f : a->enumFields) v = std::min(v, f.second);
    return MStatus::kSuccess;
}
MStatus MFnEnumAttribute::getMax(short& v) const {
    AttrDef* a = def();
    if (!a || a->enumFields.empty()) return MStatus::kFailure;
    v = a->enumFields[0].second;
    for (const auto& f : a->enumFields) v = std::max(v, f.second);
    return MStatus::kSuccess;
}

// --- message, matrix, compound -----------------------------------------------------------------

MObject MFnMessageAttribute::create(const MString& fullName, const MString& briefName, MStatus* rs) {
    // Only the kind is set; no type or default is filled in for a message.
    return make(fullName, briefName, static_cast<int>(AttrKind::Message), rs);
}

// The Type argument is ignored, so every matrix attribute gets the same kind of storage.
MObject MFnMatrixAttribute::create(const MString& fullName, const MString& briefName, Type, MStatus* rs) {
    MObject o = make(fullName, briefName, static_cast<int>(AttrKind::Matrix), rs);
    // Gives the default a MatrixData from the start, so it already holds a matrix when first read.
    if (AttrDef* a = def()) a->defaultValue.data = MObject(std::make_shared<vorlanhost::MatrixData>());
    return o;
}

// Starts without children; addChild() supplies them, and must do so before the attribute is added
// to a node type.
MObject MFnCompoundAttribute::create(const MString& fullName, const MString& briefName, MStatus* rs) {
    return make(fullName, briefName, static_cast<int>(AttrKind::Compound), rs);
}
MStatus MFnCompoundAttribute::addChild(const MObject& child) {
    AttrDef* a = def();
    auto c = vorlanhost::asShared<AttrDef>(child);
    // Refuses a child that already has a parent, is this compound itself, or has been added to a
    // node type, so an attribute belongs to one parent at most.
    if (!a || !c || c->parent || c.get() == a || c->added) return MStatus::kInvalidParameter;
    // Once the compound is on a node type its shape is fixed, as in setArray(). This gives
    // kFailure, unlike a bad child, which gives kInvalidParameter.
    if (a->added) return MStatus::kFailure;
    c->parent = a;
    // The compound now shares ownership of the child, so it lives on after the caller's object is
    // gone.
    a->children.push_back(c);
    return MStatus::kSuccess;
}
MStatus MFnCompoundAttribute::removeChild(const MObject& child) {
    AttrDef* a = def();
    const AttrDef* c = vorlanhost::as<AttrDef>(child);
    if (!a || !c || a->added) return MStatus::kFailure;
    const int i = a->childIndex(c);
    if (i < 0) return MStatus::kInvalidParameter;
    // Cleared before the erase, which may release the last reference to the child. With no parent
    // left, a child still held elsewhere can be added to another compound.
    a->children[i]->parent = nullptr;
    a->children.erase(a->children.begin() + i);
    return MStatus::kSuccess;
}
unsigned int MFnCompoundAttribute::numChildren(MStatus* rs) const {
    AttrDef* a = def();
    VORLANHOST_SET_STATUS(rs, a ? MStatus::kSuccess : MStatus::kFailure);
    return a ? static_cast<unsigned int>(a->children.size()) : 0;
}
// Children are numbered from 0 in the order they were added. Removing one moves the later ones
// down, so an index should not be kept across removeChild().
MObject MFnCompoundAttribute::child(unsigned int i, MStatus* rs) const {
    AttrDef* a = def();
    if (!a || i >= a->children.size()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return MObject();
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return a->children[i]->object();
}
