// What the pair tests remember about one pair of island shapes between tests: the projections of
// both shapes on the pair's separating-axis candidates (so that a later test at other offsets is
// one dot product per axis), where the enumeration of candidates stopped, and the axis that last
// separated the pair.
//
// Stored projections are only valid for the two shapes they were computed from; a pair geometry
// is therefore reused only while the pair's shapes are unchanged, and otherwise only its cached
// axis is carried over (as a warm start).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/base/ArrayView.h"
#include "core/base/Math.h"
#include "core/solve/collision/CollisionShape.h"

namespace vorlan {

// The projections of shapes A and B on one axis, both measured from A's first vertex:
// c = A.max - B.min, g = B.max - A.min. With x = axis·(offset B - offset A) the overlap of the
// pair on this axis is min(c - x, g + x); at or below zero the axis separates them.
struct ProjectionEntry {
    Vec3 axis;  // unit
    double c = 0.0;
    double g = 0.0;
};

// Stored entries of one pair: face axes (A's in order, then B's) and edge-pair axes in
// enumeration order. Shared between copies of a pair geometry and never written while shared.
struct ProjectionStorage {
    std::vector<ProjectionEntry> faceEntries;
    std::vector<ProjectionEntry> edgeEntries;
};

// Per ordered pair (a, b), a < b; A is a's shape and B is b's. A default-constructed geometry is a
// new one: nothing stored, nothing cached, separating axes cached when found.
struct PairGeometry {
    // Shared copy-on-write: copying a geometry shares the entries, and the first write through
    // a copy clones them, so the geometry it was copied from never changes. Null reads as empty.
    std::shared_ptr<ProjectionStorage> storage;
    bool reserved = false;         // face capacity has been reserved
    bool complete = false;         // every edge pair has been enumerated with storage on
    bool faceIncomplete = false;   // the budget ran out during face axes: no more face entries are stored
    bool edgeIncomplete = false;   // the budget ran out during edge pairs: no more edge entries are stored
    std::size_t nextFaceAxis = 0;  // next face axis to store, over A's then B's face axes
    std::size_t nextEdgeA = 0;     // next edge pair to enumerate with storage on
    std::size_t nextEdgeB = 0;
    Vec3 cachedAxis;  // the axis that last separated the pair, with its c and g
    double cachedC = 0.0;
    double cachedG = 0.0;
    bool hasCachedAxis = false;
    bool cacheSeparatingAxis = true;    // a test that finds a separating axis stores it above
    bool warmStarted = false;           // cachedAxis came from the previous evaluation's shapes
    bool cachedIntervalsStale = false;  // cachedC and cachedG must be recomputed before use
};

// A geometry for tests that may not create a stored one: it stores nothing, caches nothing and
// makes every test compute and test every axis.
PairGeometry scratchPairGeometry();

// A read-only view of stored entries (empty when the geometry has no storage).
using EntryList = ArrayView<ProjectionEntry>;
inline EntryList storedFaceEntries(const PairGeometry& geometry) {
    if (!geometry.storage) return {};
    return {geometry.storage->faceEntries.data(), geometry.storage->faceEntries.size()};
}
inline EntryList storedEdgeEntries(const PairGeometry& geometry) {
    if (!geometry.storage) return {};
    return {geometry.storage->edgeEntries.data(), geometry.storage->edgeEntries.size()};
}

// True when every axis of the pair is stored: a later test is a pure replay.
inline bool isPairComplete(const Shape& a, const Shape& b, const PairGeometry& geometry) {
    const std::size_t faces = a.faceAxes.size() + b.faceAxes.size();
    return geometry.complete && !geometry.faceIncomplete && !geometry.edgeIncomplete &&
           geometry.nextFaceAxis == faces && storedFaceEntries(geometry).size() == faces;
}

// Writes, copy-on-write. faceCapacity is the face capacity wanted when storage has to be made or
// cloned. reserveFaceEntries only reserves storage the geometry owns alone (or makes new storage
// when faceCapacity is above zero); shared storage gets its capacity when it is cloned.
void reserveFaceEntries(PairGeometry& geometry, std::size_t faceCapacity);
void appendFaceEntry(PairGeometry& geometry, const ProjectionEntry& entry, std::size_t faceCapacity);
void appendEdgeEntry(PairGeometry& geometry, const ProjectionEntry& entry, std::size_t faceCapacity);

}  // namespace vorlan
