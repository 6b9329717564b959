// The one way the core fans work out. Below its threshold a loop runs in index order on the
// calling thread; from the threshold on it runs tbb::parallel_for over a blocked_range with
// grain size 1 and the automatic partitioner. Bodies must write only the slots of the indices
// they are given, so both ways give bit-identical results; Execution::Serial forces the first
// way so tests can compare the two.
#pragma once

#include <cstddef>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

// ThreadSanitizer cannot see the synchronisation inside the (uninstrumented) TBB library, so the
// fork and join of a parallel loop are announced to it: everything before the loop happens
// before every body, and every body before what follows the loop. Bodies get no order among
// themselves, so races between them are still reported.
#if defined(__SANITIZE_THREAD__)
#define VORLAN_ANNOTATE_FORK_JOIN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORLAN_ANNOTATE_FORK_JOIN 1
#endif
#endif
#ifdef VORLAN_ANNOTATE_FORK_JOIN
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vorlan {

enum class Execution { Automatic, Serial };

namespace detail {
inline void announceRelease([[maybe_unused]] void* address) {
#ifdef VORLAN_ANNOTATE_FORK_JOIN
    __tsan_release(address);
#endif
}
inline void announceAcquire([[maybe_unused]] void* address) {
#ifdef VORLAN_ANNOTATE_FORK_JOIN
    __tsan_acquire(address);
#endif
}
}  // namespace detail

// body(i) for every i in [0, count).
template <class Body>
void forEachIndex(std::size_t count, std::size_t parallelFrom, Execution execution, const Body& body) {
    if (execution == Execution::Serial || count < parallelFrom) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    char fork = 0, join = 0;
    detail::announceRelease(&fork);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, count, 1),
        [&body, &fork, &join](const tbb::blocked_range<std::size_t>& range) {
            detail::announceAcquire(&fork);
            for (std::size_t i = range.begin(); i != range.end(); ++i) body(i);
            detail::announceRelease(&join);
        },
        tbb::auto_partitioner());
    detail::announceAcquire(&join);
}

}  // namespace vorlan
