// MDataBlock, MDataHandle, MArrayDataHandle, MArrayDataBuilder, MDGContext, MEvaluationNode.
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDGContext.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEvaluationNode.h>
#include <maya/MPlug.h>

#include "scene/DataObjects.h"
#include "scene/Evaluation.h"
#include "scene/NumericValue.h"
#include "session/Host.h"

using vorlanhost::AttrDef;
using vorlanhost::AttrKind;
using vorlanhost::Node;
using vorlanhost::PlugPath;
using vorlanhost::PlugStep;
using vorlanhost::Value;

// --- contexts -----------------------------------------------------------------------------------

MDGContext MDGContext::fsNormal;

// A default context holds no state_, and that null pointer is exactly what isNormal() tests.
MDGContext::MDGContext() = default;
// Each timed context gets a fresh state, so two contexts built for the same time still count as
// different in isCurrent().
MDGContext::MDGContext(const MTime& when)
    : state_(std::make_shared<vorlanhost::DataBlockState>()), time_(when) {
    // The time is held twice: time_ answers getTime(), while the copy in the state lets the
    // constructor below rebuild a context from the shared pointer alone.
    state_->time = when;
}
// Shares the given state instead of copying it. A null pointer gives a normal context whose time_
// keeps its default.
MDGContext::MDGContext(std::shared_ptr<vorlanhost::DataBlockState> state) : state_(std::move(state)) {
    if (state_) time_ = state_->time;
}
bool MDGContext::isNormal(MStatus* st) const {
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return !state_;
}
// Compares state pointers, not times. Two normal contexts match because both pointers are null.
bool MDGContext::isCurrent(MStatus* st) const {
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return vorlanhost::Host::get().currentContext.state_ == state_;
}
MStatus MDGContext::getTime(MTime& out) const {
    out = time_;
    return MStatus::kSuccess;
}
const MDGContext MDGContext::current() {
    return vorlanhost::Host::get().currentContext;
}
// Hands back the context it replaced. Nothing restores that one automatically, so a caller who
// wants it back must call makeCurrent() on the returned object.
const MDGContext MDGContext::makeCurrent(MStatus* st) const {
    vorlanhost::Host& host = vorlanhost::Host::get();
    // This has to be a copy taken before the assignment below, which overwrites the host's
    // context.
    const MDGContext previous = host.currentContext;
    host.currentContext = *this;
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return previous;
}

// --- data handles -------------------------------------------------------------------------------

MDataHandle::MDataHandle(Node* node, std::shared_ptr<vorlanhost::DataBlockState> ctx, Value* value,
                         const AttrDef* attr, std::vector<PlugStep> path, std::shared_ptr<Value> owned)
    : node_(node),
      ctx_(std::move(ctx)),
      value_(value),
      attr_(attr),
      path_(std::move(path)),
      owned_(std::move(owned)) {}

namespace {
// Reads through an invalid handle land here instead of crashing, as the host's do.
Value& sink() {
    // One scratch value per thread, so invalid handles on different threads do not write to the
    // same memory. It keeps what was last stored in it, so a read through an invalid handle need
    // not give zero.
    thread_local Value v;
    return v;
}
// Returns the matrix payload of a value. If the data is empty or of another kind it is replaced by
// a new MatrixData, so even a read through asMatrix() can change the value.
vorlanhost::MatrixData& matrixData(Value& v) {
    auto* m = vorlanhost::as<vorlanhost::MatrixData>(v.data);
    if (!m) {
        v.data = MObject(std::make_shared<vorlanhost::MatrixData>());
        m = vorlanhost::as<vorlanhost::MatrixData>(v.data);
    }
    return *m;
}
}  // namespace

// Expands to an lvalue, so the same expression serves the getters that return references and the
// setters that assign.
#define HVAL (value_ ? *value_ : sink())

