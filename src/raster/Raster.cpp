/*
 * Projects world points to pixels and fills triangles, line strokes and dots into a colour buffer
 * and a depth buffer of equal size. The world-space calls build the camera frame, cut at the near
 * plane for a perspective camera and project; the screen-space overloads skip those stages and
 * leave depth out. Both end in three fill routines that pick pixels, ask depthPasses about each
 * and blend those that pass. Only drawMesh writes depth, so meshes have to be drawn before the
 * overlays tested against them; a later mesh covers earlier overlays wherever it wins against the
 * stored surfaces.
 */
#include "raster/Raster.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlan::raster {

namespace {

constexpr double kFitMargin = 0.92;  // share of the image the fitted points may fill
// An overlay passes the depth test up to this share of the stored depth behind it, so a guide
// drawn on a surface shows instead of fighting with it.
constexpr double kOverlayDepthSlack = 1e-3;
// Below this, a direction component counts as zero when solving a line's pixel span.
constexpr double kAxisEpsilon = 1e-12;

struct Basis {
    Vec3 right, up, forward;
};

// Right is perpendicular to both the view direction and the given up, and up is then rebuilt from
// right and forward, so the caller's up may lean. With forward (0, 1, 0) and up (0, 0, 1), right
// is (1, 0, 0).
Basis basisOf(const Camera& camera) {
    const Vec3 f = camera.forward.normalized();
    Vec3 r = cross(f, camera.up).normalized();
    // An up parallel to forward gives a zero cross product, so world X stands in for it; if
    // forward lies along X as well, right becomes world Y.
    if (r.lengthSquared() == 0.0) r = cross(f, Vec3(1.0, 0.0, 0.0)).normalized();
    if (r.lengthSquared() == 0.0) r = Vec3(0.0, 1.0, 0.0);
    return {r, cross(r, f), f};
}

// A world point in the camera's frame.
Vec3 viewOf(const Basis& b, const Camera& camera, const Point& p) {
    const Vec3 d = p - camera.center;
    return {dot(d, b.right), dot(d, b.up), dot(d, b.forward)};
}

// NaN passes through ordinary comparisons as false, so lines and dots are tested with this before
// any near-plane check.
bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The part of a convex polygon (camera frame) at depth >= near (Sutherland-Hodgman, one plane).
std::vector<Vec3> clipNear(const std::vector<Vec3>& polygon, double near) {
    // A triangle comes out with no vertices, or with three or four. Callers fan the result from
    // its first vertex, and an empty one makes their loop run zero times.
    std::vector<Vec3> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec3& a = polygon[i];
        const Vec3& b = polygon[(i + 1) % polygon.size()];
        const bool aIn = a.z >= near, bIn = b.z >= near;
        if (aIn) out.push_back(a);
        // The two depths differ whenever one end is in and the other out, so the division is
        // defined. From depth -1 to 3 with near 1, the factor is 2 / 4, the middle of the edge.
        if (aIn != bIn) out.push_back(a + (b - a) * ((near - a.z) / (b.z - a.z)));
    }
    return out;
}

// Whether the distance s along a dashed line falls on a drawn dash. A pattern without a positive
// total length draws solid.
bool onDash(const std::vector<double>& dashes, double s) {
    double period = 0.0;
    for (double d : dashes) period += std::max(d, 0.0);
    // Zero, infinite and NaN totals all end here, which keeps fmod away from a useless period.
    if (!(period > 0.0) || !std::isfinite(period)) return true;
    double pos = std::fmod(std::max(s, 0.0), period);
    for (std::size_t k = 0; k < dashes.size(); ++k) {
        const double len = std::max(dashes[k], 0.0);
        // Even entries are drawn, odd ones skipped. With {4, 2} the period is 6: s = 7 wraps to 1
        // and is drawn, while s = 5 leaves 1 after the first entry and falls in the gap.
        if (pos < len) return k % 2 == 0;
        pos -= len;
    }
    // Reached only when rounding leaves pos at or past the end of the last entry; the answer is
    // then that entry's own state, drawn if its index is even.
    return dashes.size() % 2 == 1;
}

