// The viewport as a picture: the scene's camera, its visible meshes, and the PNG drawn from a
// recorded frame through the shared z-buffered rasteriser (src/raster/).
#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <cmath>

#include "raster/Raster.h"
#include "scene/Graph.h"
#include "session/Host.h"
#include "viewport/DrawStyle.h"

namespace vorlanhost {

namespace {

using MHWRender::MUIDrawManager;
namespace raster = vorlan::raster;

// Gathers world-space triangles from the scene, derives a viewport camera from the host's camera,
// and rasterises both with a recorded frame into a PNG. Data goes from visibleMeshes and
// sceneCamera into toPng, which converts it to the rasteriser's types with the small helpers.
// Surfaces are drawn first, then each locator's primitives through a PrimitivePainter, with x-ray
// primitives in a second pass. All passes share one image, so the order of drawing decides what
// ends up on top wherever no depth test applies.
vorlan::Point toPoint(const MPoint& p) {
    return vorlan::Point(p.x, p.y, p.z);
}

// Only alpha is clamped to 0..1 here; the colour channels pass through as recorded.
raster::Rgba toRgba(const MColor& c) {
    return raster::Rgba{c.r, c.g, c.b, std::clamp(static_cast<double>(c.a), 0.0, 1.0)};
}

// Translates the viewport camera into the rasteriser's terms. The forward vector runs from eye to
// target and is handed over without being normalised.
raster::Camera rasterCamera(const ViewportCamera& cam) {
    raster::Camera out;
    const MVector forward = cam.target - cam.eye;
    out.forward = vorlan::Vec3(forward.x, forward.y, forward.z);
    out.up = vorlan::Vec3(cam.up.x, cam.up.y, cam.up.z);
    out.center = toPoint(cam.eye);
    out.perspective = !cam.orthographic;
    // Degrees times pi/360 is half the angle in radians, so this is the distance in pixels at
    // which the picture's half height fills half the field of view. With a height of 600 and 90
    // degrees, the tangent is 1 and the result 300.
    out.focalPixels = 0.5 * cam.height / std::tan(cam.verticalFovDegrees * M_PI / 360.0);
    out.nearClip = cam.nearClip;
    // World units covered by one pixel in an orthographic view: an orthoHeight of 30 over 600
    // pixels gives 0.05. The max keeps a zero height from dividing by zero.
    out.unitsPerPixel = cam.orthoHeight / std::max(cam.height, 1);
    return out;
}

// Draws one locator's primitives of one pass. 3D points are in the locator's space (`object`);
// 2D points are viewport pixels from the bottom-left corner.
class PrimitivePainter {
public:
    // The raster and both cameras are kept by reference and must outlive the painter; the matrix
    // is copied.
    PrimitivePainter(raster::Raster& raster, const raster::Camera& camera, const ViewportCamera& view,
                     const MMatrix& object)
        : raster_(raster), camera_(camera), view_(view), object_(object) {}

