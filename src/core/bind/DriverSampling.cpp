/*
 * Picks well-spread vertices of an island, ties each to a point on a body triangle, and turns
 * those ties into a rest frame and an averaged normal. In sampleIsland each vertex's candidate
 * triangles pass through considerTriangle, which gets the geometry from closestPointOnTriangle and
 * keeps the best one so far in a NearestTriangle. The resulting samples carry vertex ids that
 * considerTriangle has checked against the body points; restFrame and driverNormalAndStability
 * index with them directly, so they need the same body point list or one at least as long.
 */
#include "core/bind/DriverSampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/Tolerances.h"
#include "core/bind/BodyTriangleIndex.h"

namespace vorlan {

namespace {

bool validId(std::int32_t id, std::size_t count) {
    return id >= 0 && static_cast<std::size_t>(id) < count;
}

}  // namespace

// Farthest-point sampling: starts at the vertex closest to the mean, then repeatedly adds the one
// farthest from its nearest chosen vertex. For vertices at x = 0, 1, 2, 10 and a count of 2, the
// mean is 3.25, so 2 comes first, then 10 (squared distance 64 against 4 for x = 0). The ids must
// be valid indices into points.
std::vector<std::int32_t> chooseSampleVertices(const std::vector<std::int32_t>& vertexIds,
                                               const std::vector<Point>& points, std::int32_t sampleCount) {
    const std::size_t n = vertexIds.size();
    const std::size_t wanted = static_cast<std::size_t>(std::max(sampleCount, 0));
    // Also catches an empty island, so the division by n below never sees zero.
    if (n <= wanted) return vertexIds;
    std::vector<std::int32_t> chosen;
    chosen.reserve(wanted);
    if (wanted == 0) return chosen;

    Vec3 sum;
    for (std::int32_t v : vertexIds) sum += points[static_cast<std::size_t>(v)].asVector();
    const Point mean(sum / static_cast<double>(n));
    std::size_t first = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t j = 0; j < n; ++j) {
        const double d = (points[static_cast<std::size_t>(vertexIds[j])] - mean).lengthSquared();
        // The strict comparison lets the earlier entry win ties, so the order of vertexIds can
        // affect the choice.
        if (d < bestDistance) bestDistance = d, first = j;
    }

    std::vector<double> nearestChosen(n, std::numeric_limits<double>::max());
    std::vector<char> taken(n, 0);
    std::size_t last = first;
    taken[last] = 1;
    chosen.push_back(vertexIds[last]);
    while (chosen.size() < wanted) {
        const Point& s = points[static_cast<std::size_t>(vertexIds[last])];
        std::size_t next = n;
        double farthest = -1.0;
        for (std::size_t j = 0; j < n; ++j) {
            // Measuring against the latest choice is enough, because the running minimum already
            // covers the earlier ones.
            nearestChosen[j] = std::min(nearestChosen[j],
                                        (points[static_cast<std::size_t>(vertexIds[j])] - s).lengthSquared());
            // Starting from -1 lets a vertex that coincides with a chosen one, at distance 0,
            // still be picked. Since wanted is below n, an untaken entry remains and next ends up
            // valid.
            if (!taken[j] && nearestChosen[j] > farthest) farthest = nearestChosen[j], next = j;
        }
        last = next;
        taken[last] = 1;
        chosen.push_back(vertexIds[last]);
    }
    return chosen;
}

// The triangles follow the order of region.polygons, which decides ties when sampleIsland scans
// the patch.
std::vector<std::uint64_t> localDriverPatch(const DriverSurface& surface, std::int32_t anchor,
                                            std::int32_t rings, PolygonRegion& region) {
    growPolygonRegion(surface, anchor, rings, region);
    std::vector<std::uint64_t> patch;
    for (std::int32_t polygon : region.polygons) {
        const std::size_t p = static_cast<std::size_t>(polygon);
        for (std::size_t t = surface.trianglesBegin(p); t < surface.trianglesEnd(p); ++t) patch.push_back(t);
    }
    return patch;
}