// The reference getters expose the storage itself, so assigning to the result writes the value.
// They do not convert: each reads the slot of its own C++ type whatever the attribute's type is.
// Use asGenericDouble() when the type is not known in advance.
double& MDataHandle::asDouble() const {
    return HVAL.num.d[0];
}
int& MDataHandle::asInt() const {
    return HVAL.num.i[0];
}
short& MDataHandle::asShort() const {
    return HVAL.num.s[0];
}
float& MDataHandle::asFloat() const {
    return HVAL.num.f[0];
}
bool& MDataHandle::asBool() const {
    return HVAL.num.b;
}
char& MDataHandle::asChar() const {
    return HVAL.num.c;
}
MInt64& MDataHandle::asInt64() const {
    return HVAL.num.l;
}
MString& MDataHandle::asString() const {
    return HVAL.str;
}
MMatrix& MDataHandle::asMatrix() const {
    return matrixData(HVAL).value;
}
float3& MDataHandle::asFloat3() const {
    // Views the first three floats of the numeric storage as one array, without a copy, so writes
    // through the result land in the value.
    return *reinterpret_cast<float3*>(HVAL.num.f);
}
double3& MDataHandle::asDouble3() const {
    return *reinterpret_cast<double3*>(HVAL.num.d);
}
MVector MDataHandle::asVector() const {
    // A numeric compound keeps its components in child values, not in its own num, so each one is
    // read from its child using that child's numeric type. Children holding 1, 2 and 3 give the
    // vector (1, 2, 3). Anything else falls through to the three doubles in num.
    if (attr_ && attr_->numericCompound && value_ && value_->children.size() >= 3) {
        MVector r;
        for (int i = 0; i < 3; ++i)
            r[i] = vorlanhost::numberOf(attr_->children[i]->numericType, value_->children[i], 0);
        return r;
    }
    return MVector(HVAL.num.d[0], HVAL.num.d[1], HVAL.num.d[2]);
}
MFloatVector MDataHandle::asFloatVector() const {
    return MFloatVector(HVAL.num.f[0], HVAL.num.f[1], HVAL.num.f[2]);
}
// Reads component 0 according to the attribute's declared type. Without an attribute, a value or
// any numeric component the result is 0.0, which looks the same as a stored zero.
double MDataHandle::asGenericDouble() const {
    if (!attr_ || !value_ || attr_->components() == 0) return 0.0;
    return vorlanhost::numberOf(attr_->numericType, *value_, 0);
}

// Gives a null object unless the data really is a mesh. The mesh's matrix is not applied to the
// points here; it is available from geometryTransformMatrix().
MObject MDataHandle::asMesh() const {
    if (!value_ || !vorlanhost::as<vorlanhost::MeshData>(value_->data)) return MObject();
    return value_->data;
}
MObject MDataHandle::asMeshTransformed() const {
    const auto* mesh = value_ ? vorlanhost::as<vorlanhost::MeshData>(value_->data) : nullptr;
    if (!mesh) return MObject();
    // The matrix is reset further down, so that must happen on a new MeshData and not on the one
    // held by the value.
    auto copy = std::make_shared<vorlanhost::MeshData>(*mesh);
    if (copy->matrix != MMatrix::identity) {
        // Points are row vectors, so the matrix goes on the right: with a translation of (5, 0, 0)
        // the point (1, 2, 3) becomes (6, 2, 3).
        for (MPoint& p : copy->geometry().points) p = p * copy->matrix;
        // The points were edited in place, so the geometry has to be told once the loop is done.
        copy->geometry().pointsChanged();
        // The transform is now part of the points. Keeping the matrix would make a reader that
        // applies it transform them twice.
        copy->matrix = MMatrix();
    }
    return MObject(copy);
}
MObject MDataHandle::data() {
    if (!value_) return MObject();
    // String attributes keep their text in str, not in data, so it is wrapped in a new StringData.
    // Editing that object does not reach the value; setMObject() does the reverse and unwraps it.
    if (attr_ && attr_->kind == AttrKind::Typed && attr_->dataType == MFnData::kString) {
        auto s = std::make_shared<vorlanhost::StringData>();
        s->value = value_->str;
        return MObject(s);
    }
    return value_->data;
}
// The reference points either into the mesh held by the value or to the shared identity, so it
// must not outlive that mesh.
const MMatrix& MDataHandle::geometryTransformMatrix() const {
    if (value_)
        if (const auto* mesh = vorlanhost::as<vorlanhost::MeshData>(value_->data)) return mesh->matrix;
    return MMatrix::identity;
}
// Enums report kNumeric because they are stored as numbers. Compounds, numeric ones included, fall
// to the default case and report kInvalid.
MFnData::Type MDataHandle::type() const {
    if (!attr_) return MFnData::kInvalid;
    switch (attr_->kind) {
        case AttrKind::Numeric:
        case AttrKind::Enum:
            return MFnData::kNumeric;
        case AttrKind::Typed:
            return attr_->dataType;
        case AttrKind::Matrix:
            return MFnData::kMatrix;
        default:
            return MFnData::kInvalid;
    }
}
MFnNumericData::Type MDataHandle::numericType() const {
    return attr_ && attr_->components() > 0 ? attr_->numericType : MFnNumericData::kInvalid;
}
bool MDataHandle::isNumeric() const {
    return attr_ && attr_->components() > 0;
}

