// Array of MString (see vorlanhost/ValueArray.h for the shared behaviour).
#pragma once

#include <maya/MString.h>
#include <vorlanhost/ValueArray.h>

// Extends the shared array with construction from C strings and a linear search that compares
// text, not addresses.
class MStringArray : public vorlanhost::ValueArray<MString, MStringArray, MString> {
public:
    MStringArray() = default;
    MStringArray(unsigned int initialSize, const MString& initialValue)
        : ValueArray(initialSize, initialValue) {}
    MStringArray(const MString src[], unsigned int count) : ValueArray(src, count) {}
    MStringArray(const char* src[], unsigned int count) {
        // Each pointer goes through MString's constructor, so a null entry becomes empty text.
        for (unsigned int i = 0; i < count; ++i) data_.emplace_back(src[i]);
    }
    int indexOf(const MString& s) const {
        for (size_t i = 0; i < data_.size(); ++i)
            if (data_[i] == s) return static_cast<int>(i);
        // Reached when nothing matched; with duplicates the lowest index was returned.
        return -1;
    }
};
