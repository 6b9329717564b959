// What the debug locator draws, and how.
//
// prepareForDraw reads the locator's switches and the linked deformer's state through plugs (the
// readers of DeformerReaders.h), fits every island, runs the solver only when the picture needs
// it, and turns the result into ten lists: line lists of point pairs for edges, contacts, shape
// outlines and arrows, and centre marks. addUIDrawables hands each list to the draw manager in one
// call, with the list's colour, width and style. Nothing here writes to the scene.
//
// Where the centres come from. With useResultMeshCenters (the default) each island's centre is
// the mean of its vertices in the deformer's output mesh, so the picture shows what the deformer
// produced and the solver need not run; the fit still places the shapes, which are moved from the
// fitted place to that centre. Otherwise (or with solveCollisionDebug) the solver runs here as the
// deformer runs it, and the centres are the fitted places plus its offsets; its diagnostics give
// the contacts and, with solveCollisionDebug, the correction and lift arrows (the collision
// stage's share of each offset).
//
// An island with no centre (its fit failed, or the output mesh gave it no vertices) is left out
// of every list, and so is every edge or contact that touches one: a segment to the origin would
// show a connection that does not exist.
//
// X-ray draws on top of the scene (beginDrawInXray / endDrawInXray) in 2D viewport pixels, so
// line widths and centre discs keep their screen size. A segment or disc whose point has no
// viewport position (on the camera's eye plane) is left out.
//
// Cost. The override is always dirty, so this runs on every viewport refresh, and in mode All a
// creature of 10k islands makes about three million points. Three things keep a refresh cheap:
// - The lists are a function of what the readers return (locator settings, bind, driver points,
//   deformer settings, output points, painted weights when the solver runs). prepareForDraw keeps
//   what it built them from, and when a refresh reads the same it keeps the lists as they are
//   (a camera move in x-ray maps the kept lists to the new pixels and rebuilds nothing).
// - The lists are the arrays handed to the draw manager, kept in the draw data from one refresh
//   to the next: a build of the same size writes over them and allocates nothing.
// - Islands are built in parallel, each writing straight into its own slots of every list. The
//   slots are laid out from what each island gave on the previous build; when an island gives
//   fewer points the gaps are closed in island order afterwards, and when one gives more the
//   build runs again on the new layout. Each island's points depend on that island alone, so the
//   lists are the same, point for point, as a serial build in island order.
#include "plugin/VorlanDebugDrawOverride.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFrameContext.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUserData.h>
#include <maya/MVector.h>
#include <maya/MViewport2Renderer.h>

#include "core/base/Parallel.h"
#include "core/base/Tolerances.h"
#include "core/bind/Islands.h"
#include "core/deform/DeformerSettingsTable.h"
#include "core/fit/IslandFit.h"
#include "core/fit/IslandPlacement.h"
#include "core/solve/Solver.h"
#include "core/solve/collision/CollisionShape.h"
#include "plugin/DebugDrawGeometry.h"
#include "plugin/DeformerReaders.h"
#include "plugin/VorlanDebugLocator.h"

namespace vorlan {

namespace {

using MHWRender::MFrameContext;
using MHWRender::MUIDrawManager;

// Every arrow's head is this fraction of its largest size.
constexpr double kArrowHead = 0.6;

// Point pairs mapped to viewport pixels per parallel task.
constexpr std::size_t kPairsPerTask = 4096;

struct CenterMark {
    Point point;
    Vec3 normal;
    double size = 0.0;
};

// The line lists, in drawing order.
enum ListId : std::size_t {
    kEdgeLines,
    kContactLines,
    kUnresolvedLines,
    kRadiusLines,
    kCapsuleLines,
    kHullLines,
    kAxisArrows,
    kCorrectionArrows,
    kLiftArrows,
    kListCount
};

// The lists made island by island.
constexpr ListId kIslandLists[] = {kRadiusLines, kCapsuleLines,     kHullLines,
                                   kAxisArrows,  kCorrectionArrows, kLiftArrows};

// The locator's settings, read by name; a plug that is not there keeps the attribute's default.
struct LocatorSettings {
    short mode = kModeCurrent;
    bool flags[kRowXray + 1] = {};
    double values[kLocatorAttributeCount] = {};