// The setters only store. They do not touch the dirty state, which is the job of setClean(), and
// on an invalid handle the write goes to the scratch value.
void MDataHandle::setDouble(double x) {
    HVAL.num.d[0] = x;
}
void MDataHandle::setInt(int x) {
    HVAL.num.i[0] = x;
}
void MDataHandle::setShort(short x) {
    HVAL.num.s[0] = x;
}
void MDataHandle::setFloat(float x) {
    HVAL.num.f[0] = x;
}
void MDataHandle::setBool(bool x) {
    HVAL.num.b = x;
}
void MDataHandle::setChar(char x) {
    HVAL.num.c = x;
}
void MDataHandle::setInt64(MInt64 x) {
    HVAL.num.l = x;
}
void MDataHandle::setString(const MString& s) {
    HVAL.str = s;
}
void MDataHandle::setMMatrix(const MMatrix& m) {
    matrixData(HVAL).value = m;
}
void MDataHandle::set3Double(double a, double b, double c) {
    HVAL.num.d[0] = a, HVAL.num.d[1] = b, HVAL.num.d[2] = c;
}
void MDataHandle::set3Float(float a, float b, float c) {
    HVAL.num.f[0] = a, HVAL.num.f[1] = b, HVAL.num.f[2] = c;
}
MStatus MDataHandle::setMObject(const MObject& data) {
    if (!value_) return MStatus::kInvalidParameter;
    // Text is moved into str, where asString() and data() look for it; the data member stays as it
    // was.
    if (const auto* s = vorlanhost::as<vorlanhost::StringData>(data)) {
        value_->str = s->value;
        return MStatus::kSuccess;
    }
    // A null object is accepted and clears the data. An object that is not a DataObject is refused
    // before anything changes.
    if (!data.isNull() && !vorlanhost::as<vorlanhost::DataObject>(data)) return MStatus::kInvalidParameter;
    value_->data = data;
    return MStatus::kSuccess;
}
MStatus MDataHandle::copy(const MDataHandle& src) {
    if (!value_ || !src.value_) return MStatus::kInvalidParameter;
    // Two handles may point at the same Value, in which case there is nothing to copy. Otherwise
    // the whole Value is assigned, not just the slot of one type.
    if (value_ != src.value_) *value_ = *src.value_;
    return MStatus::kSuccess;
}
// Builds the element's path by putting the index on the last step: a path ending in the array
// attribute with no index becomes one ending in index 4. The attribute stays the same, since an
// element shares its array's definition. owned_ is passed on because the element may live inside
// that temporary value.
MDataHandle MDataHandle::elementHandle(unsigned int index, Value* element, MStatus* st) const {
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    std::vector<PlugStep> p = path_;
    if (!p.empty()) p.back().index = static_cast<int>(index);
    return MDataHandle(node_, ctx_, element, attr_, p, owned_);
}
void MDataHandle::setClean() {
    // Marking is done only for the normal context, which is the one with a null ctx_. A handle
    // from a timed context leaves the node's dirty state alone.
    if (node_ && !ctx_ && !path_.empty()) vorlanhost::markClean(*node_, path_);
}
MDataHandle MDataHandle::child(const MObject& attr) {
    const AttrDef* c = vorlanhost::as<AttrDef>(attr);
    if (!value_ || !attr_ || !c) return MDataHandle();
    const int i = attr_->childIndex(c);
    // Only a direct child is accepted; for any other attribute the result is an empty handle.
    if (i < 0) return MDataHandle();
    // The value may hold fewer children than the definition. The missing ones are appended with
    // their defaults and those present are kept: with 1 of 3 present, k runs over 1 and 2. Growing
    // the vector can move the children, so the pointer to child i is taken only afterwards.
    if (value_->children.size() != attr_->children.size()) {
        for (size_t k = value_->children.size(); k < attr_->children.size(); ++k)
            value_->children.push_back(attr_->children[k]->makeValue());
    }
    std::vector<PlugStep> p = path_;
    // The child step starts without an index. If the child is itself an array, elementHandle()
    // fills the index in later.
    p.push_back(PlugStep{c, PlugStep::kNoIndex});
    return MDataHandle(node_, ctx_, &value_->children[i], c, p, owned_);
}

