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

}  // namespace
}  // namespace vorlan::raster