// The pixel index range [first, last] whose centres lie in [lo, hi], clamped to [0, size - 1];
// false when empty.
bool pixelRange(double lo, double hi, int size, int& first, int& last) {
    // Clamping happens in double, before the casts, so huge or infinite bounds cannot overflow an
    // int. For lo 1.2 and hi 3.6 the range is 1 to 3, whose centres are 1.5, 2.5 and 3.5.
    const double a = std::max(std::ceil(lo - 0.5), 0.0);
    const double b = std::min(std::floor(hi - 0.5), static_cast<double>(size - 1));
    // Written as a negation so that a NaN bound also counts as empty.
    if (!(a <= b)) return false;
    first = static_cast<int>(a);
    last = static_cast<int>(b);
    return true;
}

}  // namespace

// Measures the points along the same axes that drawing will use, then centres the camera on the
// middle of that box.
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
    // Without points the bounds are still infinite, so the camera keeps its default centre and
    // scale with the requested directions.
    if (points.empty()) return camera;
    const Vec3 mid = b.right * (0.5 * (lo[0] + hi[0])) + b.up * (0.5 * (lo[1] + hi[1])) +
                     b.forward * (0.5 * (lo[2] + hi[2]));
    camera.center = Point(mid);
    // The axis needing more units per pixel decides, so both fit. A width of 92 units on 100
    // pixels asks for 92 / (0.92 * 100) = 1.
    const double extent = std::max((hi[0] - lo[0]) / (kFitMargin * std::max(width, 1)),
                                   (hi[1] - lo[1]) / (kFitMargin * std::max(height, 1)));
    // A single point, or points lined up along the view direction, have no extent; a scale of 1
    // avoids dividing by zero in screenOf.
    camera.unitsPerPixel = extent > 0.0 ? extent : 1.0;
    return camera;
}

// Sizes below 1 become 1, so the buffers are never empty. Depth starts at infinity, which lets the
// first finite surface at each pixel win.
Raster::Raster(int width, int height, Rgb background)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    const auto n = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    rgb_.resize(n * 3);
    for (std::size_t i = 0; i < n; ++i) std::copy(background.begin(), background.end(), rgb_.begin() + 3 * i);
    depth_.assign(n, std::numeric_limits<double>::infinity());
}

// The indices are used unchecked: x must lie in [0, width) and y in [0, height). Rows are stored
// from the top, three bytes per pixel.
Rgb Raster::pixel(int x, int y) const {
    const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x);
    return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

// For a perspective camera v.z must not be zero, which is why callers cut at nearClip first. The
// sign of y flips because screen y runs downward.
Raster::Vertex Raster::screenOf(const Camera& camera, const Vec3& v) const {
    if (camera.perspective)
        return {0.5 * width_ + camera.focalPixels * v.x / v.z, 0.5 * height_ - camera.focalPixels * v.y / v.z,
                1.0 / v.z};
    return {v.x / camera.unitsPerPixel + 0.5 * width_, 0.5 * height_ - v.y / camera.unitsPerPixel, v.z};
}