// --- array handles --------------------------------------------------------------------------------

MArrayDataHandle::MArrayDataHandle(const MDataHandle& handle, MStatus* st) : array_(handle) {
    // A failed check only sets the status. The object is still built around the handle, so the
    // caller has to look at st.
    const bool ok = handle.attr() && handle.attr()->array;
    VORLANHOST_SET_STATUS(st, ok ? MStatus::kSuccess : MStatus::kInvalidParameter);
}

// Takes the logical index, the key in the elements map, while position_ counts the existing
// elements in key order. With elements 2, 5 and 9, jumpToElement(5) sets position 1, and
// jumpToArrayElement(1) reaches the same element. A missing index leaves the position unchanged.
MStatus MArrayDataHandle::jumpToElement(unsigned int index) {
    if (!array_.value()) return MStatus::kInvalidParameter;
    const auto& el = array_.value()->elements;
    const auto it = el.find(index);
    if (it == el.end()) return MStatus::kInvalidParameter;
    position_ = static_cast<unsigned int>(std::distance(el.begin(), it));
    return MStatus::kSuccess;
}
MStatus MArrayDataHandle::jumpToArrayElement(unsigned int position) {
    if (!array_.value() || position >= array_.value()->elements.size()) return MStatus::kInvalidParameter;
    position_ = position;
    return MStatus::kSuccess;
}
MStatus MArrayDataHandle::next() {
    if (!array_.value() || position_ + 1 >= array_.value()->elements.size()) {
        // Moves to one past the end, so current() and elementIndex() refuse until the next jump.
        // With 3 elements and position 2, the position becomes 3 and the call returns kFailure.
        position_ = array_.value() ? static_cast<unsigned int>(array_.value()->elements.size()) : 0;
        return MStatus::kFailure;
    }
    ++position_;
    return MStatus::kSuccess;
}
namespace {

// The element at `position` of an array value, stepping forward from the one reached last when
// that is still where it was (same element count, at or before `position`): a walk in order costs
// a lookup and a step per element rather than a walk from the first element each time.
std::map<unsigned int, vorlanhost::Value>::iterator elementAt(vorlanhost::Value& array, unsigned int position,
                                                              unsigned int& cachedIndex,
                                                              unsigned int& cachedPosition,
                                                              unsigned int& cachedCount, bool& cached) {
    // The position must be below the element count, since the iterator is dereferenced below; both
    // callers check this first.
    auto it = array.elements.begin();
    unsigned int from = 0;
    // With elements 2, 5 and 9 and index 5 cached at position 1, asking for position 2 finds 5 and
    // takes one step to 9. Asking for position 0 starts again from the first element, as the walk
    // only goes forward.
    if (cached && cachedCount == array.elements.size() && cachedPosition <= position) {
        const auto known = array.elements.find(cachedIndex);
        // The count can be unchanged while the cached key is gone, after one removal and one
        // insertion. The walk then starts from the first element.
        if (known != array.elements.end()) it = known, from = cachedPosition;
    }
    // from is at most position, so the unsigned difference cannot wrap.
    std::advance(it, position - from);
    // The key is cached and not the iterator, because an iterator would dangle once its element
    // was erased.
    cachedIndex = it->first;
    cachedPosition = position;
    cachedCount = static_cast<unsigned int>(array.elements.size());
    cached = true;
    return it;
}

}  // namespace

