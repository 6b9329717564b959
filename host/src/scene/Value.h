// A value tree: what one attribute holds in one node. Numbers sit in a small union whose active
// member follows the attribute's numeric kind (so data handles can return references of the
// right type); typed data is a data object; compounds hold one child value per child attribute;
// arrays hold their elements by logical index. Copying a value deep-copies its data objects, as
// the host copies data along connections.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MTypes.h>

namespace vorlanhost {

struct Value {
    union Number {
        double d[4];
        float f[4];
        int i[4];
        short s[4];
        bool b;
        char c;
        MInt64 l;
    };
    Number num{};
    MString str;
    MObject data;
    std::vector<Value> children;
    std::map<unsigned int, Value> elements;

    Value() { num.d[0] = num.d[1] = num.d[2] = num.d[3] = 0.0; }
    Value(const Value& o);
    Value(Value&&) = default;
    Value& operator=(const Value& o);
    Value& operator=(Value&&) = default;
};

// A node's data block: one value per top-level attribute.
using Store = std::map<const AttrDef*, Value>;

}  // namespace vorlanhost