void Raster::drawMesh(const Camera& camera, const std::vector<Point>& points,
                      const std::vector<std::int32_t>& faceSizes,
                      const std::vector<std::int32_t>& faceVertexIds, Rgb color,
                      const std::vector<Rgb>& faceColors, const Light& light) {
    const Basis b = basisOf(camera);
    // The light is given in camera components but the face normals are computed in world space, so
    // it is turned into a world direction here.
    const Vec3 toLight =
        (b.right * light.direction.x + b.up * light.direction.y + b.forward * light.direction.z).normalized();
    const Depth depth{true, true, camera.perspective};
    std::vector<Vec3> view;
    std::size_t start = 0;
    for (std::size_t f = 0; f < faceSizes.size(); ++f) {
        const auto n = static_cast<std::size_t>(std::max(faceSizes[f], 0));
        // Each face's ids begin where the previous face's end, so once the list runs short no
        // later face can be located either and drawing stops.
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
            // The absolute value lights both sides alike, whatever the winding. With ambient 0.22
            // and a cosine of 0.5 the factor is 0.22 + 0.78 * 0.5 = 0.61, turning a channel of 200
            // into 122.
            const double lit =
                light.ambient + (1.0 - light.ambient) * std::fabs(dot(normal.normalized(), toLight));
            // A colour list whose length differs from the face count is ignored as a whole.
            const Rgb base =
                f < faceColors.size() && faceColors.size() == faceSizes.size() ? faceColors[f] : color;
            Rgba shade;
            shade.r = std::clamp(std::round(base[0] * lit), 0.0, 255.0) / 255.0;
            shade.g = std::clamp(std::round(base[1] * lit), 0.0, 255.0) / 255.0;
            shade.b = std::clamp(std::round(base[2] * lit), 0.0, 255.0) / 255.0;
            view.clear();
            for (std::size_t k = 0; k < n; ++k) view.push_back(viewOf(b, camera, *at(k)));
            for (std::size_t k = 1; k + 1 < n; ++k) {
                std::vector<Vec3> tri{view[0], view[k], view[k + 1]};
                // Clipping each fan triangle by itself keeps the input convex, as clipNear needs.
                if (camera.perspective) tri = clipNear(tri, camera.nearClip);
                for (std::size_t t = 1; t + 1 < tri.size(); ++t)
                    triangle(screenOf(camera, tri[0]), screenOf(camera, tri[t]), screenOf(camera, tri[t + 1]),
                             shade, depth);
            }
        }
        // Skipped faces advance too, otherwise all following faces would read the wrong ids.
        start += n;
    }
}

void Raster::drawLine(const Camera& camera, const Point& a, const Point& b, const Stroke& stroke) {
    const Basis basis = basisOf(camera);
    Vec3 va = viewOf(basis, camera, a), vb = viewOf(basis, camera, b);
    if (!finite(va) || !finite(vb)) return;
    if (camera.perspective) {
        const double near = camera.nearClip;
        if (va.z < near && vb.z < near) return;
        // At most one end is behind the plane at this point, so one of these two lines moves it
        // onto the plane and the other leaves its end alone.
        if (va.z < near) va = va + (vb - va) * ((near - va.z) / (vb.z - va.z));
        if (vb.z < near) vb = vb + (va - vb) * ((near - vb.z) / (va.z - vb.z));
    }
    segment(screenOf(camera, va), screenOf(camera, vb), stroke,
            Depth{stroke.depthTest, false, camera.perspective});
}

void Raster::fillTriangle(const Camera& camera, const Point& a, const Point& b, const Point& c,
                          const Rgba& color, bool depthTest) {
    const Basis basis = basisOf(camera);
    std::vector<Vec3> tri{viewOf(basis, camera, a), viewOf(basis, camera, b), viewOf(basis, camera, c)};
    if (camera.perspective) tri = clipNear(tri, camera.nearClip);
    const Depth depth{depthTest, false, camera.perspective};
    for (std::size_t t = 1; t + 1 < tri.size(); ++t)
        triangle(screenOf(camera, tri[0]), screenOf(camera, tri[t]), screenOf(camera, tri[t + 1]), color,
                 depth);
}

void Raster::drawDot(const Camera& camera, const Point& p, double radius, const Rgba& color, bool depthTest) {
    const Vec3 v = viewOf(basisOf(camera), camera, p);
    // The dot goes entirely by its centre: it is dropped whole when that is too near. Its radius
    // is in pixels and does not shrink with distance.
    if (!finite(v) || (camera.perspective && v.z < camera.nearClip)) return;
    disc(screenOf(camera, v), radius, color, Depth{depthTest, false, camera.perspective});
}