    bool flag(LocatorAttributeRow row) const { return flags[row]; }
    double value(LocatorAttributeRow row) const { return values[row]; }
    bool operator==(const LocatorSettings& o) const {
        return std::equal(std::begin(values), std::end(values), std::begin(o.values));
    }
};

LocatorSettings readLocatorSettings(const MObject& locator) {
    LocatorSettings out;
    MStatus status;
    const MFnDependencyNode node(locator, &status);
    for (std::size_t row = 0; row < kLocatorAttributeCount; ++row) {
        const LocatorAttribute& attribute = kLocatorAttributes[row];
        double value = attribute.defaultValue;
        MStatus found;
        const MPlug plug = status ? node.findPlug(attribute.longName, true, &found) : MPlug();
        if (status && found) {
            MStatus read;
            double v = 0.0;
            switch (attribute.type) {
                case LocatorAttributeType::Bool:
                    v = plug.asBool(&read) ? 1.0 : 0.0;
                    break;
                case LocatorAttributeType::Enum:
                    v = static_cast<double>(plug.asShort(&read));
                    break;
                case LocatorAttributeType::Double:
                    v = std::clamp(plug.asDouble(&read), attribute.minimum, attribute.maximum);
                    break;
            }
            if (read && !std::isnan(v)) value = v;
        }
        out.values[row] = value;
        if (row <= kRowXray) out.flags[row] = value != 0.0;
    }
    out.mode = static_cast<short>(out.values[kRowDebugMode]);
    return out;
}

bool sameSettings(const SolveSettings& a, const SolveSettings& b) {
    for (const DeformerSetting& row : kDeformerSettings)
        if (!(settingValue(row, a) == settingValue(row, b))) return false;
    return true;
}

// What a build of the lists read; a refresh that reads the same would build the same lists.
struct BuildInputs {
    LocatorSettings locator;
    std::uint64_t bindVersion = 0;
    std::vector<Point> driverPoints;
    SolveSettings settings;
    bool resultRead = false;
    std::vector<Point> resultPoints;
    bool centresFound = false;  // the output points give some island a centre
    bool solved = false;        // the solver runs, with the weights below
    std::vector<double> spacing, collision, bias;
};

// Where each island's points go in one list built island by island: island i owns the slots
// [start[i], start[i] + count[i]) of the list's array, count[i] being what it gave on the last
// build (given[i] is what it gives on this one).
struct IslandSlots {
    std::vector<unsigned int> count, start, given;
};

// The frame a set of viewport pixels was mapped for.
struct MappedFrame {
    MMatrix viewProjection;
    int viewport[4] = {0, 0, 0, 0};
    std::uint64_t build = 0;

    bool operator==(const MappedFrame& o) const {
        return build == o.build && viewProjection == o.viewProjection &&
               std::equal(std::begin(viewport), std::end(viewport), std::begin(o.viewport));
    }
};

MappedFrame mappedFrame(const MFrameContext& frame, std::uint64_t build) {
    MappedFrame key;
    key.viewProjection = frame.getMatrix(MFrameContext::kViewProjMtx);
    frame.getViewportDimensions(key.viewport[0], key.viewport[1], key.viewport[2], key.viewport[3]);
    key.build = build;
    return key;
}

// The lists as drawn: world points, or x-ray pixels.
struct DrawLists {
    std::array<MPointArray, kListCount> lines;  // point pairs
    MPointArray discTriangles;                  // centre discs: triangles, then ring segments
    MPointArray discRing;
};

class DebugDrawData : public MUserData {
public:
    DebugDrawData() = default;
    ~DebugDrawData() override = default;

    // Empties the lists (keeping their memory) and forgets what they were built from.
    void dropBuild() {
        for (MPointArray& list : world.lines) list.setLength(0);
        world.discTriangles.setLength(0);
        world.discRing.setLength(0);
        centerMarks.clear();
        built = false;
        xrayMapped = false;
    }

    DrawLists world;
    std::vector<CenterMark> centerMarks;
    // The parsed bind, kept while the deformer's bind text stays the same.
    BindCache bindCache;
    // The locator's switches and sizes as last read (clamped to the attributes' limits).
    bool showEdges = true, showCenters = true, showAxes = true, showCollision = true, showLift = false;
    bool xray = false;
    float lineWidth = 2.0f;
    double centerSize = 0.2;
    double vectorScale = 1.0;
    float opacity = 0.85f;

    // The lists hold a build from `inputs`; builds counts them.
    bool built = false;
    BuildInputs inputs;
    std::uint64_t builds = 0;
    // The lists in x-ray pixels, when xrayMapped, for the frame `mappedFor`.
    DrawLists pixels;
    bool xrayMapped = false;
    MappedFrame mappedFor;