    // Sets twoD_ first, because the helpers below read it to choose between pixel and camera
    // drawing. One Stroke then carries colour, width, dashes and depth testing for the whole call.
    void draw(const DrawCall& c) {
        twoD_ = c.draw2D || c.op == DrawOp::Line2d || c.op == DrawOp::Mesh2d;
        const std::vector<unsigned int> order = drawOrder(c);
        raster::Stroke stroke;
        stroke.color = toRgba(c.state.color);
        stroke.width = c.state.lineWidth;
        stroke.dashes = dashLengths(c.state);
        // 2D primitives have no depth to compare, and x-ray ones must show through surfaces, so
        // neither is depth tested.
        stroke.depthTest = !twoD_ && !c.state.xray;
        switch (c.op) {
            case DrawOp::LineList:
            case DrawOp::Line:
            case DrawOp::Line2d:
                // Points are taken in pairs, and a last one without a partner is ignored: five
                // points give two segments.
                for (size_t i = 0; i + 1 < c.points.size(); i += 2)
                    line(c.points[i], c.points[i + 1], stroke);
                return;
            case DrawOp::LineStrip:
                // Neighbouring segments share a point, so n points give n - 1 segments, and fewer
                // than two give none.
                for (size_t i = 0; i + 1 < c.points.size(); ++i) line(c.points[i], c.points[i + 1], stroke);
                return;
            case DrawOp::Points:
            case DrawOp::Point:
                // pointSize is a diameter, while dot takes a radius.
                for (const MPoint& p : c.points) dot(p, c.state.pointSize * 0.5, stroke);
                return;
            case DrawOp::Mesh:
            case DrawOp::Mesh2d:
                return mesh(c, order, stroke);
            case DrawOp::Circle: {
                const std::vector<MPoint> ring = circlePoints(c.points[0], c.normal, c.value);
                return outline(c.points[0], ring, c.filled, stroke);
            }
            case DrawOp::Sphere: {
                // The outline a sphere shows: the circle of its radius facing the camera.
                const MPoint center = c.points[0] * object_;
                // The ring is built in world space, so the locator's scale does not change the
                // sphere's radius. A Circle, in contrast, is sampled in the locator's space and
                // scales with it.
                const std::vector<MPoint> ring = circlePoints(center, view_.eye - center, c.value);
                const MMatrix toObject = object_.inverse();
                std::vector<MPoint> local;
                // Taken back to the locator's space because line and triangle multiply by object_
                // again; without this step the matrix would be applied twice.
                for (const MPoint& p : ring) local.push_back(p * toObject);
                return outline(c.points[0], local, c.filled, stroke);
            }
            default:
                return;  // text needs a font: the SVG export shows it
        }
    }

private:
    // Removes the viewport's origin and flips y, since recorded 2D points count up from the bottom
    // and the image counts down from the top. With height 600 and origin 0, y = 100 becomes 500.
    raster::ScreenPoint screen(const MPoint& p) const {
        return {p.x - view_.originX, view_.height - (p.y - view_.originY)};
    }
    // The overload chosen decides the projection: the 2D one takes finished pixels, the other
    // takes world points and the camera. dot and triangle below follow the same split.
    void line(const MPoint& a, const MPoint& b, const raster::Stroke& stroke) {
        if (twoD_)
            raster_.drawLine(screen(a), screen(b), stroke);
        else
            raster_.drawLine(camera_, toPoint(a * object_), toPoint(b * object_), stroke);
    }
    void dot(const MPoint& p, double radius, const raster::Stroke& stroke) {
        if (twoD_)
            raster_.drawDot(screen(p), radius, stroke.color);
        else
            raster_.drawDot(camera_, toPoint(p * object_), radius, stroke.color, stroke.depthTest);
    }
    void triangle(const MPoint& a, const MPoint& b, const MPoint& c, const raster::Rgba& color,
                  bool depthTest) {
        if (twoD_)
            raster_.fillTriangle(screen(a), screen(b), screen(c), color);
        else
            raster_.fillTriangle(camera_, toPoint(a * object_), toPoint(b * object_), toPoint(c * object_),
                                 color, depthTest);
    }
    // Filled shapes become a fan of triangles around the centre; unfilled ones are the ring's
    // edges. Both center and ring are in the space the call was recorded in.
    void outline(const MPoint& center, const std::vector<MPoint>& ring, bool filled,
                 const raster::Stroke& stroke) {
        for (size_t k = 0; k < ring.size(); ++k) {
            const MPoint& a = ring[k];
            // The modulo closes the ring: with 32 points, the last step joins point 31 to point 0.
            const MPoint& b = ring[(k + 1) % ring.size()];
            if (filled)
                triangle(center, a, b, stroke.color, stroke.depthTest);
            else
                line(a, b, stroke);
        }
    }
    // Draws an indexed mesh according to its mode. order holds indices into c.points, which may
    // come from the recorded call, so each one is checked through `at` before use.
    void mesh(const DrawCall& c, const std::vector<unsigned int>& order, const raster::Stroke& stroke) {
        // Null stands for an index past the end. tri, seg and the dots skip a primitive with such
        // a corner and go on with the rest.
        auto at = [&](unsigned int i) -> const MPoint* {
            return i < c.points.size() ? &c.points[i] : nullptr;
        };
        // Per-vertex colours count only when there is exactly one for each point; otherwise the
        // state's colour is used.
        auto colorOf = [&](unsigned int v) {
            return c.colors.size() == c.points.size() && v < c.colors.size() ? toRgba(c.colors[v])
                                                                             : stroke.color;
        };
        // A triangle has one flat colour, that of its first corner; colours are not blended across
        // it.
        auto tri = [&](unsigned int a, unsigned int b, unsigned int d) {
            if (at(a) && at(b) && at(d)) triangle(*at(a), *at(b), *at(d), colorOf(a), stroke.depthTest);
        };
        auto seg = [&](unsigned int a, unsigned int b) {
            if (at(a) && at(b)) line(*at(a), *at(b), stroke);
        };
        switch (c.meshMode) {
            case MUIDrawManager::kTriangles:
                for (size_t i = 0; i + 2 < order.size(); i += 3) tri(order[i], order[i + 1], order[i + 2]);
                return;
            case MUIDrawManager::kTriStrip:
                // Each index after the second adds a triangle with the two before it, so five
                // indices give three triangles.
                for (size_t i = 0; i + 2 < order.size(); ++i) tri(order[i], order[i + 1], order[i + 2]);
                return;
            case MUIDrawManager::kLines:
                for (size_t i = 0; i + 1 < order.size(); i += 2) seg(order[i], order[i + 1]);
                return;
            case MUIDrawManager::kLineStrip:
            case MUIDrawManager::kClosedLine:
                for (size_t i = 0; i + 1 < order.size(); ++i) seg(order[i], order[i + 1]);
                // With only two indices the closing segment would draw the same line again, so it
                // needs at least three.
                if (c.meshMode == MUIDrawManager::kClosedLine && order.size() > 2)
                    seg(order.back(), order.front());
                return;
            // The remaining modes are shown as one dot per index.
            default:
                for (unsigned int i : order)
                    if (at(i)) dot(*at(i), c.state.pointSize * 0.5, stroke);
                return;
        }
    }

