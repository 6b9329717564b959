// Reading and writing the numbers of a value according to its numeric kind.
#pragma once

#include <maya/MFnNumericData.h>

#include "scene/Value.h"

namespace vorlanhost {

// Valid values of c in the functions below run from 0 to this count minus 1. Kinds not listed,
// such as kDouble and kBoolean, are scalars and count as 1; kInvalid gives 0.
inline int componentCount(MFnNumericData::Type t) {
    switch (t) {
        case MFnNumericData::k2Short:
        case MFnNumericData::k2Long:
        case MFnNumericData::k2Float:
        case MFnNumericData::k2Double:
            return 2;
        case MFnNumericData::k3Short:
        case MFnNumericData::k3Long:
        case MFnNumericData::k3Float:
        case MFnNumericData::k3Double:
            return 3;
        case MFnNumericData::k4Double:
            return 4;
        case MFnNumericData::kInvalid:
            return 0;
        default:
            return 1;
    }
}

// Picks the union member from t, so t must be the kind the value was written with. setNumberOf
// uses the same mapping, and the two must change together. c is not range checked, and is ignored
// for kinds stored as one scalar.
inline double numberOf(MFnNumericData::Type t, const Value& v, int c) {
    switch (t) {
        case MFnNumericData::kBoolean:
            return v.num.b ? 1.0 : 0.0;
        case MFnNumericData::kByte:
        case MFnNumericData::kChar:
            return v.num.c;
        case MFnNumericData::kShort:
        case MFnNumericData::k2Short:
        case MFnNumericData::k3Short:
            return v.num.s[c];
        case MFnNumericData::kLong:
        case MFnNumericData::k2Long:
        case MFnNumericData::k3Long:
            return v.num.i[c];
        case MFnNumericData::kInt64:
        case MFnNumericData::kAddr:
            // A double holds every integer exactly only up to 2^53, so larger 64-bit values may be
            // rounded.
            return static_cast<double>(v.num.l);
        case MFnNumericData::kFloat:
        case MFnNumericData::k2Float:
        case MFnNumericData::k3Float:
            return v.num.f[c];
        default:
            return v.num.d[c];
    }
}

// Integer kinds truncate toward zero, as a C cast does; booleans are "not zero".
inline void setNumberOf(MFnNumericData::Type t, Value& v, int c, double x) {
    // For example, 2.9 stored as kShort becomes 2 and -2.9 becomes -2, while 0.25 stored as
    // kBoolean becomes true. For integer kinds the truncated x must fit the target type, as C++
    // leaves other casts undefined.
    switch (t) {
        case MFnNumericData::kBoolean:
            v.num.b = x != 0.0;
            break;
        case MFnNumericData::kByte:
        case MFnNumericData::kChar:
            v.num.c = static_cast<char>(x);
            break;
        case MFnNumericData::kShort:
        case MFnNumericData::k2Short:
        case MFnNumericData::k3Short:
            v.num.s[c] = static_cast<short>(x);
            break;
        case MFnNumericData::kLong:
        case MFnNumericData::k2Long:
        case MFnNumericData::k3Long:
            v.num.i[c] = static_cast<int>(x);
            break;
        case MFnNumericData::kInt64:
        case MFnNumericData::kAddr:
            v.num.l = static_cast<MInt64>(x);
            break;
        case MFnNumericData::kFloat:
        case MFnNumericData::k2Float:
        case MFnNumericData::k3Float:
            v.num.f[c] = static_cast<float>(x);
            break;
        default:
            v.num.d[c] = x;
            break;
    }
}

}  // namespace vorlanhost