    // Kept from one refresh to the next so that they keep their memory: what the readers return
    // before it is compared with `inputs`, and the per-island working lists of a build.
    BuildInputs read;
    std::array<IslandSlots, kListCount> slots;
    std::vector<Point> centres, resultCentres;
    std::vector<char> hasCentre, resultFound, hasMark;
    std::vector<CenterMark> marks;
    std::vector<unsigned int> discOf;
};

// Writes one island's points of one list into its slots [begin, end) of the list's array. It
// counts every point it is given, also those past the end, so that a slot found too small can be
// told from one that fitted.
class SlotWriter {
public:
    SlotWriter(MPointArray& array, std::size_t begin, std::size_t end)
        : array_(&array), next_(begin), begin_(begin), end_(end) {}
    void push_back(const Point& p) {
        if (next_ < end_) (*array_)[static_cast<unsigned int>(next_)] = MPoint(p.x, p.y, p.z);
        ++next_;
    }
    unsigned int given() const { return static_cast<unsigned int>(next_ - begin_); }

private:
    MPointArray* array_;
    std::size_t next_, begin_, end_;
};

bool finite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Everything the per-island pass reads.
struct IslandPass {
    const BindData* bind = nullptr;
    const std::vector<IslandPose>* poses = nullptr;
    const std::vector<Vec3>* offsets = nullptr;
    const SolveDiagnostics* diagnostics = nullptr;  // with the pre-collision offsets, or null
    const std::vector<Point>* resultCenters = nullptr;
    const std::vector<char>* resultFound = nullptr;
    SolveSettings settings;
    double meanAbsScale = 1.0;
    double shapeScale = 1.0;
    short mode = kModeRadius;
    bool showCenters = true, showAxes = true, showCollision = true, showLift = false;
    double centerSize = 0.2;
    double vectorScale = 1.0;
};

// One island's writers, one per list made island by island.
struct IslandWriters {
    SlotWriter radius, capsule, hull, axis, correction, lift;
};

// Island i's centre (false when it has none, and then nothing is written), its mark and its lines.
bool drawIsland(const IslandPass& pass, std::size_t i, Point& centre, CenterMark& mark, char& hasMark,
                IslandWriters& out) {
    hasMark = 0;
    const IslandPose& pose = (*pass.poses)[i];
    if (!pose.valid) return false;
    const BindIsland& island = pass.bind->islands[i];
    const SolveSettings& s = pass.settings;
    const Point fitted = scaledRestCenter(island, s) * pose.matrix + pose.normal * s.normalOffset;
    const Vec3 offset = i < pass.offsets->size() ? (*pass.offsets)[i] : Vec3{};
    if (pass.resultCenters != nullptr) {
        if ((*pass.resultFound)[i] == 0) return false;
        centre = (*pass.resultCenters)[i];
    } else {
        centre = fitted + offset;
    }
    if (!finite(centre)) return false;

    if (pass.showCenters) {
        mark = {centre, pose.normal, pass.meanAbsScale * island.radius * pass.centerSize * 0.45};
        hasMark = 1;
    }
    if (pass.diagnostics != nullptr && i < pass.diagnostics->offsets.size()) {
        const Vec3 before = pass.diagnostics->offsets[i];
        const Vec3 correction = offset - before;
        const Point base = fitted + before;
        if (pass.showCollision)
            addArrow(out.correction, base, correction * pass.vectorScale, pose.normal, kArrowHead);
        if (pass.showLift) {
            const Vec3 n = normalizedOr(pose.normal, Vec3{0.0, 1.0, 0.0}, kDirectionEpsilon);
            const Vec3 lift = n * (std::max(dot(correction, n), 0.0) * pass.vectorScale);
            addArrow(out.lift, base, lift, n, kArrowHead);
        }
    }
    if (pass.showAxes) {
        const Vec3 a{island.footprintAxis.x * s.scaleX, island.footprintAxis.y * s.scaleY,
                     island.footprintAxis.z * s.scaleZ};
        const Vec3 turned = a * blendIslandRotation(pose.matrix, Point{}, s.rotationStrength);
        addArrow(out.axis, centre, turned * (island.radius * 0.45), pose.normal, kArrowHead);
    }
    const CollisionMode kinds[] = {CollisionMode::Radius, CollisionMode::Capsule, CollisionMode::ConvexHull};
    SlotWriter* lists[] = {&out.radius, &out.capsule, &out.hull};
    for (int t = 0; t < 3; ++t) {
        if (pass.mode != kModeAll && pass.mode != t + 1) continue;
        SolveSettings shapeSettings = s;
        shapeSettings.collisionMode = kinds[t];
        shapeSettings.collisionScale = pass.shapeScale;
        const bool hull = kinds[t] == CollisionMode::ConvexHull;
        // Built about the fitted place, shown about the centre.
        const Shape shape =
            buildCollisionShape(island, pose.matrix, pose.normal, shapeSettings, nullptr, hull, false);
        addShapeOutline(shape, hull, centre - fitted, *lists[t]);
    }
    return true;
}

// Lays out the slots of every island list from their counts and sizes the arrays to match.
void layOutSlots(DebugDrawData& data, std::size_t n) {
    for (ListId id : kIslandLists) {
        IslandSlots& s = data.slots[id];
        s.count.resize(n, 0);
        s.start.resize(n);
        s.given.resize(n);
        std::size_t total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            s.start[i] = static_cast<unsigned int>(total);
            total += s.count[i];
        }
        data.world.lines[id].setLength(static_cast<unsigned int>(total));
    }
}

// Closes the gaps islands that gave fewer points than their slots left, in island order.
void closeGaps(const IslandSlots& s, MPointArray& points) {
    std::size_t write = 0;
    for (std::size_t i = 0; i < s.start.size(); ++i) {
        const std::size_t from = s.start[i], n = s.given[i];
        if (write != from)
            for (std::size_t k = 0; k < n; ++k)
                points[static_cast<unsigned int>(write + k)] = points[static_cast<unsigned int>(from + k)];
        write += n;
    }
    points.setLength(static_cast<unsigned int>(write));
}

// Every island's centre, mark and lines, in parallel, each island into its own slots.
void buildIslandLists(const IslandPass& pass, DebugDrawData& data) {
    const std::size_t n = pass.bind->islands.size();
    data.centres.resize(n);
    data.hasCentre.resize(n);
    data.marks.resize(n);
    data.hasMark.resize(n);
    for (;;) {
        layOutSlots(data, n);
        forEachIndex(n, kFitParallelFrom, Execution::Automatic, [&](std::size_t i) {
            auto writer = [&](ListId id) {
                const IslandSlots& s = data.slots[id];
                return SlotWriter(data.world.lines[id], s.start[i], std::size_t{s.start[i]} + s.count[i]);
            };
            IslandWriters out{writer(kRadiusLines), writer(kCapsuleLines),     writer(kHullLines),
                              writer(kAxisArrows),  writer(kCorrectionArrows), writer(kLiftArrows)};
            data.hasCentre[i] =
                drawIsland(pass, i, data.centres[i], data.marks[i], data.hasMark[i], out) ? 1 : 0;
            const SlotWriter* written[] = {&out.radius, &out.capsule,    &out.hull,
                                           &out.axis,   &out.correction, &out.lift};
            for (std::size_t k = 0; k < std::size(kIslandLists); ++k)
                data.slots[kIslandLists[k]].given[i] = written[k]->given();
        });
        bool overflow = false;
        for (ListId id : kIslandLists) {
            const IslandSlots& s = data.slots[id];
            for (std::size_t i = 0; i < n && !overflow; ++i) overflow = s.given[i] > s.count[i];
        }
        if (!overflow) {
            for (ListId id : kIslandLists) {
                IslandSlots& s = data.slots[id];
                if (s.given != s.count) closeGaps(s, data.world.lines[id]);
                s.count.swap(s.given);
            }
            break;
        }
        // Some island needs more room than its slots: lay out what each gave and build again
        // (every island gives the same the second time).
        for (ListId id : kIslandLists) data.slots[id].count.swap(data.slots[id].given);
    }
    data.centerMarks.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (data.hasCentre[i] && data.hasMark[i]) data.centerMarks.push_back(data.marks[i]);
}

// The segments between the centres of the pairs (a, b) that `ends` gives for 0 <= k < count,
// leaving out pairs with an island that has no centre.
template <class Ends>
void connectCentres(std::size_t count, const Ends& ends, const DebugDrawData& data, MPointArray& out) {
    const std::size_t n = data.centres.size();
    auto usable = [&](std::size_t k, std::uint64_t& a, std::uint64_t& b) {
        return ends(k, a, b) && a < n && b < n && data.hasCentre[a] && data.hasCentre[b];
    };
    std::size_t segments = 0;
    std::uint64_t a = 0, b = 0;
    for (std::size_t k = 0; k < count; ++k) segments += usable(k, a, b) ? 1u : 0u;
    out.setLength(static_cast<unsigned int>(2 * segments));
    unsigned int write = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (!usable(k, a, b)) continue;
        const Point& pa = data.centres[a];
        const Point& pb = data.centres[b];
        out[write++] = MPoint(pa.x, pa.y, pa.z);
        out[write++] = MPoint(pb.x, pb.y, pb.z);
    }
}

