// MArgList and MSyntax.
#include <maya/MArgList.h>
#include <maya/MSyntax.h>

#include <cmath>
#include <string>

unsigned int MArgList::length(MStatus* rs) const {
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return static_cast<unsigned int>(items_.size());
}

// Bounds check shared by the single-item readers. It uses the caller's index and rs, makes the
// caller return fail with kFailure when index is past the end, and otherwise leaves a reference
// named item in scope.
#define ITEM_OR(fail)                                 \
    if (index >= items_.size()) {                     \
        VORLANHOST_SET_STATUS(rs, MStatus::kFailure); \
        return fail;                                  \
    }                                                 \
    const MString& item = items_[index]

MString MArgList::asString(unsigned int index, MStatus* rs) const {
    ITEM_OR(MString());
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return item;
}
int MArgList::asInt(unsigned int index, MStatus* rs) const {
    ITEM_OR(0);
    // An item that exists but does not parse gives kInvalidParameter, unlike the kFailure of a
    // missing one.
    if (!item.isInt()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return 0;
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return item.asInt();
}
double MArgList::asDouble(unsigned int index, MStatus* rs) const {
    ITEM_OR(0.0);
    if (!item.isDouble()) {
        VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
        return 0.0;
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return item.asDouble();
}
bool MArgList::asBool(unsigned int index, MStatus* rs) const {
    ITEM_OR(false);
    // Words are tried before numbers: "on" gives true, "0.5" gives true as nonzero, and "maybe"
    // gives false with kInvalidParameter.
    const std::string& s = item.str();
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    if (s == "true" || s == "on" || s == "yes") return true;
    if (s == "false" || s == "off" || s == "no") return false;
    if (item.isDouble()) return item.asDouble() != 0.0;
    VORLANHOST_SET_STATUS(rs, MStatus::kInvalidParameter);
    return false;
}
MStringArray MArgList::asStringArray(unsigned int& index, MStatus* rs) const {
    MStringArray out;
    // Stops at the next flag: an unquoted item longer than one character that starts with '-' and
    // is not a number. So "-5" and a lone "-" are still taken, and index ends on the flag or past
    // the last item.
    while (index < items_.size() && !(items_[index].str().size() > 1 && items_[index].str()[0] == '-' &&
                                      !quoted_[index] && !items_[index].isDouble()))
        out.append(items_[index++]);
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return out;
}
// Leaves index on the first item that is not an integer; finding none at all still gives kSuccess
// and an empty array.
MIntArray MArgList::asIntArray(unsigned int& index, MStatus* rs) const {
    MIntArray out;
    while (index < items_.size() && items_[index].isInt()) out.append(items_[index++].asInt());
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return out;
}
MDoubleArray MArgList::asDoubleArray(unsigned int& index, MStatus* rs) const {
    MDoubleArray out;
    while (index < items_.size() && items_[index].isDouble()) out.append(items_[index++].asDouble());
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return out;
}
MVector MArgList::asVector(unsigned int& index, unsigned int n, MStatus* rs) const {
    MVector v;
    // With n of 2, z keeps its default 0. index moves past each number read, so after a failure it
    // rests on the item that could not be read.
    for (unsigned int i = 0; i < n && i < 3; ++i) {
        MStatus st;
        v[i] = asDouble(index, &st);
        if (!st) {
            VORLANHOST_SET_STATUS(rs, st);
            return MVector();
        }
        ++index;
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return v;
}
MPoint MArgList::asPoint(unsigned int& index, unsigned int n, MStatus* rs) const {
    MPoint p;
    // With n of 3, w keeps MPoint's default 1.
    for (unsigned int i = 0; i < n && i < 4; ++i) {
        MStatus st;
        p[i] = asDouble(index, &st);
        if (!st) {
            VORLANHOST_SET_STATUS(rs, st);
            return MPoint();
        }
        ++index;
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return p;
}
MMatrix MArgList::asMatrix(unsigned int& index, MStatus* rs) const {
    MMatrix m;
    for (int i = 0; i < 16; ++i) {
        MStatus st;
        // Filled row by row: the seventh number, i = 6, goes to m[1][2]. A failure discards the
        // partial matrix and returns the identity.
        m[i / 4][i % 4] = asDouble(index, &st);
        if (!st) {
            VORLANHOST_SET_STATUS(rs, st);
            return MMatrix();
        }
        ++index;
    }
    VORLANHOST_SET_STATUS(rs, MStatus::kSuccess);
    return m;
}
unsigned int MArgList::flagIndex(const char* shortFlag, const char* longFlag) const {
    // Drops one leading dash, so "-r" and "r" find the same flag; null becomes an empty name,
    // which matches nothing.
    auto bare = [](const char* f) {
        std::string s = f ? f : "";
        return !s.empty() && s[0] == '-' ? s.substr(1) : s;
    };
    const std::string s = bare(shortFlag), l = bare(longFlag);
    for (unsigned int i = 0; i < items_.size(); ++i) {
        const std::string& item = items_[i].str();
        // Quoted text is a value even when it starts with a dash.
        if (quoted_[i] || item.size() < 2 || item[0] != '-') continue;
        const std::string name = item.substr(1);
        if ((!s.empty() && name == s) || (!l.empty() && name == l)) return i;
    }
    return kInvalidArgIndex;
}
MStatus MArgList::get(unsigned int index, MString& ret) const {
    MStatus st;
    // ret is overwritten even on failure, here with an empty string and in the overloads below
    // with 0 or false, so callers must check the status.
    ret = asString(index, &st);
    return st;
}
MStatus MArgList::get(unsigned int index, int& ret) const {
    MStatus st;
    ret = asInt(index, &st);
    return st;
}
MStatus MArgList::get(unsigned int index, double& ret) const {
    MStatus st;
    ret = asDouble(index, &st);
    return st;
}
MStatus MArgList::get(unsigned int index, bool& ret) const {
    MStatus st;
    ret = asBool(index, &st);
    return st;
}
MArgList& MArgList::addArg(const MString& arg) {
    append(arg, true);
    return *this;
}
MArgList& MArgList::addArg(int arg) {
    // Numbers are stored as text like the other items and parsed again on reading.
    append(MString(std::to_string(arg).c_str()), false);
    return *this;
}
MArgList& MArgList::addArg(double arg) {
    MString s;
    s.set(arg);
    append(s, false);
    return *this;
}

MStatus MSyntax::addFlag(const char* shortName, const char* longName, MArgType a1, MArgType a2, MArgType a3,
                         MArgType a4, MArgType a5, MArgType a6) {
    const std::string s = shortName ? shortName : "", l = longName ? longName : "";
    if (s.empty() || l.empty()) return MStatus::kInvalidParameter;
    // Each new name is checked against both names of every flag, because either form can look a
    // flag up. With r/radius present, radius/rad is refused.
    for (const Flag& f : flags_)
        if (f.shortName == s || f.longName == l || f.shortName == l || f.longName == s)
            return MStatus::kInvalidParameter;
    Flag f{s, l, {}, false};
    // Unused kNoArg slots are dropped, so args holds just the declared types in order.
    for (MArgType a : {a1, a2, a3, a4, a5, a6})
        if (a != kNoArg) f.args.push_back(a);
    flags_.push_back(f);
    return MStatus::kSuccess;
}
MStatus MSyntax::makeFlagMultiUse(const char* flag) {
    // The flag must have been added first, and the name must match one exactly as addFlag received
    // it.
    const std::string s = flag ? flag : "";
    for (Flag& f : flags_)
        if (f.shortName == s || f.longName == s) {
            f.multiUse = true;
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}
MStatus MSyntax::addArg(MArgType type) {
    args_.push_back(type);
    return MStatus::kSuccess;
}
MStatus MSyntax::setObjectType(MObjectFormat format, unsigned int minimumObjects) {
    // ~0u is the largest unsigned value, so in effect there is no upper limit.
    return setObjectType(format, minimumObjects, ~0u);
}
MStatus MSyntax::setObjectType(MObjectFormat format, unsigned int minimumObjects,
                               unsigned int maximumObjects) {
    // Both ends of the enum are excluded, and a refused call leaves the earlier settings
    // untouched.
    if (format <= kInvalidObjectFormat || format >= kLastObjectFormat || minimumObjects > maximumObjects)
        return MStatus::kInvalidParameter;
    format_ = format;
    minObjects_ = minimumObjects;
    maxObjects_ = maximumObjects;
    return MStatus::kSuccess;
}
