/*
 * Gives Value its deep copy: data objects are cloned, and the child and element containers repeat
 * this through Value's own copy operations.
 */
#include "scene/Value.h"

#include "scene/DataObjects.h"

namespace vorlanhost {

namespace {
MObject cloneData(const MObject& data) {
    // Null and objects that are not a DataObject are passed on as they are.
    if (const auto* d = dynamic_cast<const DataObject*>(data.impl().get())) return MObject(d->clone());
    return data;
}
}  // namespace

Value::Value(const Value& o)
    : num(o.num), str(o.str), data(cloneData(o.data)), children(o.children), elements(o.elements) {}

Value& Value::operator=(const Value& o) {
    if (this == &o) return *this;
    num = o.num;
    str = o.str;
    data = cloneData(o.data);
    children = o.children;
    elements = o.elements;
    return *this;
}

}  // namespace vorlanhost
