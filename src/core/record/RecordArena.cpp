#include "core/record/RecordArena.h"

#include <algorithm>
#include <new>

#include "core/base/HugePages.h"

namespace vorlan {

namespace {

// Smallest block: a bind of a few islands should not reserve megabytes. Blocks after the first
// double, so a bind whose lists outgrow the expectation makes only a few more.
constexpr std::size_t kMinBlock = std::size_t{64} << 10;

}  // namespace

RecordArena::RecordArena(std::size_t expectedBytes) : nextBlock_(std::max(expectedBytes, kMinBlock)) {}

RecordArena::~RecordArena() {
    for (const Block& b : blocks_) ::operator delete(b.data);
}

void* RecordArena::allocate(std::size_t bytes, std::size_t alignment) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto aligned = [alignment](char* p) {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        return reinterpret_cast<char*>((address + alignment - 1) & ~(std::uintptr_t{alignment} - 1));
    };
    char* p = cursor_ ? aligned(cursor_) : nullptr;
    if (!p || p > end_ || static_cast<std::size_t>(end_ - p) < bytes) {
        const std::size_t size = std::max(nextBlock_, bytes + alignment);
        blocks_.reserve(blocks_.size() + 1);
        // Untouched until a list is written: reserving a block costs address space only.
        char* data = static_cast<char*>(::operator new(size));
        adviseHugePages(data, size);
        blocks_.push_back({data, size});
        cursor_ = data;
        end_ = data + size;
        nextBlock_ = std::max(kMinBlock, size * 2);
        p = aligned(cursor_);
    }
    cursor_ = p + bytes;
    return p;
}

std::size_t RecordArena::reservedBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::size_t total = 0;
    for (const Block& b : blocks_) total += b.size;
    return total;
}

}  // namespace vorlan