// One disc per entry of `centres`, each into its own slots of the batch's arrays.
template <class DiscOf>
void fillDiscs(std::size_t count, const DiscOf& discOf, DrawLists& lists) {
    lists.discTriangles.setLength(static_cast<unsigned int>(kDiscTrianglePoints * count));
    lists.discRing.setLength(static_cast<unsigned int>(kDiscRingPoints * count));
    forEachIndex(count, kFitParallelFrom, Execution::Automatic, [&](std::size_t j) {
        DiscBatch<SlotWriter> batch{
            SlotWriter(lists.discTriangles, kDiscTrianglePoints * j, kDiscTrianglePoints * (j + 1)),
            SlotWriter(lists.discRing, kDiscRingPoints * j, kDiscRingPoints * (j + 1))};
        discOf(j, batch);
    });
}

// The centre discs in world space: one per mark whose size is above 1e-10.
void buildWorldDiscs(DebugDrawData& data) {
    data.discOf.clear();
    for (std::size_t m = 0; m < data.centerMarks.size(); ++m)
        if (data.centerMarks[m].size > kDirectionEpsilon) data.discOf.push_back(static_cast<unsigned int>(m));
    fillDiscs(
        data.discOf.size(),
        [&](std::size_t j, DiscBatch<SlotWriter>& batch) {
            const CenterMark& mark = data.centerMarks[data.discOf[j]];
            const Vec3 n = normalizedOr(mark.normal, Vec3{0.0, 0.0, 1.0}, kDirectionEpsilon);
            const Vec3 u = perpendicularTo(n);
            addDisc(batch, mark.point, u, cross(n, u), 0.65 * mark.size, mark.size);
        },
        data.world);
}