void Raster::drawLine(const ScreenPoint& a, const ScreenPoint& b, const Stroke& stroke) {
    // A default Depth neither tests nor writes, so the zero depth key has no effect.
    segment({a.x, a.y, 0.0}, {b.x, b.y, 0.0}, stroke, Depth{});
}

void Raster::fillTriangle(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c,
                          const Rgba& color) {
    triangle({a.x, a.y, 0.0}, {b.x, b.y, 0.0}, {c.x, c.y, 0.0}, color, Depth{});
}

void Raster::drawDot(const ScreenPoint& p, double radius, const Rgba& color) {
    disc({p.x, p.y, 0.0}, radius, color, Depth{});
}

// Returns whether the pixel may be painted. Depth is stored as true distance along the view, so a
// perspective key is inverted first.
bool Raster::depthPasses(std::size_t i, double q, const Depth& depth, double slack) {
    if (!depth.test && !depth.write) return true;
    const double z = depth.perspective ? 1.0 / q : q;
    if (depth.test) {
        const double stored = depth_[i];
        // Without slack only strictly nearer passes. With a slack of 0.001 and a stored depth of
        // 10, an overlay passes up to 10.01; the absolute value keeps the tolerance positive for
        // negative orthographic depths.
        if (!(z < stored) && !(slack > 0.0 && z <= stored + slack * std::fabs(stored))) return false;
    }
    if (depth.write) depth_[i] = z;
    return true;
}

// Mixes by coverage alone and does not read color.a, so callers multiply the opacity in. A stored
// 100 under a source of 200 at 0.25 becomes 125.
void Raster::blend(std::size_t i, const Rgba& color, double coverage) {
    const double a = std::clamp(coverage, 0.0, 1.0);
    if (!(a > 0.0)) return;
    const double c[3] = {color.r, color.g, color.b};
    for (std::size_t k = 0; k < 3; ++k) {
        const double src = std::clamp(c[k], 0.0, 1.0) * 255.0;
        const double out = rgb_[3 * i + k] * (1.0 - a) + src * a;
        rgb_[3 * i + k] = static_cast<std::uint8_t>(std::clamp(std::lround(out), 0L, 255L));
    }
}

void Raster::triangle(const Vertex& s0, const Vertex& s1, const Vertex& s2, const Rgba& color,
                      const Depth& depth) {
    // Twice the signed area. Dividing the weights by it cancels the sign, so either winding fills;
    // zero and NaN areas are rejected next.
    const double area = (s1.x - s0.x) * (s2.y - s0.y) - (s1.y - s0.y) * (s2.x - s0.x);
    if (!(std::fabs(area) > 0.0) || !std::isfinite(area)) return;
    int x0, x1, y0, y1;
    if (!pixelRange(std::min({s0.x, s1.x, s2.x}), std::max({s0.x, s1.x, s2.x}), width_, x0, x1) ||
        !pixelRange(std::min({s0.y, s1.y, s2.y}), std::max({s0.y, s1.y, s2.y}), height_, y0, y1))
        return;
    const double slack = depth.write ? 0.0 : kOverlayDepthSlack;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double w0 = ((s1.x - px) * (s2.y - py) - (s1.y - py) * (s2.x - px)) / area;
            const double w1 = ((s2.x - px) * (s0.y - py) - (s2.y - py) * (s0.x - px)) / area;
            const double w2 = 1.0 - w0 - w1;
            if (w0 < 0.0 || w1 < 0.0 || w2 < 0.0) continue;
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x;
            // The key, not the depth, is interpolated. Midway between perspective depths 1 and 3
            // it is (1 + 1/3) / 2 = 2/3, giving depth 1.5.
            if (!depthPasses(i, w0 * s0.q + w1 * s1.q + w2 * s2.q, depth, slack)) continue;
            blend(i, color, color.a);
        }
    }
}

