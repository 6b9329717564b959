// The frame context projects world points to viewport pixels as a pinhole or orthographic camera
// does, and back.
#include <maya/MFrameContext.h>

#include <cmath>

#include "ViewportTestSupport.h"

namespace {

MHWRender::MFrameContext contextOf(const vorlanhost::ViewportCamera& c) {
    return MHWRender::MFrameContext(c.viewMatrix(), c.projectionMatrix(), c.originX, c.originY, c.width,
                                    c.height, MDagPath());
}

TEST(FrameContext, WorldToViewportMatchesThePinholeModel) {
    // Expected pixels worked out by hand from the pinhole model: focal = 240 / tan(22.5 deg)
    // = 579.41125 px for the default 45 degree, 640 x 480 camera.
    vorlanhost::ViewportCamera side;
    side.eye = MPoint(10, 0, 0);  // looking down -x: world -z is to the right
    vorlanhost::ViewportCamera ortho;
    ortho.orthographic = true;  // 10 units high, 13.33 wide
    vorlanhost::ViewportCamera shifted;
    shifted.originX = 100;
    shifted.originY = 50;
    struct Row {
        const char* name;
        vorlanhost::ViewportCamera camera;
        MPoint point;
        double x, y;
    };
    const Row rows[] = {
        {"centre", {}, MPoint(0, 0, 0), 320.0, 240.0},
        {"in the focus plane", {}, MPoint(1, 0.5, 0), 377.941125, 268.970563},
        {"nearer the eye", {}, MPoint(-2, 1, 5), 88.235498, 355.882251},
        {"side camera", side, MPoint(0, 1, -2), 435.882251, 297.941125},
        {"orthographic ignores depth", ortho, MPoint(1, 2, 3), 368.0, 336.0},
        {"viewport origin offsets pixels", shifted, MPoint(0, 0, 0), 420.0, 290.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        double x, y;
        contextOf(r.camera).worldToViewport(r.point, x, y);
        EXPECT_NEAR(x, r.x, 1e-5);
        EXPECT_NEAR(y, r.y, 1e-5);
    }
    // A point in the eye plane has no projection.
    double x, y;
    contextOf({}).worldToViewport(MPoint(1, 0, 10), x, y);
    EXPECT_TRUE(std::isnan(x) && std::isnan(y));
}

TEST(FrameContext, ViewportToWorldInvertsTheProjection) {
    vorlanhost::ViewportCamera cam;
    cam.eye = MPoint(3, 4, 8);
    cam.target = MPoint(0, 1, 0);
    cam.originX = 20;
    const auto ctx = contextOf(cam);
    const MVector forward = (cam.target - cam.eye).normal();
    for (const auto& pixel : {std::pair<double, double>{20, 0}, {340, 240}, {659, 479}, {100.5, 300.25}}) {
        SCOPED_TRACE(pixel.first);
        MPoint nearPt, farPt;
        ctx.viewportToWorld(pixel.first, pixel.second, nearPt, farPt);
        // Both ends project back to the pixel and lie on the clip planes.
        for (const MPoint& p : {nearPt, farPt}) {
            double x, y;
            ctx.worldToViewport(p, x, y);
            EXPECT_NEAR(x, pixel.first, 1e-6);
            EXPECT_NEAR(y, pixel.second, 1e-6);
        }
        EXPECT_NEAR((nearPt - cam.eye) * forward, cam.nearClip, 1e-9);
        EXPECT_NEAR((farPt - cam.eye) * forward, cam.farClip, 1e-6);
    }
    int ox, oy, w, h;
    ASSERT_TRUE(ctx.getViewportDimensions(ox, oy, w, h));
    EXPECT_EQ(std::vector<int>({ox, oy, w, h}), std::vector<int>({20, 0, 640, 480}));
    MStatus st;
    ctx.getCurrentCameraPath(&st);
    EXPECT_EQ(st, MStatus::kNotFound) << "the camera is not a scene node";
}

}  // namespace
