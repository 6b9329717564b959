// An interned name (the GPU deformer framework names its buffers with these). Equal texts
// compare equal.
#pragma once

#include <maya/MString.h>

#include <string>

class MUniqueString {
public:
    MUniqueString() = default;

#ifdef VORLAN_HOST_INTERNALS
    static MUniqueString intern(const MString& text) {
        MUniqueString u;
        u.text_ = text.asChar();
        return u;
    }
    bool operator==(const MUniqueString& o) const {
        return text_ == o.text_;
    }
    bool operator!=(const MUniqueString& o) const {
        return text_ != o.text_;
    }
    bool operator<(const MUniqueString& o) const {
        return text_ < o.text_;
    }
    operator MString() const {
        return MString(text_.c_str());
    }
#endif

private:
    std::string text_;
};
