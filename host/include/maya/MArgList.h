// The arguments of one command invocation, as parsed from its text: flags ("-name"), quoted
// strings (escapes resolved) and bare words, in order. Readers convert one item on demand and
// fail with kInvalidParameter when it does not convert, kFailure past the end.
#pragma once

#include <vector>

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MVector.h>

class MArgList {
public:
    static constexpr unsigned int kInvalidArgIndex = 0xffffffffu;

    MArgList() = default;
    unsigned int length(MStatus* ReturnStatus = NULL) const;
    MString asString(unsigned int index, MStatus* ReturnStatus = NULL) const;
    int asInt(unsigned int index, MStatus* ReturnStatus = NULL) const;
    double asDouble(unsigned int index, MStatus* ReturnStatus = NULL) const;
    // true/on/yes/1 and false/off/no/0.
    bool asBool(unsigned int index, MStatus* ReturnStatus = NULL) const;
    MStringArray asStringArray(unsigned int& index, MStatus* ReturnStatus = NULL) const;
    MIntArray asIntArray(unsigned int& index, MStatus* ReturnStatus = NULL) const;
    MDoubleArray asDoubleArray(unsigned int& index, MStatus* ReturnStatus = NULL) const;
    MVector asVector(unsigned int& index, unsigned int numElements = 3, MStatus* ReturnStatus = NULL) const;
    MPoint asPoint(unsigned int& index, unsigned int numElements = 3, MStatus* ReturnStatus = NULL) const;
    MMatrix asMatrix(unsigned int& index, MStatus* ReturnStatus = NULL) const;
    // Flag names may be given with or without their leading '-'.
    unsigned int flagIndex(const char* shortFlag, const char* longFlag = NULL) const;
    MStatus get(unsigned int index, MString& ret) const;
    MStatus get(unsigned int index, int& ret) const;
    MStatus get(unsigned int index, double& ret) const;
    MStatus get(unsigned int index, bool& ret) const;

#ifdef VORLAN_HOST_INTERNALS
    MArgList& addArg(const MString& arg);
    MArgList& addArg(int arg);
    MArgList& addArg(double arg);

    // Whether the item was written in quotes (a quoted "-x" is not a flag).
    bool isQuoted(unsigned int index) const {
        return index < quoted_.size() && quoted_[index];
    }
    void append(const MString& text, bool quoted) {
        items_.push_back(text);
        quoted_.push_back(quoted);
    }
#endif

private:
    std::vector<MString> items_;
    std::vector<bool> quoted_;
};