    raster::Raster& raster_;
    const raster::Camera& camera_;
    const ViewportCamera& view_;
    MMatrix object_;
    // Set anew by each draw call and valid only during it.
    bool twoD_ = false;
};

}  // namespace

// Returns one entry for each visible path, so an instanced mesh appears once per instance, each
// with its own world-space points.
std::vector<ViewportMesh> visibleMeshes() {
    std::vector<ViewportMesh> out;
    // Evaluation may run user code: iterate over a snapshot.
    const std::vector<std::shared_ptr<Node>> nodes = Host::get().nodes;
    for (const auto& node : nodes) {
        // The snapshot keeps removed nodes alive, so inScene is checked when each node's turn
        // comes.
        if (!node->inScene || !node->type->isA("mesh")) continue;
        for (const auto& nodesOnPath : dagPaths(*node)) {
            if (!pathVisible(nodesOnPath)) continue;
            std::vector<MObject> objects;
            for (Node* n : nodesOnPath) objects.push_back(n->object());
            const MDagPath path(objects);
            MFnMesh fn(path);
            MPointArray points;
            MIntArray counts, triangles;
            // World-space points already include the path's transforms, so the drawing code
            // applies no object matrix to them. A mesh whose points or triangles can't be read is
            // left out, and the others still go in.
            if (!fn.getPoints(points, MSpace::kWorld) || !fn.getTriangles(counts, triangles)) continue;
            ViewportMesh mesh;
            mesh.path = path.fullPathName().asChar();
            for (unsigned int i = 0; i < points.length(); ++i) mesh.points.push_back(points[i]);
            // A flat list with three point indices per triangle; the per-polygon counts are not
            // needed.
            mesh.triangles = triangles.items();
            out.push_back(std::move(mesh));
        }
    }
    return out;
}

// Builds a camera for a picture of the given size. The horizontal extent of the scene's camera is
// kept, and the vertical one follows from the aspect ratio.
ViewportCamera sceneCamera(int width, int height) {
    const ViewCamera& c = Host::get().camera;
    ViewportCamera cam;
    cam.eye = c.eye;
    cam.target = c.target;
    cam.up = c.up;
    // A size below one pixel is raised to one, which keeps the aspect ratio below finite and
    // positive.
    cam.width = std::max(width, 1);
    cam.height = std::max(height, 1);
    const double aspect = static_cast<double>(cam.width) / cam.height;
    cam.orthographic = c.orthographic;
    // An orthoWidth of 40 at an aspect of 2 gives a height of 20.
    cam.orthoHeight = c.orthoWidth / aspect;
    const double halfWidth = std::tan(c.horizontalFovDegrees * M_PI / 360.0);
    // The aspect ratio divides the tangent of the half angle, not the angle itself. At 90 degrees
    // horizontal and an aspect of 2, the half width is 1, the half height 0.5, and the vertical
    // angle about 53.13 degrees.
    cam.verticalFovDegrees = 2.0 * std::atan(halfWidth / aspect) * 180.0 / M_PI;
    // Near and far follow the distance to what is looked at, as the host's default clipping
    // planes suit its default camera distance.
    const double distance = (c.target - c.eye).length();
    // The lower bound keeps the near plane positive even when eye and target coincide. At a
    // distance of 10, near is 0.01 and far is 10000; beyond that distance the far plane grows too.
    cam.nearClip = std::max(1e-4, distance * 1e-3);
    cam.farClip = std::max(1e4, distance * 1e3);
    return cam;
}

// Surfaces go in before any primitive, so that depth-tested primitives can be hidden by them. The
// return value is that of the PNG encoder.
bool toPng(const ViewportFrame& frame, const std::vector<ViewportMesh>& meshes, std::string& png,
           std::string& error) {
    const ViewportCamera& view = frame.camera;
    raster::Raster image(view.width, view.height,
                         raster::Rgb{kPictureBackground[0], kPictureBackground[1], kPictureBackground[2]});
    const raster::Camera camera = rasterCamera(view);
    const raster::Light headlight{vorlan::Vec3(0.0, 0.0, -1.0), kSurfaceAmbient};
    const raster::Rgb surface{kSurfaceColor[0], kSurfaceColor[1], kSurfaceColor[2]};
    for (const ViewportMesh& m : meshes) {
        std::vector<vorlan::Point> points;
        points.reserve(m.points.size());
        for (const MPoint& p : m.points) points.push_back(toPoint(p));
        // The rasteriser takes polygons of varying size, so each triangle is listed as a face of
        // three corners: 12 indices give four faces.
        const std::vector<std::int32_t> sizes(m.triangles.size() / 3, 3);
        const std::vector<std::int32_t> ids(m.triangles.begin(), m.triangles.end());
        image.drawMesh(camera, points, sizes, ids, surface, {}, headlight);
    }
    // The x-ray pass starts only after the normal pass over all locators, so one locator's x-ray
    // primitives also lie over another's ordinary ones.
    for (const bool xrayPass : {false, true})
        for (const LocatorDraw& d : frame.draws) {
            PrimitivePainter painter(image, camera, view, d.worldMatrix);
            for (const DrawCall& c : d.primitives)
                if (c.state.xray == xrayPass) painter.draw(c);
        }
    return image.encodePng(png, error);
}

}  // namespace vorlanhost
