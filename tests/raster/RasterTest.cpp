#include <gtest/gtest.h>

#include <png.h>

#include "raster/Raster.h"

namespace vorlan::raster {
namespace {

TEST(Raster, NearerSurfacesWinWhateverTheDrawingOrder) {
    // Two squares facing the camera (looking along +y): the near one (y = 0) covers the middle,
    // the far one (y = 5) is larger.
    const std::vector<Point> points{Point(-1, 0, -1), Point(1, 0, -1), Point(1, 0, 1), Point(-1, 0, 1),
                                    Point(-2, 5, -2), Point(2, 5, -2), Point(2, 5, 2), Point(-2, 5, 2)};
    const std::vector<std::int32_t> nearIds{0, 1, 2, 3}, farIds{4, 5, 6, 7};
    const Camera camera = fitCamera(points, Vec3(0, 1, 0), Vec3(0, 0, 1), 40, 40);
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0};
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        Raster raster(40, 40, black);
        if (nearFirst) raster.drawMesh(camera, points, {4}, nearIds, red);
        raster.drawMesh(camera, points, {4}, farIds, blue);
        if (!nearFirst) raster.drawMesh(camera, points, {4}, nearIds, red);
        const Rgb center = raster.pixel(20, 20);
        const Rgb edge = raster.pixel(20, 5);
        EXPECT_GT(center[0], 0);
        EXPECT_EQ(center[2], 0);
        EXPECT_EQ(edge[0], 0);
        EXPECT_GT(edge[2], 0);
        EXPECT_EQ(raster.pixel(0, 0), black);
    }
}

TEST(Raster, PngDecodesToTheSamePixels) {
    Raster raster(7, 5, Rgb{10, 20, 30});
    const std::vector<Point> points{Point(0, 0, 0), Point(1, 0, 0), Point(0, 0, 1)};
    raster.drawMesh(fitCamera(points, Vec3(0, 1, 0), Vec3(0, 0, 1), 7, 5), points, {3}, {0, 1, 2},
                    Rgb{200, 100, 50});
    std::string bytes, error;
    ASSERT_TRUE(raster.encodePng(bytes, error)) << error;
    // libpng's own reader is the oracle.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 7u);
    ASSERT_EQ(image.height, 5u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const Rgb p = raster.pixel(x, y);
            const std::size_t i = 3 * static_cast<std::size_t>(y * 7 + x);
            EXPECT_EQ((Rgb{pixels[i], pixels[i + 1], pixels[i + 2]}), p);
        }
}

// A perspective camera at the origin looking down -z with y up, as the host's viewport places it.
Camera pinhole(double focalPixels) {
    Camera camera;
    camera.perspective = true;
    camera.forward = Vec3(0, 0, -1);
    camera.up = Vec3(0, 1, 0);
    camera.center = Point(0, 0, 0);
    camera.focalPixels = focalPixels;
    camera.nearClip = 0.1;
    return camera;
}

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// A square facing the camera at depth `depth`, half-size `half`, drawn white under a headlight.
void wall(Raster& raster, const Camera& camera, double depth, double half) {
    const std::vector<Point> points{Point(-half, -half, -depth), Point(half, -half, -depth),
                                    Point(half, half, -depth), Point(-half, half, -depth)};
    raster.drawMesh(camera, points, {4}, {0, 1, 2, 3}, kWhite, {}, Light{Vec3(0, 0, -1), 0.0});
}

TEST(Raster, PerspectivePointsLandWhereThePinholeSaysAndFacesTurnedToAHeadlightKeepTheirColour) {
    Raster raster(200, 100, kBlack);
    const Camera camera = pinhole(50.0);
    wall(raster, camera, 10.0, 0.5);  // 5 px across: x 97.5..102.5, y 47.5..52.5
    EXPECT_EQ(raster.pixel(100, 50), kWhite);
    EXPECT_EQ(raster.pixel(103, 50), kBlack);
    // (2, -1, -10) lands at (100 + 50 * 2 / 10, 50 + 50 * 1 / 10) = (110, 55).
    raster.drawDot(camera, Point(2, -1, -10), 2.0, Rgba{1, 0, 0, 1}, true);
    EXPECT_EQ(raster.pixel(109, 54), (Rgb{255, 0, 0}));
    EXPECT_EQ(raster.pixel(113, 54), kBlack);
}

