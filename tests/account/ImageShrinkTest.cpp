// Shrinking pictures cheaply: JPEG thumbnails decoded at a reduced scale, and large
// resizes averaged over blocks first; both must show what a full-size path shows.
#include "AvatarScreens.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/view/PhotoData.h"
#include "ComPlatfrom/view/PhotoLibrary.h"

namespace stage::account::test {
namespace {

class ImageShrinkTest : public AccountKitTest {
protected:
    void SetUp() override {
        AccountKitTest::SetUp();
        Environment::shared().setAlbumPath(documents.file("Album"));
    }
};

struct ReducedDecodeCase {
    int shortSide;
    int width, height;  // what comes out of a 640 x 480 JPEG
};

TEST_F(ImageShrinkTest, JpegDecodesAtTheSmallestScaleKeepingTheShortSide) {
    const std::string path = addAlbumPhoto("p.jpg", 640, 480, 0);
    const std::vector<ReducedDecodeCase> cases = {
        {0, 640, 480}, {-5, 640, 480}, {180, 240, 180}, {100, 160, 120}, {60, 80, 60},
        {1, 80, 60},   {181, 320, 240}, {479, 640, 480}, {480, 640, 480}, {5000, 640, 480},
    };
    for (const ReducedDecodeCase& c : cases) {
        std::string error;
        std::shared_ptr<Bitmap> image = PhotoLibrary::reducedImage(path, c.shortSide, error);
        ASSERT_NE(nullptr, image) << c.shortSide << ": " << error;
        EXPECT_EQ(c.width, image->pixelWidth()) << c.shortSide;
        EXPECT_EQ(c.height, image->pixelHeight()) << c.shortSide;
        // The quadrants stay where they were.
        const int w = image->pixelWidth(), h = image->pixelHeight();
        EXPECT_TRUE(near(rgbaAt(*image, w / 4, h / 4), Rgba{255, 0, 0, 255}, 24)) << c.shortSide << " " << rgbaAt(*image, w / 4, h / 4);
        EXPECT_TRUE(near(rgbaAt(*image, 3 * w / 4, 3 * h / 4), Rgba{255, 255, 255, 255}, 24)) << c.shortSide;
    }
    // A PNG always comes at full size.
    const std::string png = Environment::shared().albumPath() + "q.png";
    ASSERT_TRUE(quadrantImage(64, 48)->writeToFile(png, 90));
    std::string error;
    std::shared_ptr<Bitmap> image = PhotoLibrary::reducedImage(png, 8, error);
    ASSERT_NE(nullptr, image) << error;
    EXPECT_EQ(64, image->pixelWidth());
}

TEST_F(ImageShrinkTest, ThumbnailCoversTheTileExactly) {
    PhotoData wide(addAlbumPhoto("w.jpg", 640, 480, 0), 0);
    std::shared_ptr<Bitmap> thumb = wide.thumbnail(180);
    ASSERT_NE(nullptr, thumb);
    EXPECT_EQ(180, std::min(thumb->pixelWidth(), thumb->pixelHeight()));
    EXPECT_EQ(240, thumb->pixelWidth());
    // A side the decoder's scales miss is reached by scaling what it gave.
    PhotoData tall(addAlbumPhoto("t.jpg", 300, 700, 0), 0);
    thumb = tall.thumbnail(100);
    ASSERT_NE(nullptr, thumb);
    EXPECT_EQ(100, thumb->pixelWidth());
    EXPECT_EQ(233, thumb->pixelHeight());
}

// A big shrink (averaged over blocks, then scaled) gives the same picture as scaling a
// small copy of the image by less than two, for every orientation tag.
TEST_F(ImageShrinkTest, LargeResizeMatchesASmallOneForEveryOrientation) {
    std::shared_ptr<Bitmap> big = quadrantImage(1000, 600);
    std::shared_ptr<Bitmap> small = quadrantImage(100, 60);
    for (int orientation = 0; orientation < 4; ++orientation) {
        const bool sideways = orientation >= 2;
        const Size target = sideways ? Size(60, 100) : Size(100, 60);
        std::shared_ptr<Bitmap> shrunk = CommonFunc::reSizeImage(big->withOrientation(orientation), target);
        std::shared_ptr<Bitmap> reference = CommonFunc::reSizeImage(small->withOrientation(orientation), target);
        ASSERT_NE(nullptr, shrunk);
        ASSERT_NE(nullptr, reference);
        ASSERT_EQ(reference->pixelWidth(), shrunk->pixelWidth());
        ASSERT_EQ(reference->pixelHeight(), shrunk->pixelHeight());
        const int w = shrunk->pixelWidth(), h = shrunk->pixelHeight();
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}})
            EXPECT_TRUE(near(rgbaAt(*shrunk, x, y), rgbaAt(*reference, x, y), 2))
                << orientation << " at " << x << "," << y << ": " << rgbaAt(*shrunk, x, y) << " vs " << rgbaAt(*reference, x, y);
    }
}

TEST_F(ImageShrinkTest, TransparentPixelsLendNoColourToTheAverage) {
    // Opaque red beside transparent green, four times over: half covered, all red.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {255, 0, 0, 255, 0, 255, 0, 0});
    std::shared_ptr<Bitmap> stripes = Bitmap::fromRGBA(8, 1, rgba);
    std::shared_ptr<Bitmap> one = CommonFunc::reSizeImage(stripes, Size(1, 1));
    ASSERT_NE(nullptr, one);
    EXPECT_TRUE(near(rgbaAt(*one, 0, 0), Rgba{255, 0, 0, 128}, 3)) << rgbaAt(*one, 0, 0);
    // Edge blocks cut short (7 pixels in blocks of 3) are averaged over what they hold.
    std::shared_ptr<Bitmap> red = Bitmap::fromRGBA(7, 1, std::vector<uint8_t>{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                                                            255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255});
    std::shared_ptr<Bitmap> two = CommonFunc::reSizeImage(red, Size(2, 1));
    ASSERT_NE(nullptr, two);
    for (int x = 0; x < 2; ++x) EXPECT_TRUE(near(rgbaAt(*two, x, 0), Rgba{255, 0, 0, 255}, 2)) << x << " " << rgbaAt(*two, x, 0);
}

}  // namespace
}  // namespace stage::account::test