// Tests p against the regions of the corners and edges in turn; what is left projects into the
// interior. Dividing by s, the longer edge at a, makes the area threshold independent of the
// triangle's size, while the returned point stays in the original units.
TriangleClosestPoint closestPointOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c) {
    TriangleClosestPoint out;
    const Vec3 ab = b - a, ac = c - a;
    const double s = std::max(ab.length(), ac.length());
    // Written as a negation so that NaN is rejected as well.
    if (!(s > 0.0) || !std::isfinite(s)) return out;
    const Vec3 abs = ab / s, acs = ac / s;
    if (!(cross(abs, acs).lengthSquared() > kAreaEpsilon)) return out;

    out.found = true;
    const Vec3 ap = (p - a) / s;
    const double d1 = dot(abs, ap), d2 = dot(acs, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        out.point = a;
        out.barycentric = {1.0, 0.0, 0.0};
        return out;
    }
    const Vec3 bp = (p - b) / s;
    const double d3 = dot(abs, bp), d4 = dot(acs, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        out.point = b;
        out.barycentric = {0.0, 1.0, 0.0};
        return out;
    }
    // Edge ab. With a = (0,0,0), b = (2,0,0), c = (0,2,0) and p = (1,-1,0), s is 2, d1 = 0.5, d3 =
    // -0.5 and vc = -0.5, so v = 0.5 and the point is (1,0,0).
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        const double v = d1 / (d1 - d3);
        out.point = a + ab * v;
        out.barycentric = {1.0 - v, v, 0.0};
        return out;
    }
    const Vec3 cp = (p - c) / s;
    const double d5 = dot(abs, cp), d6 = dot(acs, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        out.point = c;
        out.barycentric = {0.0, 0.0, 1.0};
        return out;
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        const double w = d2 / (d2 - d6);
        out.point = a + ac * w;
        out.barycentric = {1.0 - w, 0.0, w};
        return out;
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        out.point = b + (c - b) * w;
        out.barycentric = {0.0, 1.0 - w, w};
        return out;
    }
    // va, vb and vc are unnormalized weights of a, b and c. In the same triangle, p = (0.5,0.5,3)
    // gives 0.5, 0.25 and 0.25, hence the point (0.5,0.5,0).
    const double sum = va + vb + vc;
    // Returns a fresh result because out.found is already true here.
    if (!(sum > 0.0)) return TriangleClosestPoint{};
    const double v = vb / sum, w = vc / sum;
    out.point = a + ab * v + ac * w;
    out.barycentric = {1.0 - v - w, v, w};
    return out;
}

void considerTriangle(const Point& p, std::size_t t, const DriverSurface& surface,
                      const std::vector<Point>& bodyPoints, NearestTriangle& best) {
    const auto& ids = surface.triangles[t].vertexIds;
    for (std::int32_t id : ids) {
        if (!validId(id, bodyPoints.size())) return;
    }
    const TriangleClosestPoint hit = closestPointOnTriangle(p, bodyPoints[static_cast<std::size_t>(ids[0])],
                                                            bodyPoints[static_cast<std::size_t>(ids[1])],
                                                            bodyPoints[static_cast<std::size_t>(ids[2])]);
    if (!hit.found) return;
    const double d = (p - hit.point).lengthSquared();
    // Strict, so the first of equally close triangles stays; a NaN distance never wins.
    if (d < best.distanceSquared) {
        best.found = true;
        best.triangle = t;
        best.distanceSquared = d;
        best.closest = hit;
    }
}