TEST(Raster, OverlaysMeetTheSurfacesDepthUnlessDrawnOnTop) {
    struct Row {
        const char* name;
        double lineDepth;
        bool depthTest;
        bool shows;
    };
    const Row rows[] = {
        {"behind the wall", 8.0, true, false},
        {"behind the wall, drawn on top", 8.0, false, true},
        {"in front of the wall", 3.0, true, true},
        {"lying on the wall", 5.0, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Raster raster(100, 100, kBlack);
        const Camera camera = pinhole(50.0);
        wall(raster, camera, 5.0, 2.0);
        Stroke stroke;
        stroke.color = Rgba{0, 0, 1, 1};
        stroke.width = 3.0;
        stroke.depthTest = row.depthTest;
        const double z = -row.lineDepth;
        raster.drawLine(camera, Point(-0.5 * row.lineDepth, 0, z), Point(0.5 * row.lineDepth, 0, z), stroke);
        EXPECT_EQ(raster.pixel(60, 50), row.shows ? (Rgb{0, 0, 255}) : kWhite);
        EXPECT_EQ(raster.pixel(60, 40), kWhite);
    }
}

TEST(Raster, LinesAreAntiAliasedByCoverageAndDashedAlongTheirLength) {
    struct Row {
        const char* name;
        double y;  // the horizontal line's height in pixels
        double width;
        std::vector<double> dashes;
        // Expected red channel of the pixels (x, row) for rows 8..12 at x = 1 and at x = 5.
        std::array<int, 5> atX1, atX5;
    };
    const Row rows[] = {
        {"on a pixel row's centre", 10.5, 1.0, {}, {0, 0, 255, 0, 0}, {0, 0, 255, 0, 0}},
        {"between two rows", 10.0, 1.0, {}, {0, 128, 128, 0, 0}, {0, 128, 128, 0, 0}},
        {"three wide", 10.5, 3.0, {}, {0, 255, 255, 255, 0}, {0, 255, 255, 255, 0}},
        {"half a pixel wide", 10.5, 0.5, {}, {0, 0, 128, 0, 0}, {0, 0, 128, 0, 0}},
        {"dashed four on, four off", 10.5, 1.0, {4.0, 4.0}, {0, 0, 255, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Raster raster(20, 20, kBlack);
        Stroke stroke;
        stroke.color = Rgba{1, 0, 0, 1};
        stroke.width = row.width;
        stroke.dashes = row.dashes;
        raster.drawLine(ScreenPoint{0.5, row.y}, ScreenPoint{15.5, row.y}, stroke);
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(raster.pixel(1, 8 + k)[0], row.atX1[k], 1) << "row " << 8 + k;
            EXPECT_NEAR(raster.pixel(5, 8 + k)[0], row.atX5[k], 1) << "row " << 8 + k;
        }
    }
}

TEST(Raster, GeometryCrossingTheNearPlaneIsCutThere) {
    // A floor reaching from behind the camera far ahead: what lies in front shows, nothing breaks.
    Raster raster(100, 100, kBlack);
    const Camera camera = pinhole(50.0);
    const std::vector<Point> floor{Point(-5, -1, 5), Point(5, -1, 5), Point(5, -1, -50), Point(-5, -1, -50)};
    raster.drawMesh(camera, floor, {4}, {0, 1, 2, 3}, kWhite, {}, Light{Vec3(0, 0, -1), 1.0});
    EXPECT_EQ(raster.pixel(50, 99), kWhite);  // just below the view centre, near
    EXPECT_EQ(raster.pixel(50, 51), kWhite);  // far away, toward the horizon
    EXPECT_EQ(raster.pixel(50, 45), kBlack);  // above the horizon
    Stroke stroke;
    stroke.color = Rgba{0, 1, 0, 1};
    stroke.depthTest = false;
    // From behind the eye to ahead of it, on the screen column x = 50.5.
    raster.drawLine(camera, Point(-0.05, 0.5, 5), Point(0.05, 0.5, -5), stroke);
    EXPECT_EQ(raster.pixel(50, 40)[1], 255);
}

}  // namespace
}  // namespace vorlan::raster