MDataHandle MArrayDataHandle::current(MStatus* st) const {
    Value* arr = array_.value();
    if (!arr || position_ >= arr->elements.size()) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MDataHandle();
    }
    auto it = elementAt(*arr, position_, cachedIndex_, cachedPosition_, cachedCount_, cached_);
    return array_.elementHandle(it->first, &it->second, st);
}
MDataHandle MArrayDataHandle::inputValue(MStatus* st) {
    return current(st);
}
MDataHandle MArrayDataHandle::outputValue(MStatus* st) {
    return current(st);
}
MArrayDataHandle MArrayDataHandle::inputArrayValue(MStatus* st) {
    // Both steps write st and the constructor writes last. When current() fails, its empty handle
    // has no array attribute, so the final status still reports the failure.
    return MArrayDataHandle(current(st), st);
}
MArrayDataHandle MArrayDataHandle::outputArrayValue(MStatus* st) {
    return MArrayDataHandle(current(st), st);
}
// Counts the elements that exist, not the highest index plus one: elements 2, 5 and 9 give 3.
unsigned int MArrayDataHandle::elementCount(MStatus* st) {
    VORLANHOST_SET_STATUS(st, array_.value() ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return array_.value() ? static_cast<unsigned int>(array_.value()->elements.size()) : 0;
}
unsigned int MArrayDataHandle::elementIndex(MStatus* st) {
    Value* arr = array_.value();
    if (!arr || position_ >= arr->elements.size()) {
        VORLANHOST_SET_STATUS(st, MStatus::kFailure);
        return 0xffffffffu;
    }
    auto it = elementAt(*arr, position_, cachedIndex_, cachedPosition_, cachedCount_, cached_);
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return it->first;
}
// The builder works on the same Value as this handle, so its additions and removals take effect at
// once. That is why set() has nothing left to do.
MArrayDataBuilder MArrayDataHandle::builder(MStatus* st) {
    VORLANHOST_SET_STATUS(st, array_.value() ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return MArrayDataBuilder(array_);
}
MStatus MArrayDataHandle::set(MArrayDataBuilder&) {
    return MStatus::kSuccess;
}
MStatus MArrayDataHandle::setAllClean() {
    array_.setClean();
    return MStatus::kSuccess;
}
MStatus MArrayDataHandle::setClean() {
    array_.setClean();
    return MStatus::kSuccess;
}

MArrayDataBuilder::MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int, MStatus* st) {
    // Without a block the builder keeps an empty handle, and its later calls report
    // kInvalidParameter.
    if (!block) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return;
    }
    // Uses the output side of the block, so building an array does not evaluate it first.
    array_ = block->outputValue(attribute, st);
}

MDataHandle MArrayDataBuilder::addElement(unsigned int index, MStatus* st) {
    Value* arr = array_.value();
    const AttrDef* a = array_.attr();
    if (!arr || !a || !a->array) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MDataHandle();
    }
    auto it = arr->elements.find(index);
    // An existing element is returned as it is, not reset to its default. Only a missing index
    // gets a new element value.
    if (it == arr->elements.end()) it = arr->elements.emplace(index, a->makeElementValue()).first;
    // The address of a map element stays valid while others are added, so handles from earlier
    // calls remain usable. It ends when that element is removed.
    return array_.elementHandle(index, &it->second, st);
}
MDataHandle MArrayDataBuilder::addLast(MStatus* st) {
    Value* arr = array_.value();
    // Continues after the highest index, not after the count: elements 2, 5 and 9 give 10, and an
    // empty array gives 0. With no array at all, addElement() reports the error.
    const unsigned int next = arr && !arr->elements.empty() ? arr->elements.rbegin()->first + 1 : 0;
    return addElement(next, st);
}
MStatus MArrayDataBuilder::removeElement(unsigned int index) {
    Value* arr = array_.value();
    // erase() returns how many elements went, so 0 means the index did not exist.
    if (!arr || !arr->elements.erase(index)) return MStatus::kInvalidParameter;
    return MStatus::kSuccess;
}
unsigned int MArrayDataBuilder::elementCount(MStatus* st) const {
    VORLANHOST_SET_STATUS(st, array_.value() ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return array_.value() ? static_cast<unsigned int>(array_.value()->elements.size()) : 0;
}
MStatus MArrayDataBuilder::growArray(unsigned int) {
    return MStatus::kSuccess;
}

// --- data block -----------------------------------------------------------------------------------

MDataHandle MDataBlock::handle(const MPlug& plug, bool evaluate, MStatus* st) {
    // The plug must belong to this block's own node, and its path must be complete, before any
    // value is looked up.
    if (!node_ || plug.nodePtr() != node_ || !vorlanhost::pathComplete(plug.path())) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MDataHandle();
    }
    const auto& ctx = context_.state();
    // Inputs are evaluated, while outputs are only located in the store for this context. Code
    // that fills an output can therefore fetch it without asking for its evaluation.
    Value* v = evaluate
                   ? vorlanhost::evaluate(*node_, plug.path(), ctx)
                   : vorlanhost::locate(*node_, vorlanhost::storeFor(*node_, ctx.get()), plug.path(), true);
    std::shared_ptr<Value> owned;
    // With no stored value the handle gets a default of its own. owned keeps it alive, and writes
    // to it do not reach the node.
    if (!v) {
        owned = std::make_shared<Value>(vorlanhost::defaultFor(plug.path()));
        v = owned.get();
    }
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return MDataHandle(node_, ctx, v, plug.path().back().attr, plug.path(), owned);
}

