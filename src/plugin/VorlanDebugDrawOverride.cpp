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
#include "plugin/VorlanDebugDrawOverride.h"

#include <algorithm>
#include <array>
#include <cmath>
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
#include "core/fit/IslandFit.h"
#include "core/fit/IslandPlacement.h"
#include "core/solve/Solver.h"
#include "core/solve/collision/CollisionShape.h"
#include "plugin/DebugDrawGeometry.h"
#include "plugin/DeformerReaders.h"
#include "plugin/VorlanDebugLocator.h"

namespace vorlan {

namespace {

using MHWRender::MUIDrawManager;

// Every arrow's head is this fraction of its largest size.
constexpr double kArrowHead = 0.6;

struct CenterMark {
    Point point;
    Vec3 normal;
    double size = 0.0;
};

class DebugDrawData : public MUserData {
public:
    DebugDrawData() = default;
    ~DebugDrawData() override = default;

    void clearLists() {
        for (std::vector<Point>* list : lineLists()) list->clear();
        centerMarks.clear();
    }
    std::array<std::vector<Point>*, 9> lineLists() {
        return {&edgeLines,    &axisArrows,      &radiusLines,      &capsuleLines, &hullLines,
                &contactLines, &unresolvedLines, &correctionArrows, &liftArrows};
    }

    // Point pairs, one pair per segment.
    std::vector<Point> edgeLines;
    std::vector<CenterMark> centerMarks;
    std::vector<Point> axisArrows;
    std::vector<Point> radiusLines;
    std::vector<Point> capsuleLines;
    std::vector<Point> hullLines;
    std::vector<Point> contactLines;
    std::vector<Point> unresolvedLines;
    std::vector<Point> correctionArrows;
    std::vector<Point> liftArrows;
    // The parsed bind, kept while the deformer's bind text stays the same.
    BindCache bindCache;
    // The locator's switches and sizes as last read (clamped to the attributes' limits).
    bool showEdges = true, showCenters = true, showAxes = true, showCollision = true, showLift = false;
    bool xray = false;
    float lineWidth = 2.0f;
    double centerSize = 0.2;
    double vectorScale = 1.0;
    float opacity = 0.85f;
};

// The locator's settings, read by name; a plug that is not there keeps the attribute's default.
struct LocatorSettings {
    short mode = kModeCurrent;
    bool flags[kRowXray + 1] = {};
    double values[kLocatorAttributeCount] = {};

