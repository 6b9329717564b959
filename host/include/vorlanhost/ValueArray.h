// The one array implementation behind the SDK's array classes (MIntArray, MPointArray, ...).
// Each SDK class derives from ValueArray<T, Self, ConstElement> and adds only its own
// constructors. ConstElement is what indexing a const array gives, as the SDK declares it: the
// value itself for numbers and strings (T), a reference for points, plugs and the other classes
// (const T&, the default).
#pragma once

#include <cstddef>
#include <vector>

#include <maya/MStatus.h>

namespace vorlanhost {

template <class T, class Self, class ConstElement = const T&>
class ValueArray {
public:
    ValueArray() = default;
    ValueArray(unsigned int initialSize, const T& initialValue) : data_(initialSize, initialValue) {}
    ValueArray(const T src[], unsigned int count) : data_(src, src + count) {}

    unsigned int length() const { return static_cast<unsigned int>(data_.size()); }
    MStatus setLength(unsigned int n) {
        data_.resize(n);
        return MStatus::kSuccess;
    }
    MStatus append(const T& v) {
        data_.push_back(v);
        return MStatus::kSuccess;
    }
    MStatus set(const T& v, unsigned int index) {
        if (index >= data_.size()) return MStatus::kFailure;
        data_[index] = v;
        return MStatus::kSuccess;
    }
    MStatus insert(const T& v, unsigned int index) {
        if (index > data_.size()) return MStatus::kFailure;
        data_.insert(data_.begin() + index, v);
        return MStatus::kSuccess;
    }
    MStatus remove(unsigned int index) {
        if (index >= data_.size()) return MStatus::kFailure;
        data_.erase(data_.begin() + index);
        return MStatus::kSuccess;
    }
    MStatus clear() {
        data_.clear();
        return MStatus::kSuccess;
    }
    MStatus copy(const Self& o) {
        data_ = o.data_;
        return MStatus::kSuccess;
    }
    MStatus get(T dest[]) const {
        for (std::size_t i = 0; i < data_.size(); ++i) dest[i] = data_[i];
        return MStatus::kSuccess;
    }
    // Element access is unchecked, as in the host.
    ConstElement operator[](unsigned int i) const { return data_[i]; }
    T& operator[](unsigned int i) { return data_[i]; }

    void setSizeIncrement(unsigned int n) { increment_ = n; }
    unsigned int sizeIncrement() const { return increment_; }

    // The SDK's iterator types are its own classes; plain pointers serve here (use auto).
    T* begin() { return data_.data(); }
    T* end() { return data_.data() + data_.size(); }
    const T* begin() const { return data_.data(); }
    const T* end() const { return data_.data() + data_.size(); }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }

#ifdef VORLAN_HOST_INTERNALS
    // The host's direct access.
    const std::vector<T>& items() const {
        return data_;
    }
    std::vector<T>& items() {
        return data_;
    }
#endif

protected:
    std::vector<T> data_;
    unsigned int increment_ = 0;
};

}  // namespace vorlanhost
