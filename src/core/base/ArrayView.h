// A read-only view of a contiguous run of records owned elsewhere: what std::span<const T> gives
// in later standards. Views handed out by shapes and pair geometries stay valid as long as
// their owner is not modified.
#pragma once

#include <cstddef>

namespace vorlan {

template <typename T>
struct ArrayView {
    const T* first = nullptr;
    std::size_t count = 0;

    const T* begin() const { return first; }
    const T* end() const { return first + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T& operator[](std::size_t i) const { return first[i]; }
};

}  // namespace vorlan
