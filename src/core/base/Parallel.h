// The one way the core fans work out. Below its threshold a loop runs in index order on the
// calling thread; from the threshold on it runs tbb::parallel_for over a blocked_range with
// grain size 1 and the automatic partitioner. Bodies must write only the slots of the indices
// they are given, so both ways give bit-identical results; Execution::Serial forces the first
// way so tests can compare the two.
#pragma once

#include <cstddef>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace vorlan {

enum class Execution { Automatic, Serial };

// body(i) for every i in [0, count).
template <class Body>
void forEachIndex(std::size_t count, std::size_t parallelFrom, Execution execution, const Body& body) {
    if (execution == Execution::Serial || count < parallelFrom) {
        for (std::size_t i = 0; i < count; ++i) body(i);
        return;
    }
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, count, 1),
        [&body](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) body(i);
        },
        tbb::auto_partitioner());
}

}  // namespace vorlan
