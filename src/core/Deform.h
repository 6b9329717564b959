// The CPU deformation pipeline: from a parsed bind, the current driver points and the deformer's
// settings to moved driven points. Per evaluation it fits one pose per island, lets the solver
// correct island positions when spacing or collision applies, weakens rotations when asked, and
// moves every bound vertex rigidly with its island (scaled per island, pushed along the island's
// driver normal, blended by the vertex weight).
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
#include <utility>
#include <vector>

#include "core/BindData.h"
#include "core/IslandFit.h"
#include "core/IslandPose.h"
#include "core/Math.h"
#include "core/Parallel.h"
#include "core/SolveSettings.h"

namespace vorlan {

// The vertex pass runs in parallel from this many bound vertices and gathered elements on.
constexpr std::size_t kVertexParallelFrom = 20000;

// The deformer's settings after the readers' clamps; defaults are the attribute defaults.
struct DeformSettings {
    double normalOffset = 0.0;
    double rotationStrength = 1.0;   // [0, 1]
    double rotationStability = 1.0;  // [0, 1]
    double scaleX = 1.0, scaleY = 1.0, scaleZ = 1.0;
    double relaxation = 0.0;                // [0, 1]
    std::int32_t relaxationIterations = 4;  // [1, 32]
    double tangentBlend = 0.0;              // [0, 1]
    double collisionScale = 1.0;            // [0, 10]
    double collisionStrength = 0.0;         // [0, 1]
    std::int32_t collisionIterations = 16;  // [1, 32]
    double collisionLift = 0.0;             // [0, 1]
    double collisionSlideBias = 0.0;        // [0, 1]
    double collisionSoftness = 0.05;        // [0, 1]
    std::int16_t collisionMode = 1;         // 0 Radius, 1 Capsule, 2 ConvexHull
    double collisionThickness = 0.01;
    double maxSlide = -1.0;
    double maxLift = -1.0;
    double attachmentStrength = 0.0;
};

// Computed once per evaluation.
struct DeformFlags {
    bool scaling = false;        // some |scale - 1| > 1e-10
    bool relaxOn = false;        // relaxation > 1e-10
    bool collisionOn = false;    // collisionScale and collisionStrength > 1e-10
    bool solverNeeded = false;   // relaxOn with spacing edges, or collisionOn with collision edges
    bool rotationBlend = false;  // rotationStrength < 0.9999999999
};

DeformFlags deformFlags(const DeformSettings& settings, const BindData& bind);

// The solver's record filled from the deformer's settings; fields the deformer does not carry
// keep the record defaults.
SolveSettings solveSettingsFrom(const DeformSettings& settings);

// The frame an island is scaled in: an origin and three unit axes (the island's rest frame
// rows; a row of length <= 1e-10 falls back to the matching world axis).
struct IslandScaleFrame {
    Point origin;  // weighted mean rest point of the samples with weight > 0, else the center
    Vec3 axis1{1.0, 0.0, 0.0};
    Vec3 axis2{0.0, 1.0, 0.0};
    Vec3 axis3{0.0, 0.0, 1.0};
};

IslandScaleFrame islandScaleFrame(const BindIsland& island);

// origin + sum over the axes of axis·((p - origin)·axis)·scale.
Point scaleInFrame(const Point& p, const IslandScaleFrame& frame, double sx, double sy, double sz);

// The per-island lists the solver reads (one value per island; missing values read as their
// defaults 1, 1 and 0.5).
struct IslandWeightLists {
    std::vector<double> spacingWeights;
    std::vector<double> collisionWeights;
    std::vector<double> spacingBias;
};

// Which lists the solver needs refreshed on this evaluation.
struct IslandWeightRequest {
    bool spacingWeights = true;
    bool collisionWeights = false;  // only when collision is on
    bool spacingBias = false;       // only when relaxation is on
};

// Supplies the per-island weight lists. Asked at most once per evaluation, and only when the
// solver runs, so an owner can keep cached lists and refresh only what is requested; lists it
// does not refresh are returned in their last state. The reference must stay valid until the
// next call.
class IslandWeightSource {
public:
    virtual ~IslandWeightSource() = default;
    virtual const IslandWeightLists& islandWeights(const IslandWeightRequest& request) = 0;
};

// A source over lists the caller already has (tools, tests).
class FixedIslandWeights : public IslandWeightSource {
public:
    explicit FixedIslandWeights(IslandWeightLists lists = {}) : lists_(std::move(lists)) {}
    const IslandWeightLists& islandWeights(const IslandWeightRequest& /*request*/) override { return lists_; }

private:
    IslandWeightLists lists_;
};

// Final island poses of one evaluation.
struct IslandTransforms {
    std::vector<IslandPose> poses;         // one per island
    std::vector<IslandScaleFrame> frames;  // one per island when scaling, else empty
    bool solved = false;                   // the solver ran
};

// Fits every island, runs the solver when flags.solverNeeded (asking `weights` for its lists;
// no source means all defaults) and adds its offsets to the translations, then weakens the
// rotations about the (scaled) rest centers when flags.rotationBlend. The bind is read, except
// that the solver may fill its contact cache.
IslandTransforms prepareIslandTransforms(BindData& bind, const std::vector<Point>& driverPoints,
                                         const DeformSettings& settings, const DeformFlags& flags,
                                         IslandWeightSource* weights,
                                         Execution execution = Execution::Automatic);

// Everything a vertex needs, reduced to one object-space matrix per island:
// world · scale frame · pose · normal offset · world inverse. Built once per evaluation.
struct VertexPassContext {
    std::int32_t vertexCount = 0;            // vertices bound (at most scaleIds' length)
    const std::int32_t* scaleIds = nullptr;  // into the bind, which must outlive the pass
    std::vector<Matrix4> matrices;           // one per island
    std::vector<unsigned char> valid;        // one per island: its fit succeeded
};

// `world` is the driven geometry's world matrix (affine, as host world matrices are).
VertexPassContext makeVertexPassContext(const BindData& bind, const IslandTransforms& transforms,
                                        const DeformSettings& settings, const DeformFlags& flags,
                                        const Matrix4& world, Execution execution = Execution::Automatic);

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
// weight weights[i] (uniformWeight when weights is null).
struct VertexArrays {
    const std::int32_t* indices = nullptr;
    Point* points = nullptr;
    const double* weights = nullptr;
    double uniformWeight = 1.0;
    std::size_t count = 0;
};

VertexPassMode runVertexPass(const VertexPassContext& context, VertexArrays& arrays,
                             Execution execution = Execution::Automatic);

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
