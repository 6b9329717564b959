// A small z-buffered rasteriser for the demo's previews: polygon meshes drawn with flat shading
// under an orthographic camera, written as an 8-bit RGB PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/Math.h"

namespace vorlan::raster {

using Rgb = std::array<std::uint8_t, 3>;

struct Camera {
    Vec3 forward{0.0, 1.0, 0.0};  // view direction
    Vec3 up{0.0, 0.0, 1.0};
    // Orthographic frame: screen center in world space and world units per pixel.
    Point center;
    double unitsPerPixel = 1.0;
};

// A camera looking along `forward` that shows every point of `points` with a small margin.
Camera fitCamera(const std::vector<Point>& points, const Vec3& forward, const Vec3& up, int width,
                 int height);

class Raster {
public:
    Raster(int width, int height, Rgb background);

    int width() const { return width_; }
    int height() const { return height_; }

    // Draws every polygon (fan-triangulated) in `color`, or in faceColors[f] when that list holds
    // one colour per face. Shading is flat: the face normal against a light from the camera's
    // upper left, both sides lit. Nearer surfaces win; equal depth keeps the first drawn.
    void drawMesh(const Camera& camera, const std::vector<Point>& points,
                  const std::vector<std::int32_t>& faceSizes, const std::vector<std::int32_t>& faceVertexIds,
                  Rgb color, const std::vector<Rgb>& faceColors = {});

    Rgb pixel(int x, int y) const;
    // The image as a PNG file's bytes.
    bool encodePng(std::string& bytes, std::string& error) const;

private:
    // Screen-space corners: x and y in pixels, z the depth along the view direction.
    void triangle(const Vec3& a, const Vec3& b, const Vec3& c, Rgb shade);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
    std::vector<double> depth_;
};

}  // namespace vorlan::raster
