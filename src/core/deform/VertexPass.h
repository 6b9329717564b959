// The vertex pass: moves every bound vertex rigidly with its island, by one matrix per island.
//
// The vertex pass reads vertices through a small source interface, so the host's geometry
// iterator, the command-line tool and the benchmarks all drive the same code:
//
//   Sequential source (an iterator; the pass walks it once, or twice when it runs in parallel):
//     void reset();                 back to the first element
//     bool isDone() const;
//     void next();
//     std::int32_t index() const;   the current element's vertex index
//     Point position() const;       its object-space position
//     double weight() const;        paint weight times envelope; asked only for indices in
//                                   [0, vertexCount)
//     void setPosition(const Point&);
//
//   VertexArrays: plain arrays, random access, moved in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/base/Math.h"
#include "core/base/Parallel.h"

namespace vorlan {

// The vertex pass runs in parallel from this many bound vertices and gathered elements on.
constexpr std::size_t kVertexParallelFrom = 20000;

// Everything a vertex needs, reduced to one object-space matrix per island:
// world · scale · pose · normal offset · world inverse. Built once per evaluation.
struct VertexPassContext {
    std::int32_t vertexCount = 0;            // vertices bound (at most scaleIds' length)
    const std::int32_t* scaleIds = nullptr;  // into the bind, which must outlive the pass
    std::vector<Matrix4> matrices;           // one per island
    std::vector<unsigned char> valid;        // one per island: its fit succeeded
};

// Moves one vertex: false, leaving `moved` untouched, when the index is outside
// [0, vertexCount), the weight is not positive, or the vertex's island has no valid pose.
// Otherwise moved = p + (p·C − p)·w with C its island's matrix.
inline bool applyIslandTransform(const VertexPassContext& context, std::int32_t index, const Point& p,
                                 double w, Point& moved) {
    if (index < 0 || index >= context.vertexCount || !(w > 0.0)) return false;
    const std::int32_t k = context.scaleIds[index];
    if (k < 0 || static_cast<std::size_t>(k) >= context.valid.size() ||
        !context.valid[static_cast<std::size_t>(k)])
        return false;
    const auto& c = context.matrices[static_cast<std::size_t>(k)].m;
    const double x = p.x * c[0][0] + p.y * c[1][0] + p.z * c[2][0] + c[3][0];
    const double y = p.x * c[0][1] + p.y * c[1][1] + p.z * c[2][1] + c[3][1];
    const double z = p.x * c[0][2] + p.y * c[1][2] + p.z * c[2][2] + c[3][2];
    moved = Point{p.x + (x - p.x) * w, p.y + (y - p.y) * w, p.z + (z - p.z) * w, p.w};
    return true;
}

enum class VertexPassMode {
    Serial,          // one by one: fewer than kVertexParallelFrom bound vertices
    Parallel,        // gathered (or random access) and run through forEachIndex
    SerialFallback,  // gathered, but fewer than kVertexParallelFrom elements: one by one instead
};

// Plain arrays moved in place: element i is vertex indices[i] (i when indices is null) with
// weight weights[i] (uniformWeight when weights is null). `Points` is indexed like an array and
// gives records with double members x, y, z and w: a Point pointer, or an adapter over the
// host's own point array, whose points are then moved where they lie instead of copied both ways.
template <class Points>
struct BasicVertexArrays {
    const std::int32_t* indices = nullptr;
    Points points{};
    const double* weights = nullptr;
    double uniformWeight = 1.0;
    std::size_t count = 0;
};
using VertexArrays = BasicVertexArrays<Point*>;

template <class Points>
VertexPassMode runVertexPass(const VertexPassContext& context, BasicVertexArrays<Points>& arrays,
                             Execution execution = Execution::Automatic) {
    const bool parallel = static_cast<std::size_t>(context.vertexCount) >= kVertexParallelFrom &&
                          arrays.count >= kVertexParallelFrom;
    const std::size_t parallelFrom = parallel ? kVertexParallelFrom : std::numeric_limits<std::size_t>::max();
    forEachIndex(arrays.count, parallelFrom, execution, [&](std::size_t i) {
        const std::int32_t index =
            arrays.indices != nullptr ? arrays.indices[i] : static_cast<std::int32_t>(i);
        const double w = arrays.weights != nullptr ? arrays.weights[i] : arrays.uniformWeight;
        auto& p = arrays.points[i];
        Point moved;
        if (!applyIslandTransform(context, index, Point{p.x, p.y, p.z, p.w}, w, moved)) return;
        p.x = moved.x;
        p.y = moved.y;
        p.z = moved.z;
    });
    return parallel ? VertexPassMode::Parallel : VertexPassMode::Serial;
}

template <class Source>
VertexPassMode runVertexPass(const VertexPassContext& context, Source& source,
                             Execution execution = Execution::Automatic) {
    auto oneByOne = [&] {
        for (source.reset(); !source.isDone(); source.next()) {
            const std::int32_t index = source.index();
            if (index < 0 || index >= context.vertexCount) continue;
            Point moved;
            if (applyIslandTransform(context, index, source.position(), source.weight(), moved))
                source.setPosition(moved);
        }
    };
    if (static_cast<std::size_t>(context.vertexCount) < kVertexParallelFrom) {
        oneByOne();
        return VertexPassMode::Serial;
    }
    std::vector<std::int32_t> indices;
    std::vector<Point> points;
    std::vector<double> weights;
    for (source.reset(); !source.isDone(); source.next()) {
        const std::int32_t index = source.index();
        indices.push_back(index);
        points.push_back(source.position());
        weights.push_back(index >= 0 && index < context.vertexCount ? source.weight() : 0.0);
    }
    if (indices.size() < kVertexParallelFrom) {
        oneByOne();
        return VertexPassMode::SerialFallback;
    }
    std::vector<unsigned char> changed(indices.size(), 0);
    forEachIndex(indices.size(), kVertexParallelFrom, execution, [&](std::size_t i) {
        Point moved;
        if (applyIslandTransform(context, indices[i], points[i], weights[i], moved)) {
            points[i] = moved;
            changed[i] = 1;
        }
    });
    std::size_t i = 0;
    for (source.reset(); !source.isDone() && i < changed.size(); source.next(), ++i)
        if (changed[i]) source.setPosition(points[i]);
    return VertexPassMode::Parallel;
}

}  // namespace vorlan