// On failure error is set and the samples gathered before the failing vertex remain in the result.
SampleResult sampleIsland(const std::vector<std::int32_t>& sampleVertexIds,
                          const std::vector<Point>& scalesPoints, const std::vector<Point>& bodyPoints,
                          const DriverSurface& surface, RegionMode mode,
                          const std::vector<std::uint64_t>& patch, const ClosestPolygonQuery& query,
                          const BodyTriangleIndex* index) {
    SampleResult out;
    out.samples.reserve(sampleVertexIds.size());
    const std::size_t triangleCount = surface.triangles.size();
    // The previous sample's triangle: the island's samples are close together.
    std::size_t hint = BodyTriangleIndex::kNoHint;
    for (std::int32_t v : sampleVertexIds) {
        const Point& p = scalesPoints[static_cast<std::size_t>(v)];
        if (triangleCount == 0) {
            out.error = "vorlanBind: body mesh has no triangles.";
            return out;
        }
        NearestTriangle best;
        if (mode == RegionMode::Patch) {
            for (std::uint64_t t : patch) {
                if (t < triangleCount)
                    considerTriangle(p, static_cast<std::size_t>(t), surface, bodyPoints, best);
            }
            if (!best.found) {
                out.error = "vorlanBind: could not find a valid body triangle in the local driver patch.";
                return out;
            }
        } else {
            // A usable triangle of the query's polygon settles the sample even if another polygon
            // has a nearer one. The whole-body search runs when the query is empty, finds nothing,
            // names a polygon out of range, or names one without a usable triangle.
            const PolygonHit hit = query ? query(p) : PolygonHit{};
            if (hit.found && hit.polygon >= 0 &&
                static_cast<std::size_t>(hit.polygon) < surface.polygonCount()) {
                const std::size_t polygon = static_cast<std::size_t>(hit.polygon);
                for (std::size_t t = surface.trianglesBegin(polygon); t < surface.trianglesEnd(polygon);
                     ++t) {
                    considerTriangle(p, t, surface, bodyPoints, best);
                }
            }
            if (!best.found) {
                if (index) {
                    best = index->nearest(p, hint);
                } else {
                    for (std::size_t t = 0; t < triangleCount; ++t)
                        considerTriangle(p, t, surface, bodyPoints, best);
                }
            }
            if (!best.found) {
                out.error = "vorlanBind: could not find a valid body triangle.";
                return out;
            }
        }
        hint = best.triangle;
        DriverSample sample;
        sample.vertexIds = surface.triangles[best.triangle].vertexIds;
        sample.barycentric = best.closest.barycentric;
        sample.restPoint = best.closest.point;
        sample.weight = 1.0;
        out.samples.push_back(sample);
    }
    return out;
}

// Rows 0 to 2 hold x along ab, y = z × x, and z along the triangle normal. The origin is rebuilt
// from the barycentric weights and the given bodyPoints, not taken from restPoint.
Matrix4 restFrame(const DriverSample& sample, const std::vector<Point>& bodyPoints) {
    const Point& a = bodyPoints[static_cast<std::size_t>(sample.vertexIds[0])];
    const Point& b = bodyPoints[static_cast<std::size_t>(sample.vertexIds[1])];
    const Point& c = bodyPoints[static_cast<std::size_t>(sample.vertexIds[2])];
    const auto& w = sample.barycentric;
    const Point origin(a.asVector() * w[0] + b.asVector() * w[1] + c.asVector() * w[2]);
    const Vec3 e1 = b - a, e2 = c - a, n = cross(e1, e2);
    Vec3 x{1.0, 0.0, 0.0}, y{0.0, 1.0, 0.0}, z{0.0, 0.0, 1.0};
    // For a triangle too small to give directions the axes stay those of the identity, but the
    // origin is still set.
    if (e1.length() > kFrameEpsilon && n.length() > kFrameEpsilon) {
        x = e1 / e1.length();
        z = n / n.length();
        y = cross(z, x);
        y = y.length() <= kFrameEpsilon ? Vec3{0.0, 1.0, 0.0} : y / y.length();
    }
    Matrix4 frame;
    frame.setRow(0, x);
    frame.setRow(1, y);
    frame.setRow(2, z);
    frame.setTranslation(origin.asVector());
    return frame;
}

// Stability is the length of the weighted mean of unit normals: 1 when they agree, 0 when they
// cancel. Normals (0,0,1) and (1,0,0) with weight 1 each sum to length 1.414, giving about 0.707.
DriverNormal driverNormalAndStability(const std::vector<DriverSample>& samples,
                                      const std::vector<Point>& bodyPoints, const Matrix4& frame) {
    Vec3 acc;
    double weightSum = 0.0;
    for (const DriverSample& s : samples) {
        const Point& a = bodyPoints[static_cast<std::size_t>(s.vertexIds[0])];
        const Vec3 n = cross(bodyPoints[static_cast<std::size_t>(s.vertexIds[1])] - a,
                             bodyPoints[static_cast<std::size_t>(s.vertexIds[2])] - a);
        const double length = n.length();
        // Normalizing keeps large triangles from dominating. One without area adds no direction,
        // yet its weight still counts below and lowers the stability.
        if (length > 0.0) acc += n * (s.weight / length);
        weightSum += s.weight;
    }
    DriverNormal out;
    const double accLength = acc.length();
    out.stability = weightSum > 0.0 ? std::clamp(accLength / weightSum, 0.0, 1.0) : 0.0;
    // Normals that cancel leave no direction, so the frame's z row stands in.
    out.normal = accLength > kDirectionEpsilon ? acc / accLength : frame.row(2);
    return out;
}

}  // namespace vorlan
