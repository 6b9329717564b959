// A small z-buffered rasteriser: the vorlan tool's previews and the stand-in host's playblast
// draw through it, into an 8-bit RGB image written as PNG.
//
// Surfaces are polygon meshes with flat shading (one light, both sides lit); they are depth
// tested and write depth, nearer surfaces winning whatever the drawing order. On top of them go
// overlay primitives as a viewport draws its guides: lines of any width, filled triangles and
// round dots, each with an opacity, depth tested against the surfaces (or not, for drawing on
// top) but never writing depth, so translucent guides do not hide each other. Lines and dots
// are anti-aliased by their pixel coverage; surface edges are not.
//
// Screen space: x to the right and y down in pixels, the image's top-left corner at (0, 0); the
// pixel (i, j) covers [i, i + 1) x [j, j + 1) and is sampled at its centre.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/Math.h"

namespace vorlan::raster {

using Rgb = std::array<std::uint8_t, 3>;

// A colour with opacity, every channel in [0, 1].
struct Rgba {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};

// The camera's frame is (right, up, forward) from `forward` and `up`; `center` is the world point
// on the image centre's view ray (orthographic) or the eye (perspective).
//   orthographic: a point d = p - center lands at (w/2 + d·right / unitsPerPixel,
//                 h/2 - d·up / unitsPerPixel) with depth d·forward; nothing is clipped.
//   perspective:  with depth z = d·forward, at (w/2 + focalPixels · d·right / z,
//                 h/2 - focalPixels · d·up / z); what lies nearer than nearClip is cut away.
// Depth is compared perspective-correctly (1/z interpolates linearly across the screen).
struct Camera {
    Vec3 forward{0.0, 1.0, 0.0};  // view direction
    Vec3 up{0.0, 0.0, 1.0};
    Point center;
    double unitsPerPixel = 1.0;  // orthographic only
    bool perspective = false;
    double focalPixels = 1.0;  // perspective only: (h/2) / tan(vertical field of view / 2)
    double nearClip = 1e-3;    // perspective only
};

// A camera looking along `forward` that shows every point of `points` with a small margin
// (orthographic).
Camera fitCamera(const std::vector<Point>& points, const Vec3& forward, const Vec3& up, int width,
                 int height);

// Flat shading: colour · (ambient + (1 - ambient) · |n · l|) for the face normal n and the
// direction l toward the light, given in the camera's frame as (right, up, forward) components.
// The default light comes from the camera's upper left; a headlight is (0, 0, -1), under which a
// face turned to the camera shows its colour exactly.
struct Light {
    Vec3 direction{-0.5, 0.6, -1.0};
    double ambient = 0.22;
};

// How an overlay line is drawn. `width` is in pixels (below 1 a line is one pixel wide and
// fainter); `dashes` alternates drawn and skipped lengths in pixels, starting with a drawn one,
// restarting at each segment's first point (empty: solid).
struct Stroke {
    Rgba color;
    double width = 1.0;
    std::vector<double> dashes;
    bool depthTest = true;
};

// A point in screen space (pixels; see above).
struct ScreenPoint {
    double x = 0.0, y = 0.0;
};

class Raster {
public:
    Raster(int width, int height, Rgb background);

    int width() const { return width_; }
    int height() const { return height_; }

    // Draws every polygon (fan-triangulated) in `color`, or in faceColors[f] when that list holds
    // one colour per face, flat shaded. Nearer surfaces win; equal depth keeps the first drawn.
    // Polygons with an id out of range are skipped.
    void drawMesh(const Camera& camera, const std::vector<Point>& points,
                  const std::vector<std::int32_t>& faceSizes, const std::vector<std::int32_t>& faceVertexIds,
                  Rgb color, const std::vector<Rgb>& faceColors = {}, const Light& light = Light());

    // Overlays in world space, projected through the camera.
    void drawLine(const Camera& camera, const Point& a, const Point& b, const Stroke& stroke);
    void fillTriangle(const Camera& camera, const Point& a, const Point& b, const Point& c, const Rgba& color,
                      bool depthTest);
    // A round dot of `radius` pixels around the point.
    void drawDot(const Camera& camera, const Point& p, double radius, const Rgba& color, bool depthTest);

    // Overlays in screen space: drawn over everything already in the image.
    void drawLine(const ScreenPoint& a, const ScreenPoint& b, const Stroke& stroke);
    void fillTriangle(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c, const Rgba& color);
    void drawDot(const ScreenPoint& p, double radius, const Rgba& color);

    Rgb pixel(int x, int y) const;
    // The image as a PNG file's bytes.
    bool encodePng(std::string& bytes, std::string& error) const;

private:
    // A projected point: screen position and the depth key q (depth for an orthographic camera,
    // 1 / depth for a perspective one), which interpolates linearly across the screen.
    struct Vertex {
        double x = 0.0, y = 0.0, q = 0.0;
    };
    // A point in the camera's frame (right, up, forward components) on the screen.
    Vertex screenOf(const Camera& camera, const Vec3& view) const;
    // How a primitive meets the depth buffer: `perspective` says how q turns into depth.
    struct Depth {
        bool test = false;
        bool write = false;
        bool perspective = false;
    };
    void triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Rgba& color, const Depth& depth);
    void segment(const Vertex& a, const Vertex& b, const Stroke& stroke, const Depth& depth);
    void disc(const Vertex& p, double radius, const Rgba& color, const Depth& depth);
    // Depth at a pixel passes when nearer than what is stored (with `slack` for overlays lying on
    // a surface); writes it when asked.
    bool depthPasses(std::size_t i, double q, const Depth& depth, double slack);
    void blend(std::size_t i, const Rgba& color, double coverage);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
    std::vector<double> depth_;
};

}  // namespace vorlan::raster
