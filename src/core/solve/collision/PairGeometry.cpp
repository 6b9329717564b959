#include "core/solve/collision/PairGeometry.h"

#include <algorithm>

namespace vorlan {

namespace {

// The storage the geometry may write to: made when missing, cloned when shared with another
// geometry. A use count of one cannot grow behind our back: only the holder of a geometry copies
// it, and this geometry is held by the caller alone.
ProjectionStorage& writableStorage(PairGeometry& geometry, std::size_t faceCapacity) {
    if (!geometry.storage) {
        geometry.storage = std::make_shared<ProjectionStorage>();
        geometry.storage->faceEntries.reserve(faceCapacity);
    } else if (geometry.storage.use_count() != 1) {
        const ProjectionStorage& shared = *geometry.storage;
        auto clone = std::make_shared<ProjectionStorage>();
        clone->faceEntries.reserve(std::max(faceCapacity, shared.faceEntries.size()));
        clone->faceEntries.assign(shared.faceEntries.begin(), shared.faceEntries.end());
        clone->edgeEntries = shared.edgeEntries;
        geometry.storage = std::move(clone);
    }
    return *geometry.storage;
}

}  // namespace

PairGeometry scratchPairGeometry() {
    PairGeometry g;
    g.reserved = true;
    g.complete = true;
    g.faceIncomplete = true;
    g.edgeIncomplete = true;
    g.cacheSeparatingAxis = false;
    return g;
}

void reserveFaceEntries(PairGeometry& geometry, std::size_t faceCapacity) {
    if (!geometry.storage) {
        if (faceCapacity > 0) writableStorage(geometry, faceCapacity);
    } else if (geometry.storage.use_count() == 1) {
        geometry.storage->faceEntries.reserve(faceCapacity);
    }
}

void appendFaceEntry(PairGeometry& geometry, const ProjectionEntry& entry, std::size_t faceCapacity) {
    writableStorage(geometry, faceCapacity).faceEntries.push_back(entry);
}

void appendEdgeEntry(PairGeometry& geometry, const ProjectionEntry& entry, std::size_t faceCapacity) {
    writableStorage(geometry, faceCapacity).edgeEntries.push_back(entry);
}

}  // namespace vorlan
