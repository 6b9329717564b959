// MString.
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cwchar>

MString::MString(const wchar_t* s) {
    if (!s) return;
    // Wide text is narrowed through the C library's current locale conversion.
    std::mbstate_t state{};
    const wchar_t* src = s;
    // The first pass has no destination and just counts the bytes, without the terminator; the
    // second fills exactly that many. Text that cannot be converted leaves the string empty.
    const size_t n = std::wcsrtombs(nullptr, &src, 0, &state);
    if (n == static_cast<size_t>(-1)) return;
    s_.resize(n);
    src = s;
    std::wcsrtombs(&s_[0], &src, n, &state);
}

unsigned int MString::numChars() const {
    unsigned int n = 0;
    // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. The two
    // bytes C3 A9 count as one character.
    for (unsigned char c : s_)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace {
// Numbers print like the host's scripting: shortest text that reads back the same double.
std::string formatDouble(double d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    // to_chars writes no terminator, so r.ptr marks the end of the text. 2.0 gives "2" and 0.1
    // gives "0.1".
    return std::string(buf, r.ptr);
}
}  // namespace

MString& MString::operator=(double d) {
    s_ = formatDouble(d);
    return *this;
}
MString& MString::operator+=(double d) {
    s_ += formatDouble(d);
    return *this;
}
MString& MString::operator+=(int i) {
    s_ += std::to_string(i);
    return *this;
}
MString& MString::operator+=(unsigned int i) {
    s_ += std::to_string(i);
    return *this;
}
MString& MString::operator+=(float f) {
    char buf[64];
    // Formatted as a float, not through formatDouble: widened to double, 0.1f would print as
    // 0.10000000149011612 instead of 0.1.
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    s_.append(buf, r.ptr);
    return *this;
}

MString& MString::toLowerCase() {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}
MString& MString::toUpperCase() {
    for (char& c : s_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}
MString MString::substring(int start, int end) const {
    const int n = static_cast<int>(s_.size());
    // Both ends are inclusive byte positions and are clamped to the string: substring(1, 3) of
    // "abcdef" is "bcd". An empty string makes end -1, so the result is empty.
    start = std::max(start, 0);
    end = std::min(end, n - 1);
    if (start > end) return MString();
    return MString(s_.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1)).c_str());
}
int MString::index(char c) const {
    const size_t p = s_.find(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}
int MString::rindex(char c) const {
    const size_t p = s_.rfind(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}
MStatus MString::split(char c, MStringArray& out) const {
    out.clear();
    std::string cur;
    for (char ch : s_) {
        if (ch == c) {
            // Empty pieces are dropped, so "|a||b" split at '|' gives "a" and "b", and an empty
            // string gives no pieces.
            if (!cur.empty()) out.append(MString(cur.c_str()));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) out.append(MString(cur.c_str()));
    return MStatus::kSuccess;
}

MStatus MString::set(double value) {
    s_ = formatDouble(value);
    return MStatus::kSuccess;
}
MStatus MString::set(double value, int precision) {
    char buf[64];
    // Fixed notation with the given number of decimals: 2.5 with precision 3 gives "2.500", where
    // the overload above gives "2.5".
    std::snprintf(buf, sizeof buf, "%.*f", precision, value);
    s_ = buf;
    return MStatus::kSuccess;
}

bool MString::isInt() const {
    int v = 0;
    const char* b = s_.data();
    const char* e = b + s_.size();
    // from_chars does not accept a leading plus, so it is skipped by hand. The whole text must
    // then be consumed and fit an int: "12a", " 12" and an empty string are all refused.
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && b != e;
}
int MString::asInt() const {
    int v = 0;
    const char* b = s_.data();
    const char* e = b + s_.size();
    if (b != e && *b == '+') ++b;
    // Reads as far as the number goes, so "12a" gives 12. Text without a leading number, or one
    // too large for an int, leaves 0; use isInt first to tell these from a real 0.
    std::from_chars(b, e, v);
    return v;
}
bool MString::isDouble() const {
    double v = 0;
    const char* b = s_.data();
    const char* e = b + s_.size();
    if (b != e && *b == '+') ++b;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && b != e;
}
double MString::asDouble() const {
    double v = 0;
    const char* b = s_.data();
    const char* e = b + s_.size();
    if (b != e && *b == '+') ++b;
    std::from_chars(b, e, v);
    return v;
}

MStatus MString::substitute(const MString& src, const MString& target) {
    // An empty src would match at every position without moving pos forward, so the loop below
    // would not end.
    if (src.s_.empty()) return MStatus::kInvalidParameter;
    std::string out;
    size_t pos = 0;
    // The search continues after each hit in the original text, so inserted text is not searched
    // again: replacing "a" by "aa" in "aba" gives "aabaa" and ends.
    for (size_t hit; (hit = s_.find(src.s_, pos)) != std::string::npos; pos = hit + src.s_.size())
        out += s_.substr(pos, hit - pos) + target.s_;
    out += s_.substr(pos);
    s_ = out;
    return MStatus::kSuccess;
}
MStatus MString::substituteFirst(const MString& src, const MString& target) {
    if (src.s_.empty()) return MStatus::kInvalidParameter;
    const size_t hit = s_.find(src.s_);
    // A src that does not occur leaves the string as it is and still counts as success.
    if (hit != std::string::npos) s_.replace(hit, src.s_.size(), target.s_);
    return MStatus::kSuccess;
}
