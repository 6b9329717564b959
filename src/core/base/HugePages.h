// Large buffers that are filled once, front to back (a bind text of a large creature),
// fault in a page per 4 KiB on first touch. Offering the range to the kernel for
// transparent huge pages turns that into a fault per 2 MiB. Advice only: it changes no content
// and is skipped where the kernel or the size does not suit.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vorlan {

inline void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 2 * kHugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// A vector's capacity reserved and offered as huge pages: for the large lists built once, whose
// pages would otherwise fault in one by one.
template <class Vector>
void reserveHugePages(Vector& v, std::size_t count) {
    v.reserve(count);
    adviseHugePages(v.data(), v.capacity() * sizeof(typename Vector::value_type));
}

// Before appending to a vector that grows to a large size: when it is full, its capacity doubles
// (as push_back would) and the new buffer is offered as huge pages.
template <class Vector>
void growHugePages(Vector& v) {
    if (v.size() == v.capacity()) reserveHugePages(v, v.capacity() < 1024 ? 1024 : 2 * v.capacity());
}

}  // namespace vorlan