// Builds every list from the inputs just read into data.inputs.
void build(DebugDrawData& data) {
    const BuildInputs& in = data.inputs;
    const LocatorSettings& locatorSettings = in.locator;
    const SolveSettings& settings = in.settings;
    // Not const: the solver keeps its contact cache in the record.
    BindData& bind = data.bindCache.bind;
    const bool solveDebug = locatorSettings.flag(kRowSolveCollisionDebug);

    IslandPass pass;
    pass.bind = &bind;
    pass.settings = settings;
    pass.meanAbsScale =
        (std::abs(settings.scaleX) + std::abs(settings.scaleY) + std::abs(settings.scaleZ)) / 3.0;
    pass.shapeScale = settings.collisionScale > kSettingOn ? settings.collisionScale : 1.0;
    pass.mode = locatorSettings.mode;
    if (pass.mode == kModeCurrent)
        pass.mode = settings.collisionMode == CollisionMode::Capsule      ? kModeCapsule
                    : settings.collisionMode == CollisionMode::ConvexHull ? kModeConvexHull
                                                                          : kModeRadius;
    pass.showCenters = data.showCenters;
    pass.showAxes = data.showAxes;
    pass.showCollision = data.showCollision;
    pass.showLift = data.showLift;
    pass.centerSize = data.centerSize;
    pass.vectorScale = data.vectorScale;

    // The fit gives the same poses in parallel as serially.
    const std::vector<IslandPose> poses = fitAllIslands(bind, in.driverPoints, settings.rotationStability);
    pass.poses = &poses;

    // The centres were found from these output points when they were read.
    if (in.centresFound) {
        pass.resultCenters = &data.resultCentres;
        pass.resultFound = &data.resultFound;
    }

    std::vector<Vec3> offsets(bind.islands.size());
    SolveDiagnostics diagnostics;
    if (in.solved) {
        const bool wantDiagnostics = solveDebug || data.showCollision;
        const std::vector<Vec3> solvedOffsets =
            solveIslands(bind, poses, settings, in.spacing, in.collision, in.bias,
                         wantDiagnostics ? &diagnostics : nullptr);
        std::copy_n(solvedOffsets.begin(), std::min(solvedOffsets.size(), offsets.size()), offsets.begin());
    }
    pass.offsets = &offsets;
    if (solveDebug) pass.diagnostics = &diagnostics;

    buildIslandLists(pass, data);

    DrawLists& lists = data.world;
    if (data.showEdges)
        connectCentres(
            bind.spacingEdges.size(),
            [&](std::size_t k, std::uint64_t& a, std::uint64_t& b) {
                const NeighborEdge& e = bind.spacingEdges[k];
                a = static_cast<std::uint64_t>(e.a);
                b = static_cast<std::uint64_t>(e.b);
                return e.a >= 0 && e.b >= 0;
            },
            data, lists.lines[kEdgeLines]);
    else
        lists.lines[kEdgeLines].setLength(0);
    const bool contacts = data.showCollision && in.solved;
    connectCentres(
        contacts ? diagnostics.contactPairs.size() : 0,
        [&](std::size_t k, std::uint64_t& a, std::uint64_t& b) {
            std::tie(a, b) = diagnostics.contactPairs[k];
            return true;
        },
        data, lists.lines[kContactLines]);
    connectCentres(
        contacts ? diagnostics.unresolvedContacts.size() : 0,
        [&](std::size_t k, std::uint64_t& a, std::uint64_t& b) {
            a = diagnostics.unresolvedContacts[k].islandA;
            b = diagnostics.unresolvedContacts[k].islandB;
            return true;
        },
        data, lists.lines[kUnresolvedLines]);
    buildWorldDiscs(data);
}

