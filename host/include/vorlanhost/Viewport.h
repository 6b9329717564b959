// The test-facing viewport: a camera, a refresh that draws every locator through its draw
// override, the recorded calls and primitives per drawn locator, and their export to SVG.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <maya/MColor.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MUIDrawManager.h>
#include <maya/MVector.h>

namespace vorlanhost {

// A pinhole (or orthographic) camera looking from eye at target, and the viewport it draws
// into. The defaults look from (0, 0, 10) at the origin through a 45 degree vertical field of
// view into a 640 x 480 pixel viewport.
struct ViewportCamera {
    MPoint eye = MPoint(0.0, 0.0, 10.0);
    MPoint target = MPoint(0.0, 0.0, 0.0);
    MVector up = MVector(0.0, 1.0, 0.0);
    bool orthographic = false;
    double verticalFovDegrees = 45.0;  // perspective only
    double orthoHeight = 10.0;         // orthographic only: world units across the viewport height
    double nearClip = 0.1, farClip = 1000.0;
    int originX = 0, originY = 0, width = 640, height = 480;
    std::string cameraNode;  // a scene node to report as the camera path (optional)

    MMatrix viewMatrix() const;        // world -> camera (row vectors)
    MMatrix projectionMatrix() const;  // camera -> clip (OpenGL depth range)
};

enum class DrawOp {
    BeginDrawable,
    EndDrawable,
    BeginXray,
    EndXray,
    SetColor,
    SetLineWidth,
    SetLineStyle,
    SetLinePattern,
    SetPointSize,
    SetDepthPriority,
    SetFontSize,
    LineList,
    LineStrip,
    Points,
    Line,
    Line2d,
    Point,
    Mesh,
    Mesh2d,
    Text,
    Circle,
    Sphere
};
const char* drawOpName(DrawOp op);
// Whether the operation draws something (rather than opening, closing or setting state).
bool drawsPrimitive(DrawOp op);

// The state a primitive is drawn with.
struct DrawState {
    MColor color = MColor(0.5f, 0.5f, 0.5f, 1.0f);
    float lineWidth = 1.0f;
    int lineStyle = MHWRender::MUIDrawManager::kSolid;
    unsigned int patternFactor = 0;  // a custom stipple (setLineStyle(factor, pattern)) when > 0
    unsigned short pattern = 0xFFFF;
    float pointSize = 1.0f;
    unsigned int depthPriority = 0;
    unsigned int fontSize = MHWRender::MUIDrawManager::kDefaultFontSize;
    bool xray = false;
    int selectability = MHWRender::MUIDrawManager::kAutomatic;
    unsigned int selectionName = 0;
};

// The points a call passed, as the host copied them: read-only, and shared by the call's entry in
// LocatorDraw::calls and in LocatorDraw::primitives (copying a DrawCall does not copy its points).
// Reads as a std::vector<MPoint>.
class RecordedPoints {
public:
    using value_type = MPoint;
    using const_iterator = const MPoint*;
    using iterator = const_iterator;

    RecordedPoints() = default;
    explicit RecordedPoints(std::vector<MPoint> points)
        : points_(std::make_shared<const std::vector<MPoint>>(std::move(points))) {}

    const std::vector<MPoint>& items() const;
    operator const std::vector<MPoint>&() const { return items(); }
    std::size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const MPoint& operator[](std::size_t i) const { return items()[i]; }
    const MPoint& front() const { return items().front(); }
    const MPoint& back() const { return items().back(); }
    const MPoint* begin() const { return items().data(); }
    const MPoint* end() const { return items().data() + items().size(); }

