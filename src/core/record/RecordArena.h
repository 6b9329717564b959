// Memory for the many small lists of a parsed bind (every island's outline, hull, triangles and
// samples): a few large blocks handed out in order, instead of four heap allocations per island.
// A creature of 100k islands holds about 200 MB of such lists. Made one allocation at a time,
// each fresh 4 KiB page costs a fault on first touch, which virtual machines make expensive;
// from large blocks offered to the kernel as huge pages it costs one fault per 2 MiB, and
// releasing the bind frees a few blocks instead of 400k lists.
//
// RecordList<T> is a std::vector whose allocator may point to an arena. Without one it is the
// plain heap, so records made by hand or by the bind builder behave as any vector; plain vectors
// assign to it and compare with it. A list keeps
// its arena alive (shared ownership), so a list moved out of its bind stays valid. A copy of a
// list is made on the plain heap: copies never tie themselves to another bind's arena. Memory
// handed out by an arena is released with the arena, not when a list gives it back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace vorlan {

class RecordArena {
public:
    // `expectedBytes` sizes the first block (a bound on what the lists will hold, or 0).
    explicit RecordArena(std::size_t expectedBytes = 0);
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;
    ~RecordArena();

    void* allocate(std::size_t bytes, std::size_t alignment);
    std::size_t reservedBytes() const;

private:
    struct Block {
        char* data;
        std::size_t size;
    };
    mutable std::mutex mutex_;
    std::vector<Block> blocks_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextBlock_;
};

template <class T>
class RecordAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    RecordAllocator() noexcept = default;
    explicit RecordAllocator(std::shared_ptr<RecordArena> arena) noexcept : arena_(std::move(arena)) {}
    template <class U>
    RecordAllocator(const RecordAllocator<U>& other) noexcept : arena_(other.arena()) {}

    T* allocate(std::size_t n) {
        if (!arena_) return std::allocator<T>{}.allocate(n);
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(arena_->allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!arena_) std::allocator<T>{}.deallocate(p, n);
    }
    // Copies of a list live on the plain heap.
    RecordAllocator select_on_container_copy_construction() const noexcept { return {}; }

    const std::shared_ptr<RecordArena>& arena() const noexcept { return arena_; }

    template <class U>
    bool operator==(const RecordAllocator<U>& o) const noexcept {
        return arena_ == o.arena();
    }
    template <class U>
    bool operator!=(const RecordAllocator<U>& o) const noexcept {
        return arena_ != o.arena();
    }

private:
    std::shared_ptr<RecordArena> arena_;
};

template <class T>
class RecordList : public std::vector<T, RecordAllocator<T>> {
    using Base = std::vector<T, RecordAllocator<T>>;

public:
    using Base::Base;
    RecordList() = default;
    // From a plain vector (what the stages that make records return): the elements are copied.
    RecordList(const std::vector<T>& v) : Base(v.begin(), v.end()) {}
    RecordList& operator=(std::initializer_list<T> values) {
        Base::operator=(values);
        return *this;
    }
    RecordList& operator=(const std::vector<T>& v) {
        this->assign(v.begin(), v.end());
        return *this;
    }
    bool operator==(const std::vector<T>& v) const {
        return std::equal(this->begin(), this->end(), v.begin(), v.end());
    }
    bool operator!=(const std::vector<T>& v) const { return !(*this == v); }
};

}  // namespace vorlan
