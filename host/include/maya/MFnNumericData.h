// Kinds of numeric attribute values.
#pragma once

#include <maya/MFnData.h>

// Adds to MFnData only the tags that name a numeric value's element type and count.
class MFnNumericData : public MFnData {
public:
    // kInt and kLong are both 7, so one switch cannot have cases for both.
    enum Type {
        kInvalid = 0,
        kBoolean = 1,
        kByte = 2,
        kChar = 3,
        kShort = 4,
        k2Short = 5,
        k3Short = 6,
        kLong = 7,
        kInt = kLong,
        k2Long = 8,
        k2Int = k2Long,
        k3Long = 9,
        k3Int = k3Long,
        kInt64 = 10,
        kFloat = 11,
        k2Float = 12,
        k3Float = 13,
        kDouble = 14,
        k2Double = 15,
        k3Double = 16,
        k4Double = 17,
        kAddr = 18,
        kLast = 19
    };
};