    friend bool operator==(const RecordedPoints& a, const RecordedPoints& b) {
        return a.items() == b.items();
    }
    friend bool operator==(const RecordedPoints& a, const std::vector<MPoint>& b) { return a.items() == b; }
    friend bool operator==(const std::vector<MPoint>& a, const RecordedPoints& b) { return a == b.items(); }
    friend bool operator!=(const RecordedPoints& a, const RecordedPoints& b) { return !(a == b); }
    friend bool operator!=(const RecordedPoints& a, const std::vector<MPoint>& b) { return !(a == b); }
    friend bool operator!=(const std::vector<MPoint>& a, const RecordedPoints& b) { return !(a == b); }

private:
    std::shared_ptr<const std::vector<MPoint>> points_;  // null for none
};

// One call to the draw manager with its arguments as given, the state after it, and whether the
// host accepted it. Line and Line2d keep their two points, Point its point, Text, Circle and
// Sphere their position as the one point.
struct DrawCall {
    DrawOp op = DrawOp::BeginDrawable;
    RecordedPoints points;
    std::vector<MVector> normals;
    std::vector<MColor> colors;
    std::vector<unsigned int> indices;
    std::vector<MPoint> texcoords;
    bool draw2D = false;
    int meshMode = -1;  // MUIDrawManager::Primitive of Mesh and Mesh2d
    MColor color;       // SetColor
    double value =
        0.0;         // SetLineWidth, SetPointSize, SetDepthPriority, SetFontSize, Circle and Sphere radius
    int style = 0;   // SetLineStyle; Text alignment
    MVector normal;  // Circle
    bool filled = false;  // Circle, Sphere
    std::string text;     // Text
    DrawState state;
    int drawable = -1;  // index of the drawable it belongs to, -1 outside any
    bool accepted = true;
};

// What one locator drew in one refresh.
struct LocatorDraw {
    std::string node;  // the locator shape's name
    std::string path;  // its full DAG path
    std::string classification;
    MMatrix worldMatrix;    // the override's transform(): 3D primitives are in this space
    bool prepared = false;  // prepareForDraw ran in this refresh
    bool callbackInvoked = false;
    std::vector<DrawCall> calls;        // every call, in order
    std::vector<DrawCall> primitives;   // the accepted drawing calls, in order
    std::vector<std::string> problems;  // misuses of the draw manager or the override contract
};

struct ViewportFrame {
    ViewportCamera camera;
    std::vector<LocatorDraw> draws;  // in scene order of the locators
    const LocatorDraw* find(const std::string& node) const;
};

// Draws every visible locator whose type has a registered draw override. Overrides and their
// user data persist between refreshes (per locator and DAG path); those of locators no longer in
// the scene are destroyed. With dirtyAll, overrides that are not always dirty prepare again too.
ViewportFrame refreshViewport(const ViewportCamera& camera = ViewportCamera(), bool dirtyAll = false);
// Destroys every override and its user data (as a new viewport would start).
void resetViewport();
// Draw overrides alive in the viewport now.
size_t liveDrawOverrides();

// A mesh as the viewport shows it: its points in world space and the host's triangulation.
struct ViewportMesh {
    std::string path;            // the shape's full DAG path
    std::vector<MPoint> points;  // world space
    std::vector<int> triangles;  // three point ids per triangle
};
// Every visible mesh path (no invisible node on it, not an intermediate object), evaluated.
std::vector<ViewportMesh> visibleMeshes();

// The picture's colours (8-bit RGB): the background, and the colour surfaces are shaded in. A
// headlight lights them: a face turned to the camera shows the surface colour exactly.
constexpr unsigned char kPictureBackground[3] = {68, 68, 68};
constexpr unsigned char kSurfaceColor[3] = {150, 150, 150};

// The scene's camera (placed by the viewPlace and viewFit commands) for a picture of the size:
// its horizontal field of view kept, the vertical one following the aspect.
ViewportCamera sceneCamera(int width, int height);

// The frame as a standalone SVG document of the camera's viewport size: the meshes first (one
// group "meshes", a path of class "surface" per triangle, farthest first), then the locators'
// 3D primitives projected through the camera, x-ray primitives on top, y flipped to SVG's
// top-left origin. Each locator is a group with id "locator:<full path>" (":xray" appended for its
// x-ray primitives); each primitive an element carrying class "<op>" (e.g. "lineList"): paths for
// lines and triangles, circles for points and spheres, text for text. Primitives and triangles
// with a point behind the camera are left out; there is no depth test beyond the painter's order.
std::string toSvg(const ViewportFrame& frame, const std::vector<ViewportMesh>& meshes = {});

// The frame as a PNG picture of the camera's viewport size, z-buffered: the meshes shaded, the
// locators' primitives over them and hidden where a surface is nearer, 2D and x-ray primitives
// over everything (x-ray ones last). Lines and points are anti-aliased; text is left out (SVG
// shows it). False with a message when encoding fails.
bool toPng(const ViewportFrame& frame, const std::vector<ViewportMesh>& meshes, std::string& png,
           std::string& error);

}  // namespace vorlanhost