// ---- x-ray pixels

// The pixel position of a world point as a 2D point; false when it has none.
bool toViewport(const MFrameContext& frame, const MPoint& p, MPoint& out) {
    double x = 0.0, y = 0.0;
    frame.worldToViewport(p, x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    out = MPoint(x, y, 0.0);
    return true;
}

// The point pairs of `world` in viewport pixels, leaving out every pair with a point that has
// none. Runs of pairs are mapped in parallel, each packing what it keeps to the front of its own
// slots; the gaps are closed afterwards, in order.
void mapPairs(const MFrameContext& frame, const MPointArray& world, MPointArray& out) {
    const std::size_t pairs = world.length() / 2;
    const std::size_t tasks = (pairs + kPairsPerTask - 1) / kPairsPerTask;
    out.setLength(static_cast<unsigned int>(2 * pairs));
    std::vector<std::size_t> kept(tasks, 0);
    forEachIndex(tasks, 2, Execution::Automatic, [&](std::size_t t) {
        const std::size_t first = t * kPairsPerTask, last = std::min(pairs, first + kPairsPerTask);
        auto write = static_cast<unsigned int>(2 * first);
        for (std::size_t p = first; p < last; ++p) {
            MPoint a, b;
            if (!toViewport(frame, world[static_cast<unsigned int>(2 * p)], a) ||
                !toViewport(frame, world[static_cast<unsigned int>(2 * p + 1)], b))
                continue;
            out[write++] = a;
            out[write++] = b;
        }
        kept[t] = write - 2 * first;
    });
    std::size_t write = 0;
    for (std::size_t t = 0; t < tasks; ++t) {
        const std::size_t from = 2 * t * kPairsPerTask;
        if (write != from)
            for (std::size_t k = 0; k < kept[t]; ++k)
                out[static_cast<unsigned int>(write + k)] = out[static_cast<unsigned int>(from + k)];
        write += kept[t];
    }
    out.setLength(static_cast<unsigned int>(write));
}

// Every list and the centre discs of the data in the frame's viewport pixels.
void mapToPixels(const MFrameContext& frame, const DebugDrawData& data, std::vector<MPoint>& markPixels,
                 DrawLists& out) {
    for (std::size_t id = 0; id < kListCount; ++id) mapPairs(frame, data.world.lines[id], out.lines[id]);
    // Every mark, whatever its size, as a disc of the same pixel radius.
    const double r = xrayDiscRadius(data.centerSize);
    markPixels.clear();
    if (r > 0.0)
        for (const CenterMark& mark : data.centerMarks) {
            MPoint p;
            if (toViewport(frame, MPoint(mark.point.x, mark.point.y, mark.point.z), p))
                markPixels.push_back(p);
        }
    const double outer = r + std::max(0.65 * static_cast<double>(lineWidths(data.lineWidth).axis), 1.25);
    fillDiscs(
        markPixels.size(),
        [&](std::size_t j, DiscBatch<SlotWriter>& batch) {
            const MPoint& p = markPixels[j];
            addDisc(batch, Point{p.x, p.y, 0.0}, Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, r, outer);
        },
        out);
}

// ---- prepareForDraw

// Reads what a build depends on into data.read, the painted weights excepted (they matter only
// when the solver runs); false when the locator has nothing to show.
bool readInputs(const MObject& locator, DebugDrawData& data, MObject& deformer) {
    if (!findLinkedDeformer(locator, deformer)) return false;
    BuildInputs& read = data.read;
    read.locator = readLocatorSettings(locator);
    const LocatorSettings& locatorSettings = read.locator;
    data.showEdges = locatorSettings.flag(kRowShowEdges);
    data.showCenters = locatorSettings.flag(kRowShowCenters);
    data.showAxes = locatorSettings.flag(kRowShowAxes);
    data.showCollision = locatorSettings.flag(kRowShowCollision);
    data.showLift = locatorSettings.flag(kRowShowLift);
    data.xray = locatorSettings.flag(kRowXray);
    data.lineWidth = static_cast<float>(locatorSettings.value(kRowLineWidth));
    data.centerSize = locatorSettings.value(kRowCenterSize);
    data.vectorScale = locatorSettings.value(kRowVectorScale);
    data.opacity = static_cast<float>(locatorSettings.value(kRowOpacity));

    if (!readBindDataCached(deformer, data.bindCache)) return false;
    read.bindVersion = data.bindCache.version;
    if (!readDriverPoints(deformer, data.bindCache.bind, read.driverPoints)) return false;
    read.settings = readSolveSettings(deformer);
    read.resultRead =
        locatorSettings.flag(kRowUseResultMeshCenters) && readResultPoints(deformer, read.resultPoints);
    if (!read.resultRead) read.resultPoints.clear();
    return true;
}

void readWeights(const MObject& deformer, const BindData& bind, BuildInputs& read) {
    read.spacing = readIslandWeights(deformer, bind, "spacingWeightList", 1.0);
    read.collision = readIslandWeights(deformer, bind, "collisionWeightList", 1.0);
    read.bias = readIslandWeights(deformer, bind, "spacingBiasList", 0.5);
}

// Whether everything readInputs reads is the same in both.
bool sameReads(const BuildInputs& a, const BuildInputs& b) {
    return a.locator == b.locator && a.bindVersion == b.bindVersion && sameSettings(a.settings, b.settings) &&
           a.resultRead == b.resultRead && a.driverPoints == b.driverPoints &&
           a.resultPoints == b.resultPoints;
}

void prepare(const MObject& locator, const MFrameContext& frame, DebugDrawData& data) {
    MObject deformer;
    if (!readInputs(locator, data, deformer)) {
        data.dropBuild();
        return;
    }
    BuildInputs& read = data.read;
    const BindData& bind = data.bindCache.bind;
    // The same reads decide the same centres and whether the solver runs; its weights are
    // compared only then.
    bool same = data.built && sameReads(read, data.inputs);
    if (same && data.inputs.solved) {
        readWeights(deformer, bind, read);
        same = read.spacing == data.inputs.spacing && read.collision == data.inputs.collision &&
               read.bias == data.inputs.bias;
    }
    if (!same) {
        read.centresFound = read.resultRead && islandCentersFromPoints(bind, read.resultPoints,
                                                                       data.resultCentres, &data.resultFound);
        // The solver runs without the output mesh's centres, or to show its corrections.
        read.solved = read.locator.flag(kRowSolveCollisionDebug) || !read.centresFound;
        if (read.solved) readWeights(deformer, bind, read);
        std::swap(data.read, data.inputs);
        build(data);
        data.built = true;
        ++data.builds;
        data.xrayMapped = false;
    }
    if (data.xray) {
        const MappedFrame key = mappedFrame(frame, data.builds);
        if (!data.xrayMapped || !(key == data.mappedFor)) {
            std::vector<MPoint> markPixels;
            mapToPixels(frame, data, markPixels, data.pixels);
            data.mappedFor = key;
            data.xrayMapped = true;
        }
    }
}

// ---- drawing

MColor colour(float r, float g, float b, float alphaFactor, float opacity) {
    return MColor(r, g, b, listAlpha(alphaFactor, opacity));
}

void drawLines(MUIDrawManager& dm, bool xray, const MPointArray& points, const MColor& c, float width,
               MUIDrawManager::LineStyle style) {
    if (points.length() < 2) return;
    dm.setColor(c);
    dm.setLineWidth(width);
    dm.setLineStyle(style);
    dm.lineList(points, xray);
    dm.setLineStyle(MUIDrawManager::kSolid);
}

void drawDiscs(MUIDrawManager& dm, const DebugDrawData& data, const DrawLists& lists, float axisWidth) {
    if (lists.discTriangles.length() == 0) return;
    dm.setColor(colour(1.0f, 1.0f, 1.0f, 0.96f, data.opacity));
    if (data.xray)
        dm.mesh2d(MUIDrawManager::kTriangles, lists.discTriangles);
    else
        dm.mesh(MUIDrawManager::kTriangles, lists.discTriangles);
    dm.setColor(colour(1.0f, 1.0f, 1.0f, 0.86f, data.opacity));
    dm.setLineWidth(axisWidth);
    dm.setLineStyle(MUIDrawManager::kSolid);
    dm.lineList(lists.discRing, data.xray);
}

void draw(MUIDrawManager& dm, const DebugDrawData& data, const DrawLists& lists) {
    const LineWidths w = lineWidths(data.lineWidth);
    const float op = data.opacity;
    const bool x = data.xray;
    const auto& l = lists.lines;
    constexpr auto solid = MUIDrawManager::kSolid;
    constexpr auto dotted = MUIDrawManager::kShortDotted;
    dm.beginDrawable(MUIDrawManager::kNonSelectable, 0);
    if (x) dm.beginDrawInXray();
    if (data.showEdges)
        drawLines(dm, x, l[kEdgeLines], colour(0.42f, 1.0f, 0.30f, 0.72f, op), w.thin, dotted);
    if (data.showCollision) {
        drawLines(dm, x, l[kContactLines], colour(0.95f, 0.24f, 0.36f, 0.28f, op), w.thin, dotted);
        drawLines(dm, x, l[kUnresolvedLines], colour(1.0f, 0.05f, 0.05f, 1.0f, op), w.bold, solid);
    }
    drawLines(dm, x, l[kRadiusLines], colour(0.95f, 0.72f, 0.20f, 0.90f, op), w.shape, solid);
    drawLines(dm, x, l[kCapsuleLines], colour(0.10f, 0.72f, 0.86f, 0.90f, op), w.shape, solid);
    drawLines(dm, x, l[kHullLines], colour(0.82f, 0.42f, 1.0f, 0.90f, op), w.shape, solid);
    if (data.showAxes) drawLines(dm, x, l[kAxisArrows], colour(0.12f, 0.42f, 1.0f, 0.92f, op), w.axis, solid);
    if (data.showCenters) drawDiscs(dm, data, lists, w.axis);
    if (data.showCollision)
        drawLines(dm, x, l[kCorrectionArrows], colour(0.95f, 0.16f, 0.34f, 0.88f, op), w.bold, solid);
    if (data.showLift)
        drawLines(dm, x, l[kLiftArrows], colour(0.46f, 0.92f, 0.34f, 0.88f, op), w.bold, solid);
    if (x) dm.endDrawInXray();
    dm.endDrawable();
}

void draw(MUIDrawManager& dm, const MFrameContext& frame, const DebugDrawData& data) {
    if (!data.xray) return draw(dm, data, data.world);
    if (data.xrayMapped && mappedFrame(frame, data.builds) == data.mappedFor)
        return draw(dm, data, data.pixels);
    // Drawn in another frame than the one prepared for: mapped for this one only.
    DrawLists pixels;
    std::vector<MPoint> markPixels;
    mapToPixels(frame, data, markPixels, pixels);
    draw(dm, data, pixels);
}

class VorlanDebugDrawOverride : public MHWRender::MPxDrawOverride {
public:
    explicit VorlanDebugDrawOverride(const MObject& locator) : MPxDrawOverride(locator, nullptr, true) {}
    ~VorlanDebugDrawOverride() override = default;

    MHWRender::DrawAPI supportedDrawAPIs() const override { return MHWRender::kAllDevices; }
    bool hasUIDrawables() const override { return true; }
    // Everything is drawn in world space.
    MMatrix transform(const MDagPath& /*objPath*/, const MDagPath& /*cameraPath*/) const override {
        return MMatrix();
    }
    bool isBounded(const MDagPath& /*objPath*/, const MDagPath& /*cameraPath*/) const override {
        return false;
    }

    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& /*cameraPath*/,
                              const MFrameContext& frameContext, MUserData* oldData) override {
        auto* data = dynamic_cast<DebugDrawData*>(oldData);
        if (data == nullptr) data = new DebugDrawData;
        prepare(objPath.node(), frameContext, *data);
        return data;
    }

    void addUIDrawables(const MDagPath& /*objPath*/, MUIDrawManager& drawManager,
                        const MFrameContext& frameContext, const MUserData* userData) override {
        const auto* data = dynamic_cast<const DebugDrawData*>(userData);
        if (data != nullptr) draw(drawManager, frameContext, *data);
    }
};

}  // namespace

MHWRender::MPxDrawOverride* createDebugDrawOverride(const MObject& locator) {
    return new VorlanDebugDrawOverride(locator);
}

}  // namespace vorlan