    bool flag(LocatorAttributeRow row) const { return flags[row]; }
    double value(LocatorAttributeRow row) const { return values[row]; }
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

MPoint toMPoint(const Point& p) {
    return MPoint(p.x, p.y, p.z);
}

bool finite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// What one island adds to the lists, made on its own so that islands can be drawn in parallel
// and joined in island order.
struct IslandLines {
    std::vector<Point> axis, radius, capsule, hull, correction, lift;
    CenterMark mark;
    bool hasMark = false;
};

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

// Island i's centre (false when it has none) and its lines.
bool drawIsland(const IslandPass& pass, std::size_t i, Point& centre, IslandLines& out) {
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
        out.mark = {centre, pose.normal, pass.meanAbsScale * island.radius * pass.centerSize * 0.45};
        out.hasMark = true;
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
    std::vector<Point>* lists[] = {&out.radius, &out.capsule, &out.hull};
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

void append(std::vector<Point>& to, const std::vector<Point>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

void prepare(const MObject& locator, DebugDrawData& data) {
    data.clearLists();
    MObject deformer;
    if (!findLinkedDeformer(locator, deformer)) return;
    const LocatorSettings locatorSettings = readLocatorSettings(locator);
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
    const bool solveDebug = locatorSettings.flag(kRowSolveCollisionDebug);

    if (!readBindDataCached(deformer, data.bindCache)) return;
    BindData& bind = data.bindCache.bind;
    std::vector<Point> driverPoints;
    if (!readDriverPoints(deformer, bind, driverPoints)) return;
    const SolveSettings settings = readSolveSettings(deformer);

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
    const std::vector<IslandPose> poses = fitAllIslands(bind, driverPoints, settings.rotationStability);
    pass.poses = &poses;

    std::vector<Point> resultPoints, resultCenters;
    std::vector<char> resultFound;
    const bool useResult = locatorSettings.flag(kRowUseResultMeshCenters) &&
                           readResultPoints(deformer, resultPoints) &&
                           islandCentersFromPoints(bind, resultPoints, resultCenters, &resultFound);
    if (useResult) {
        pass.resultCenters = &resultCenters;
        pass.resultFound = &resultFound;
    }

    std::vector<Vec3> offsets(bind.islands.size());
    SolveDiagnostics diagnostics;
    const bool solved = !useResult || solveDebug;
    if (solved) {
        const std::vector<double> spacing = readIslandWeights(deformer, bind, "spacingWeightList", 1.0);
        const std::vector<double> collision = readIslandWeights(deformer, bind, "collisionWeightList", 1.0);
        const std::vector<double> bias = readIslandWeights(deformer, bind, "spacingBiasList", 0.5);
        const bool wantDiagnostics = solveDebug || data.showCollision;
        const std::vector<Vec3> solvedOffsets = solveIslands(bind, poses, settings, spacing, collision, bias,
                                                             wantDiagnostics ? &diagnostics : nullptr);
        std::copy_n(solvedOffsets.begin(), std::min(solvedOffsets.size(), offsets.size()), offsets.begin());
    }
    pass.offsets = &offsets;
    if (solveDebug) pass.diagnostics = &diagnostics;

    const std::size_t n = bind.islands.size();
    std::vector<Point> centres(n);
    std::vector<char> hasCentre(n, 0);
    std::vector<IslandLines> lines(n);
    forEachIndex(n, kFitParallelFrom, Execution::Automatic,
                 [&](std::size_t i) { hasCentre[i] = drawIsland(pass, i, centres[i], lines[i]) ? 1 : 0; });
    for (std::size_t i = 0; i < n; ++i) {
        if (!hasCentre[i]) continue;
        const IslandLines& l = lines[i];
        if (l.hasMark) data.centerMarks.push_back(l.mark);
        append(data.correctionArrows, l.correction);
        append(data.liftArrows, l.lift);
        append(data.axisArrows, l.axis);
        append(data.radiusLines, l.radius);
        append(data.capsuleLines, l.capsule);
        append(data.hullLines, l.hull);
    }

    auto connect = [&](std::uint64_t a, std::uint64_t b, std::vector<Point>& list) {
        if (a >= n || b >= n || !hasCentre[a] || !hasCentre[b]) return;
        list.push_back(centres[a]);
        list.push_back(centres[b]);
    };
    if (data.showEdges)
        for (const NeighborEdge& e : bind.spacingEdges)
            if (e.a >= 0 && e.b >= 0)
                connect(static_cast<std::uint64_t>(e.a), static_cast<std::uint64_t>(e.b), data.edgeLines);
    if (data.showCollision && solved) {
        for (const auto& pair : diagnostics.contactPairs) connect(pair.first, pair.second, data.contactLines);
        for (const UnresolvedContact& c : diagnostics.unresolvedContacts)
            connect(c.islandA, c.islandB, data.unresolvedLines);
    }
}

// ---- drawing

MColor colour(float r, float g, float b, float alphaFactor, float opacity) {
    return MColor(r, g, b, listAlpha(alphaFactor, opacity));
}

MPointArray toArray(const std::vector<Point>& points) {
    MPointArray out;
    out.setLength(static_cast<unsigned int>(points.size()));
    for (unsigned int i = 0; i < out.length(); ++i) out[i] = toMPoint(points[i]);
    return out;
}

// The pixel position of a world point as a 2D point; false when it has none.
bool toViewport(const MHWRender::MFrameContext& frame, const Point& p, MPoint& out) {
    double x = 0.0, y = 0.0;
    frame.worldToViewport(toMPoint(p), x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    out = MPoint(x, y, 0.0);
    return true;
}

void drawLines(MUIDrawManager& dm, const MHWRender::MFrameContext& frame, bool xray,
               const std::vector<Point>& lines, const MColor& c, float width,
               MUIDrawManager::LineStyle style) {
    if (lines.size() < 2) return;
    MPointArray points;
    points.setLength(static_cast<unsigned int>(lines.size() & ~std::size_t{1}));
    unsigned int used = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (xray) {
            MPoint a, b;
            if (!toViewport(frame, lines[i], a) || !toViewport(frame, lines[i + 1], b)) continue;
            points[used++] = a;
            points[used++] = b;
        } else {
            points[used++] = toMPoint(lines[i]);
            points[used++] = toMPoint(lines[i + 1]);
        }
    }
    if (used == 0) return;
    points.setLength(used);
    dm.setColor(c);
    dm.setLineWidth(width);
    dm.setLineStyle(style);
    dm.lineList(points, xray);
    dm.setLineStyle(MUIDrawManager::kSolid);
}

void drawCenterMarks(MUIDrawManager& dm, const MHWRender::MFrameContext& frame, const DebugDrawData& data,
                     float axisWidth) {
    DiscBatch batch;
    if (data.xray) {
        const double r = xrayDiscRadius(data.centerSize);
        if (r == 0.0) return;
        const double outer = r + std::max(0.65 * static_cast<double>(axisWidth), 1.25);
        for (const CenterMark& mark : data.centerMarks) {
            MPoint p;
            if (!toViewport(frame, mark.point, p)) continue;
            addDisc(batch, Point{p.x, p.y, 0.0}, Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, r, outer);
        }
    } else {
        for (const CenterMark& mark : data.centerMarks) {
            if (!(mark.size > kDirectionEpsilon)) continue;
            const Vec3 n = normalizedOr(mark.normal, Vec3{0.0, 0.0, 1.0}, kDirectionEpsilon);
            const Vec3 u = perpendicularTo(n);
            addDisc(batch, mark.point, u, cross(n, u), 0.65 * mark.size, mark.size);
        }
    }
    if (batch.triangles.empty()) return;
    dm.setColor(colour(1.0f, 1.0f, 1.0f, 0.96f, data.opacity));
    if (data.xray)
        dm.mesh2d(MUIDrawManager::kTriangles, toArray(batch.triangles));
    else
        dm.mesh(MUIDrawManager::kTriangles, toArray(batch.triangles));
    dm.setColor(colour(1.0f, 1.0f, 1.0f, 0.86f, data.opacity));
    dm.setLineWidth(axisWidth);
    dm.setLineStyle(MUIDrawManager::kSolid);
    dm.lineList(toArray(batch.ring), data.xray);
}

void draw(MUIDrawManager& dm, const MHWRender::MFrameContext& frame, const DebugDrawData& data) {
    const LineWidths w = lineWidths(data.lineWidth);
    const float op = data.opacity;
    const bool x = data.xray;
    constexpr auto solid = MUIDrawManager::kSolid;
    constexpr auto dotted = MUIDrawManager::kShortDotted;
    dm.beginDrawable(MUIDrawManager::kNonSelectable, 0);
    if (x) dm.beginDrawInXray();
    if (data.showEdges)
        drawLines(dm, frame, x, data.edgeLines, colour(0.42f, 1.0f, 0.30f, 0.72f, op), w.thin, dotted);
    if (data.showCollision) {
        drawLines(dm, frame, x, data.contactLines, colour(0.95f, 0.24f, 0.36f, 0.28f, op), w.thin, dotted);
        drawLines(dm, frame, x, data.unresolvedLines, colour(1.0f, 0.05f, 0.05f, 1.0f, op), w.bold, solid);
    }
    drawLines(dm, frame, x, data.radiusLines, colour(0.95f, 0.72f, 0.20f, 0.90f, op), w.shape, solid);
    drawLines(dm, frame, x, data.capsuleLines, colour(0.10f, 0.72f, 0.86f, 0.90f, op), w.shape, solid);
    drawLines(dm, frame, x, data.hullLines, colour(0.82f, 0.42f, 1.0f, 0.90f, op), w.shape, solid);
    if (data.showAxes)
        drawLines(dm, frame, x, data.axisArrows, colour(0.12f, 0.42f, 1.0f, 0.92f, op), w.axis, solid);
    if (data.showCenters) drawCenterMarks(dm, frame, data, w.axis);
    if (data.showCollision)
        drawLines(dm, frame, x, data.correctionArrows, colour(0.95f, 0.16f, 0.34f, 0.88f, op), w.bold, solid);
    if (data.showLift)
        drawLines(dm, frame, x, data.liftArrows, colour(0.46f, 0.92f, 0.34f, 0.88f, op), w.bold, solid);
    if (x) dm.endDrawInXray();
    dm.endDrawable();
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
                              const MHWRender::MFrameContext& /*frameContext*/, MUserData* oldData) override {
        auto* data = dynamic_cast<DebugDrawData*>(oldData);
        if (data == nullptr) data = new DebugDrawData;
        prepare(objPath.node(), *data);
        return data;
    }

    void addUIDrawables(const MDagPath& /*objPath*/, MUIDrawManager& drawManager,
                        const MHWRender::MFrameContext& frameContext, const MUserData* userData) override {
        const auto* data = dynamic_cast<const DebugDrawData*>(userData);
        if (data != nullptr) draw(drawManager, frameContext, *data);
    }
};

}  // namespace

MHWRender::MPxDrawOverride* createDebugDrawOverride(const MObject& locator) {
    return new VorlanDebugDrawOverride(locator);
}

}  // namespace vorlan
