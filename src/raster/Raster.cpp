#include "raster/Raster.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlan::raster {

namespace {

constexpr double kFitMargin = 0.92;  // share of the image the fitted points may fill
constexpr double kAmbient = 0.22;

struct Basis {
    Vec3 right, up, forward;
};

Basis basisOf(const Camera& camera) {
    const Vec3 f = camera.forward.normalized();
    Vec3 r = cross(f, camera.up).normalized();
    if (r.lengthSquared() == 0.0) r = cross(f, Vec3(1.0, 0.0, 0.0)).normalized();
    if (r.lengthSquared() == 0.0) r = Vec3(0.0, 1.0, 0.0);
    return {r, cross(r, f), f};
}

}  // namespace

Camera fitCamera(const std::vector<Point>& points, const Vec3& forward, const Vec3& up, int width,
                 int height) {
    Camera camera;
    camera.forward = forward;
    camera.up = up;
    const Basis b = basisOf(camera);
    double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[3] = {-lo[0], -lo[1], -lo[2]};
    for (const Point& p : points) {
        const Vec3 v = p.asVector();
        const double c[3] = {dot(v, b.right), dot(v, b.up), dot(v, b.forward)};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    if (points.empty()) return camera;
    const Vec3 mid = b.right * (0.5 * (lo[0] + hi[0])) + b.up * (0.5 * (lo[1] + hi[1])) +
                     b.forward * (0.5 * (lo[2] + hi[2]));
    camera.center = Point(mid);
    const double extent = std::max((hi[0] - lo[0]) / (kFitMargin * std::max(width, 1)),
                                   (hi[1] - lo[1]) / (kFitMargin * std::max(height, 1)));
    camera.unitsPerPixel = extent > 0.0 ? extent : 1.0;
    return camera;
}

Raster::Raster(int width, int height, Rgb background)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    const auto n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    rgb_.resize(n * 3);
    for (std::size_t i = 0; i < n; ++i) std::copy(background.begin(), background.end(), rgb_.begin() + 3 * i);
    depth_.assign(n, std::numeric_limits<double>::infinity());
}

Rgb Raster::pixel(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x);
    return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

void Raster::drawMesh(const Camera& camera, const std::vector<Point>& points,
                      const std::vector<std::int32_t>& faceSizes,
                      const std::vector<std::int32_t>& faceVertexIds, Rgb color,
                      const std::vector<Rgb>& faceColors) {
    const Basis b = basisOf(camera);
    const Vec3 light = (b.up * 0.6 - b.right * 0.5 - b.forward).normalized();
    auto project = [&](const Point& p) {
        const Vec3 d = p - camera.center;
        return Vec3(dot(d, b.right) / camera.unitsPerPixel + 0.5 * width_,
                    0.5 * height_ - dot(d, b.up) / camera.unitsPerPixel, dot(d, b.forward));
    };
    std::size_t start = 0;
    for (std::size_t f = 0; f < faceSizes.size(); ++f) {
        const auto n = static_cast<std::size_t>(std::max(faceSizes[f], 0));
        if (start + n > faceVertexIds.size()) break;
        auto at = [&](std::size_t k) -> const Point* {
            const std::int32_t id = faceVertexIds[start + k];
            return id >= 0 && static_cast<std::size_t>(id) < points.size()
                       ? &points[static_cast<std::size_t>(id)]
                       : nullptr;
        };
        // Newell's normal: robust for non-planar polygons.
        Vec3 normal;
        bool valid = n >= 3;
        for (std::size_t k = 0; k < n && valid; ++k) {
            const Point* p = at(k);
            const Point* q = at((k + 1) % n);
            if (p == nullptr || q == nullptr) {
                valid = false;
                break;
            }
            normal += Vec3((p->y - q->y) * (p->z + q->z), (p->z - q->z) * (p->x + q->x),
                           (p->x - q->x) * (p->y + q->y));
        }
        if (valid) {
            const double lit = kAmbient + (1.0 - kAmbient) * std::fabs(dot(normal.normalized(), light));
            const Rgb base =
                f < faceColors.size() && faceColors.size() == faceSizes.size() ? faceColors[f] : color;
            Rgb shade;
            for (int c = 0; c < 3; ++c)
                shade[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
                    std::clamp(std::lround(base[static_cast<std::size_t>(c)] * lit), 0L, 255L));
            const Vec3 first = project(*at(0));
            for (std::size_t k = 1; k + 1 < n; ++k)
                triangle(first, project(*at(k)), project(*at(k + 1)), shade);
        }
        start += n;
    }
}

void Raster::triangle(const Vec3& s0, const Vec3& s1, const Vec3& s2, Rgb shade) {
    const double area = (s1.x - s0.x) * (s2.y - s0.y) - (s1.y - s0.y) * (s2.x - s0.x);
    if (!(std::fabs(area) > 0.0) || !std::isfinite(area)) return;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({s0.x, s1.x, s2.x}))));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({s0.x, s1.x, s2.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({s0.y, s1.y, s2.y}))));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({s0.y, s1.y, s2.y}))));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double w0 = ((s1.x - px) * (s2.y - py) - (s1.y - py) * (s2.x - px)) / area;
            const double w1 = ((s2.x - px) * (s0.y - py) - (s2.y - py) * (s0.x - px)) / area;
            const double w2 = 1.0 - w0 - w1;
            if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) continue;
            const double z = w0 * s0.z + w1 * s1.z + w2 * s2.z;
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x;
            if (!(z < depth_[i])) continue;
            depth_[i] = z;
            std::copy(shade.begin(), shade.end(), rgb_.begin() + 3 * i);
        }
    }
}

bool Raster::encodePng(std::string& bytes, std::string& error) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb_.data(), 0, nullptr)) {
        error = std::string("PNG encoding failed: ") + image.message + ".";
        png_image_free(&image);
        return false;
    }
    bytes.resize(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb_.data(), 0, nullptr)) {
        error = std::string("PNG encoding failed: ") + image.message + ".";
        png_image_free(&image);
        return false;
    }
    bytes.resize(size);
    png_image_free(&image);
    return true;
}

}  // namespace vorlan::raster
