// What a draw override knows about the frame being drawn: the camera and the viewport.
//
// Conventions: matrices are row-vector (p' = p·M); the view matrix takes world to camera space
// (the camera looks down its -z axis), the projection matrix takes camera space to clip space
// with OpenGL's [-1, 1] depth range. Viewport coordinates are pixels with the origin at the
// viewport's bottom-left corner.
#pragma once

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>

namespace MHWRender {

class MFrameContext {
public:
    // A stand-in subset of the host's matrix kinds; the world matrix of a frame is the identity.
    enum MatrixType {
        kWorldMtx,
        kWorldInverseMtx,
        kViewMtx,
        kViewInverseMtx,
        kProjectionMtx,
        kProjectionInverseMtx,
        kViewProjMtx,
        kViewProjInverseMtx
    };

    // Only the host makes frame contexts; a plug-in gets them.
    MFrameContext(const MFrameContext&) = default;
    MFrameContext& operator=(const MFrameContext&) = default;
    virtual ~MFrameContext() = default;

    // The pixel position of a world point. A point on the camera's eye plane has no projection:
    // both coordinates are then NaN.
    void worldToViewport(const MPoint& inPoint, double& xPos, double& yPos) const;
    // The world points on the near and far planes that project to the pixel.
    void viewportToWorld(double xPos, double yPos, MPoint& worldNearPt, MPoint& worldFarPt) const;
    virtual MStatus getViewportDimensions(int& originX, int& originY, int& width, int& height) const;
    virtual MMatrix getMatrix(MatrixType mtype, MStatus* ReturnStatus = nullptr) const;
    // The camera's path; kNotFound (and an empty path) when the camera is not a scene node.
    MDagPath getCurrentCameraPath(MStatus* ReturnStatus = nullptr) const;

#ifdef VORLAN_HOST_INTERNALS
    // A frame seen through these matrices into this viewport.
    MFrameContext(const MMatrix& view, const MMatrix& projection, int originX, int originY, int width,
                  int height, const MDagPath& camera);
#endif

private:
    MMatrix view_, projection_, viewProjection_, viewProjectionInverse_;
    int originX_ = 0, originY_ = 0, width_ = 1, height_ = 1;
    MDagPath camera_;
};

}  // namespace MHWRender