MDataHandle MDataBlock::inputValue(const MObject& attribute, MStatus* st) {
    return handle(MPlug(node_ ? node_->object() : MObject(), attribute), true, st);
}
MDataHandle MDataBlock::inputValue(const MPlug& plug, MStatus* st) {
    return handle(plug, true, st);
}
MDataHandle MDataBlock::outputValue(const MObject& attribute, MStatus* st) {
    return handle(MPlug(node_ ? node_->object() : MObject(), attribute), false, st);
}
MDataHandle MDataBlock::outputValue(const MPlug& plug, MStatus* st) {
    return handle(plug, false, st);
}
MArrayDataHandle MDataBlock::inputArrayValue(const MObject& attribute, MStatus* st) {
    // The constructor sets st last, so an attribute that is not an array gives kInvalidParameter
    // even when its value was found.
    return MArrayDataHandle(inputValue(attribute, st), st);
}
MArrayDataHandle MDataBlock::inputArrayValue(const MPlug& plug, MStatus* st) {
    return MArrayDataHandle(inputValue(plug, st), st);
}
MArrayDataHandle MDataBlock::outputArrayValue(const MObject& attribute, MStatus* st) {
    return MArrayDataHandle(outputValue(attribute, st), st);
}
MArrayDataHandle MDataBlock::outputArrayValue(const MPlug& plug, MStatus* st) {
    return MArrayDataHandle(outputValue(plug, st), st);
}
MStatus MDataBlock::setClean(const MObject& attribute) {
    return setClean(MPlug(node_ ? node_->object() : MObject(), attribute));
}
MStatus MDataBlock::setClean(const MPlug& plug) {
    if (!node_ || plug.nodePtr() != node_) return MStatus::kInvalidParameter;
    // In a timed context nothing is marked, yet the call still succeeds.
    if (context_.isNormal()) vorlanhost::markClean(*node_, plug.path());
    return MStatus::kSuccess;
}
bool MDataBlock::isClean(const MObject& attribute, MStatus* st) {
    const MPlug plug(node_ ? node_->object() : MObject(), attribute);
    // Returns before node_ is dereferenced below; a block without a node builds its plug on a null
    // object.
    if (plug.isNull()) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return false;
    }
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return !vorlanhost::isDirty(*node_, plug.path());
}
MDGContext MDataBlock::context(MStatus* st) {
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return context_;
}
// Affects later lookups only. Handles already given out keep the state they were made with.
MStatus MDataBlock::setContext(const MDGContext& c) {
    context_ = c;
    return MStatus::kSuccess;
}

// --- evaluation node --------------------------------------------------------------------------------

bool MEvaluationNode::dirtyPlugExists(const MObject& attribute, MStatus* st) const {
    return !dirtyPlug(attribute, st).isNull();
}
MPlug MEvaluationNode::dirtyPlug(const MObject& attribute, MStatus* st) const {
    Node* n = vorlanhost::as<Node>(node_);
    const AttrDef* a = vorlanhost::as<AttrDef>(attribute);
    if (!n || !a) {
        VORLANHOST_SET_STATUS(st, MStatus::kInvalidParameter);
        return MPlug();
    }
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    const PlugPath p = vorlanhost::pathOf(a);
    // A scheduled evaluation node answers from its own recorded list, any other from the node's
    // live dirty set. Both return the first overlapping dirty path, which may differ from the
    // attribute asked for, for instance when they are parent and child.
    if (scheduled_) {
        for (const PlugPath& k : dirtied_)
            if (vorlanhost::overlaps(k, p)) return MPlug(node_, k);
        return MPlug();
    }
    for (const PlugPath& k : n->dirty)
        if (vorlanhost::overlaps(k, p)) return MPlug(node_, k);
    return MPlug();
}
MObject MEvaluationNode::dependencyNode(MStatus* st) const {
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    return node_;
}
MDataBlock MEvaluationNode::datablock(MStatus* st) const {
    VORLANHOST_SET_STATUS(st, MStatus::kSuccess);
    // The block is built with a default, and so normal, context.
    return MDataBlock(vorlanhost::as<Node>(node_), MDGContext());
}
