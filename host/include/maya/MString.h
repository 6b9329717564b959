// Text value (UTF-8 bytes). Positions are byte positions.
#pragma once

#include <string>

#include <maya/MStatus.h>

// Wraps one std::string, so lengths count bytes rather than characters. The binary plus operators
// copy the left operand and hand the work to the matching += overload, and the narrower numeric
// readers cast the result of asInt or asDouble. Where a C string is taken inline here, null acts
// as empty text.
class MStringArray;

class MString {
public:
    MString() = default;
    MString(const char* s) : s_(s ? s : "") {}
    // Copies exactly charLength bytes, embedded zeros included, so s must hold that many. The
    // length must not be negative, because the cast turns -1 into the largest size_t.
    MString(const char* s, int charLength) : s_(s ? std::string(s, static_cast<size_t>(charLength)) : "") {}
    MString(const wchar_t* s);
    MString(const MString&) = default;
    MString(MString&&) = default;
    ~MString() = default;

    // The pointer is borrowed from s_: it stops being valid once this string is modified or
    // destroyed.
    const char* asChar() const { return s_.c_str(); }
    const char* asChar(int& charLength) const {
        charLength = static_cast<int>(s_.size());
        return s_.c_str();
    }
    const char* asUTF8() const { return s_.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(s_.size()); }
    unsigned int numChars() const;
    void clear() { s_.clear(); }

    MString& operator=(const MString&) = default;
    MString& operator=(MString&&) = default;
    MString& operator=(const char* s) {
        s_ = s ? s : "";
        return *this;
    }
    MString& operator=(double d);

    MString& operator+=(const MString& o) {
        s_ += o.s_;
        return *this;
    }
    MString& operator+=(const char* s) {
        // Appending a null pointer to a std::string is undefined, so null leaves the text
        // unchanged.
        if (s) s_ += s;
        return *this;
    }
    MString& operator+=(double d);
    MString& operator+=(int i);
    MString& operator+=(unsigned int i);
    MString& operator+=(float f);

    MString operator+(const MString& o) const { return MString(*this) += o; }
    MString operator+(const char* s) const { return MString(*this) += s; }
    MString operator+(double d) const { return MString(*this) += d; }
    friend MString operator+(const char* s, const MString& m) { return MString(s) += m; }

    bool operator==(const MString& o) const { return s_ == o.s_; }
    // Null compares equal to an empty string, matching what the constructor stores for null.
    bool operator==(const char* s) const { return s_ == (s ? s : ""); }
    bool operator!=(const MString& o) const { return s_ != o.s_; }
    bool operator!=(const char* s) const { return !(*this == s); }

    MString& toLowerCase();
    MString& toUpperCase();
    MString substring(int start, int end) const;
    int index(char c) const;
    int rindex(char c) const;
    MStatus split(char c, MStringArray& out) const;

    MStatus set(const char* s) {
        s_ = s ? s : "";
        return MStatus::kSuccess;
    }
    MStatus set(double value);
    MStatus set(double value, int precision);
    bool isInt() const;
    int asInt() const;
    bool isDouble() const;
    double asDouble() const;
    float asFloat() const { return static_cast<float>(asDouble()); }
    // Values outside the range of short lose their high bits: 70000 becomes 4464.
    short asShort() const { return static_cast<short>(asInt()); }
    unsigned int asUnsigned() const { return static_cast<unsigned int>(asInt()); }

    MStatus substitute(const MString& src, const MString& target);
    MStatus substituteFirst(const MString& src, const MString& target);

#ifdef VORLAN_HOST_INTERNALS
    // The host's own access to the bytes, and an order for its maps.
    const std::string& str() const {
        return s_;
    }
    // Orders by byte value, not alphabetically: "Z" (90) sorts before "a" (97).
    bool operator<(const MString& o) const {
        return s_ < o.s_;
    }
#endif

private:
    std::string s_;
};
