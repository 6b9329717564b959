// The viewport camera's matrices and the frame context's projections.
#include <maya/MFrameContext.h>

#include <cmath>
#include <limits>

#include <vorlanhost/Viewport.h>

#include "scene/Graph.h"

namespace vorlanhost {

namespace {

// Below this length a camera direction or up vector counts as degenerate.
constexpr double kDirectionEpsilon = 1e-12;

// The homogeneous product (p, 1)·M as four numbers.
void transformHomogeneous(const MPoint& p, const MMatrix& m, double out[4]) {
    // The point multiplies from the left as a row, so row 3 of the matrix holds the translation,
    // scaled by p.w. No division happens here: callers divide by out[3] themselves.
    for (int c = 0; c < 4; ++c) out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + p.w * m[3][c];
}

}  // namespace

MMatrix ViewportCamera::viewMatrix() const {
    // Camera axes: z points from the target back to the eye (the camera looks down -z), x to the
    // right of the up vector. A degenerate view direction looks down world -z; an up vector
    // parallel to the view direction is replaced by the world axis least parallel to it.
    MVector z = eye - target;
    // Both length tests come before the matching normalize, which would otherwise divide by almost
    // zero.
    if (z.length() < kDirectionEpsilon) z = MVector(0.0, 0.0, 1.0);
    z.normalize();
    MVector x = up ^ z;
    if (x.length() < kDirectionEpsilon) {
        // z has unit length here, so |z.y| below 0.9 keeps world y clear of parallel. Looking
        // straight down gives z = (0,1,0), so x is picked as alt and the cross product becomes
        // (0,0,1). A zero up vector takes this path too.
        const MVector alt = std::fabs(z.y) < 0.9 ? MVector(0.0, 1.0, 0.0) : MVector(1.0, 0.0, 0.0);
        x = alt ^ z;
    }
    x.normalize();
    // Already unit length, because z and x are perpendicular unit vectors.
    const MVector y = z ^ x;
    const MVector e(eye);
    MMatrix v;
    for (int r = 0; r < 3; ++r) {
        // The axes fill columns, not rows, so that a row vector times v yields its dot product
        // with each axis.
        v[r][0] = x[r];
        v[r][1] = y[r];
        v[r][2] = z[r];
        v[r][3] = 0.0;
    }
    // This row moves the eye to the origin. With the eye at (0,0,5) looking at the origin, v[3][2]
    // is -5, so the target lands at z = -5, in front of the camera.
    v[3][0] = -(e * x);
    v[3][1] = -(e * y);
    v[3][2] = -(e * z);
    v[3][3] = 1.0;
    return v;
}

MMatrix ViewportCamera::projectionMatrix() const {
    const double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
    // Starts as identity, so the branches write just the entries that differ; the orthographic one
    // keeps p[3][3] at 1.
    MMatrix p;
    const double n = nearClip, f = farClip;
    if (orthographic) {
        const double halfH = orthoHeight * 0.5, halfW = halfH * aspect;
        p[0][0] = 1.0 / halfW;
        p[1][1] = 1.0 / halfH;
        // Maps z = -n to -1 and z = -f to 1. With n = 1 and f = 3 the terms are -1 and -2, so z =
        // -3 gives 3 - 2 = 1.
        p[2][2] = -2.0 / (f - n);
        p[3][2] = -(f + n) / (f - n);
        return p;
    }
    // Dividing by 360 halves the angle and converts it to radians in one step: 90 degrees gives
    // tan(45°) = 1 and a focal of 1.
    const double focal = 1.0 / std::tan(verticalFovDegrees * M_PI / 360.0);
    p[0][0] = focal / aspect;
    p[1][1] = focal;
    p[2][2] = (f + n) / (n - f);
    // Puts -z into w for the perspective divide, which is why the identity's 1 in p[3][3] has to
    // be cleared below.
    p[2][3] = -1.0;
    p[3][2] = 2.0 * f * n / (n - f);
    p[3][3] = 0.0;
    return p;
}

}  // namespace vorlanhost

namespace MHWRender {

// View comes before projection because points are row vectors. The inverse is taken from a fresh
// product rather than from viewProjection_, so it does not depend on member declaration order.
MFrameContext::MFrameContext(const MMatrix& view, const MMatrix& projection, int originX, int originY,
                             int width, int height, const MDagPath& camera)
    : view_(view),
      projection_(projection),
      viewProjection_(view * projection),
      viewProjectionInverse_((view * projection).inverse()),
      originX_(originX),
      originY_(originY),
      width_(width),
      height_(height),
      camera_(camera) {}

void MFrameContext::worldToViewport(const MPoint& inPoint, double& xPos, double& yPos) const {
    double c[4];
    vorlanhost::transformHomogeneous(inPoint, viewProjection_, c);
    // A point in the plane of a perspective camera's eye has no screen position. Both outputs
    // become NaN, which callers must test for since there is no status.
    if (c[3] == 0.0) {
        xPos = yPos = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // Maps -1..1 onto the viewport: with origin 0 and width 800, 0.5 becomes 1.5 * 0.5 * 800 =
    // 600.
    xPos = originX_ + (c[0] / c[3] + 1.0) * 0.5 * width_;
    yPos = originY_ + (c[1] / c[3] + 1.0) * 0.5 * height_;
}

void MFrameContext::viewportToWorld(double xPos, double yPos, MPoint& worldNearPt, MPoint& worldFarPt) const {
    const double nx = (xPos - originX_) / width_ * 2.0 - 1.0;
    const double ny = (yPos - originY_) / height_ * 2.0 - 1.0;
    // Reverses worldToViewport for a chosen depth, -1 being the near plane and 1 the far plane as
    // in projectionMatrix. The divide by w is needed because the inverse projection leaves w
    // different from 1.
    auto unproject = [&](double nz) {
        double c[4];
        vorlanhost::transformHomogeneous(MPoint(nx, ny, nz), viewProjectionInverse_, c);
        return MPoint(c[0] / c[3], c[1] / c[3], c[2] / c[3]);
    };
    worldNearPt = unproject(-1.0);
    worldFarPt = unproject(1.0);
}

MStatus MFrameContext::getViewportDimensions(int& originX, int& originY, int& width, int& height) const {
    originX = originX_;
    originY = originY_;
    width = width_;
    height = height_;
    return MStatus::kSuccess;
}

// The combined matrices come from the constructor, while the separate view and projection inverses
// are computed again on each call. The world matrices are identity, as the context stores no
// object transform.
MMatrix MFrameContext::getMatrix(MatrixType mtype, MStatus* ReturnStatus) const {
    VORLANHOST_SET_STATUS(ReturnStatus, MStatus::kSuccess);
    switch (mtype) {
        case kWorldMtx:
        case kWorldInverseMtx:
            return MMatrix();
        case kViewMtx:
            return view_;
        case kViewInverseMtx:
            return view_.inverse();
        case kProjectionMtx:
            return projection_;
        case kProjectionInverseMtx:
            return projection_.inverse();
        case kViewProjMtx:
            return viewProjection_;
        case kViewProjInverseMtx:
            return viewProjectionInverse_;
    }
    // Reached for a type that no case handles; it replaces the success status set at the top.
    VORLANHOST_SET_STATUS(ReturnStatus, MStatus::kInvalidParameter);
    return MMatrix();
}

MDagPath MFrameContext::getCurrentCameraPath(MStatus* ReturnStatus) const {
    VORLANHOST_SET_STATUS(ReturnStatus, camera_.isValid() ? MStatus::kSuccess : MStatus::kNotFound);
    return camera_;
}

}  // namespace MHWRender