void Raster::segment(const Vertex& a, const Vertex& b, const Stroke& stroke, const Depth& depth) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    // Lines thinner than a pixel are drawn one pixel wide and proportionally fainter.
    const double width = std::isfinite(stroke.width) ? std::max(stroke.width, 0.0) : 1.0;
    const double half = 0.5 * std::max(width, 1.0);
    const double alpha = stroke.color.a * std::min(width, 1.0);
    const double reach = half + 0.5;  // beyond this distance a pixel centre gets no coverage
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // A zero-length segment gets an arbitrary direction and comes out as a round dot.
    const Vec3 d = length > 0.0 ? Vec3((b.x - a.x) / length, (b.y - a.y) / length, 0.0) : Vec3(1.0, 0.0, 0.0);
    const Vec3 n(-d.y, d.x, 0.0);
    int y0, y1;
    if (!pixelRange(std::min(a.y, b.y) - reach, std::max(a.y, b.y) + reach, height_, y0, y1)) return;
    for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        // The row's span inside the rectangle around the segment: |n·(p - a)| <= reach across it,
        // -reach <= d·(p - a) <= length + reach along it.
        double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
        const double across = n.y * (py - a.y), along = d.y * (py - a.y);
        if (std::fabs(n.x) > kAxisEpsilon) {
            // The ends swap when n.x is negative, hence the min and max below.
            const double e0 = a.x + (-reach - across) / n.x, e1 = a.x + (reach - across) / n.x;
            lo = std::max(lo, std::min(e0, e1));
            hi = std::min(hi, std::max(e0, e1));
        } else if (std::fabs(across) > reach) {
            continue;
        }
        if (std::fabs(d.x) > kAxisEpsilon) {
            const double e0 = a.x + (-reach - along) / d.x, e1 = a.x + (length + reach - along) / d.x;
            lo = std::max(lo, std::min(e0, e1));
            hi = std::min(hi, std::max(e0, e1));
        } else if (along < -reach || along > length + reach) {
            continue;
        }
        int x0, x1;
        if (!pixelRange(lo, hi, width_, x0, x1)) continue;
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5;
            // The nearest point on the segment; clamping s rounds the ends, and dashes are
            // measured by it.
            const double s = std::clamp((px - a.x) * d.x + (py - a.y) * d.y, 0.0, length);
            const double dist = std::hypot(px - (a.x + d.x * s), py - (a.y + d.y * s));
            const double coverage = std::clamp(half + 0.5 - dist, 0.0, 1.0);
            if (!(coverage > 0.0) || !onDash(stroke.dashes, s)) continue;
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x;
            const double t = length > 0.0 ? s / length : 0.0;
            if (!depthPasses(i, a.q + (b.q - a.q) * t, depth, kOverlayDepthSlack)) continue;
            blend(i, stroke.color, coverage * alpha);
        }
    }
}

void Raster::disc(const Vertex& p, double radius, const Rgba& color, const Depth& depth) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(radius) || radius <= 0.0) return;
    int x0, x1, y0, y1;
    if (!pixelRange(p.x - radius - 0.5, p.x + radius + 0.5, width_, x0, x1) ||
        !pixelRange(p.y - radius - 0.5, p.y + radius + 0.5, height_, y0, y1))
        return;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double coverage =
                std::clamp(radius + 0.5 - std::hypot(x + 0.5 - p.x, y + 0.5 - p.y), 0.0, 1.0);
            if (!(coverage > 0.0)) continue;
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x;
            // The whole dot shares its centre's depth, like a flat disc facing the camera.
            if (!depthPasses(i, p.q, depth, kOverlayDepthSlack)) continue;
            blend(i, color, coverage * color.a);
        }
}

bool Raster::encodePng(std::string& bytes, std::string& error) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; the second call takes that size as
    // capacity and updates it to the bytes written, hence the second resize.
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
