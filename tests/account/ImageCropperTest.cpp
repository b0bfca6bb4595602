// The square cropper: its rectangles, the pinch and drag with their spring-backs, the crop
// arithmetic and the crop of images whose orientation is not up.
#include "AvatarScreens.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Toolbar.h"

namespace stage::account::test {
namespace {

// Drives an ImageCropper with touches sent through the window server and compares its frames, its
// crop rectangle and the delivered bitmap with worked values. open() has to run before any touch,
// since it builds the cropper and the full-screen window that receives it. Frames are in points,
// on a landscape screen of 667 by 375 whose crop square is centred at (333.5, 187.5), while crop
// rectangles are in image pixels. Springing back takes time on the main loop, so resting frames
// are read after advancing it by kSpringBack.
class ImageCropperTest : public AccountKitTest {
protected:
    void TearDown() override {
        window.reset();
        cropper.reset();
        AccountKitTest::TearDown();
    }
    // May be called repeatedly in one test: cropper and window are replaced, while the delegate
    // stays and keeps its counts. A failed assertion here leaves open() but not the calling test,
    // which would go on with a null cropper.
    void open(std::shared_ptr<Bitmap> image) {
        cropper = ImageCropper::create(std::move(image));
        ASSERT_NE(nullptr, cropper);
        cropper->setDelegate(delegate);
        window = showFullScreen(cropper);
    }
    // Two fingers 200 points apart that end `distance` apart.
    void pinchTo(double distance) {
        auto& server = WindowServer::shared();
        server.touchBegan(1, Point(233.5, 187.5));
        server.touchBegan(2, Point(433.5, 187.5));
        // Finger 1 stays put and finger 2 alone sets the spread, so the scale is distance / 200.
        // At distance 0 both fingers share one point.
        server.touchMoved(2, Point(233.5 + distance, 187.5));
        server.touchEnded(2, Point(233.5 + distance, 187.5));
        server.touchEnded(1, Point(233.5, 187.5));
        MainLoop::main().advance(ImageCropper::kSpringBack);
    }

    std::shared_ptr<ImageCropper> cropper;
    std::shared_ptr<Window> window;
    std::shared_ptr<RecordingCropperDelegate> delegate = std::make_shared<RecordingCropperDelegate>();
};

TEST_F(ImageCropperTest, RectanglesOfALandscapeScreen) {
    open(quadrantImage(1000, 800));
    EXPECT_EQ(Rect(146, 0, 375, 375), cropper->cropFrame());
    // The image is centred on the square: (667 - 500) / 2 = 83.5 and (375 - 400) / 2 = -12.5.
    // Fitted into the square it is 375 by 300, and the upper limit is three times that.
    EXPECT_EQ(Rect(83.5, -12.5, 500, 400), cropper->latestFrame());
    EXPECT_EQ(Rect(146, 37.5, 375, 300), cropper->oldFrame());
    EXPECT_EQ(Size(1125, 900), cropper->largeFrame().size);
    // The square starts 146 - 83.5 = 62.5 points into the image and 12.5 down. With 1000 / 500 = 2
    // pixels to the point that is (125, 25), and the side is 375 * 2 = 750.
    EXPECT_EQ(Rect(125, 25, 750, 750), cropper->cropRect());
    EXPECT_EQ(Rect(0, 331, 667, 44), cropper->viewWithTag(ImageCropper::kToolbarTag)->frame());
}

TEST_F(ImageCropperTest, SmallImageStartsEnlargedToCoverTheScreen) {
    open(quadrantImage(200, 100));
    // Enlarged 3.75 times: the height just reaches 375, and the width of 750 exceeds the screen's
    // 667.
    EXPECT_EQ(Size(750, 375), cropper->latestFrame().size);
    EXPECT_EQ(Point(333.5, 187.5), Point(cropper->latestFrame().midX(), cropper->latestFrame().midY()));
}

TEST_F(ImageCropperTest, PinchEndsSpringBackIntoTheLimits) {
    struct Case {
        double distance;  // 200 is scale 1
        Rect rest;
        Rect crop;
    };
    // At the fitted size the image is shorter than the square, so the crop is the largest square
    // it holds: 800 pixels, starting at (1000 - 800) / 2 = 100. At 1125 points wide the square
    // covers 333.33 to 666.67 across; the edges go outwards to 333 and 667, hence 334.
    const std::vector<Case> cases = {
        {100, Rect(146, 37.5, 375, 300), Rect(100, 0, 800, 800)},   // 0.5: back to the fitted size
        {0, Rect(146, 37.5, 375, 300), Rect(100, 0, 800, 800)},     // 0: no division by zero
        {300, Rect(-41.5, -112.5, 750, 600), Rect(250, 150, 500, 500)},  // 1.5 stays
        {20000, Rect(-229, -262.5, 1125, 900), Rect(333, 233, 334, 334)},  // 100: three times the fitted size
    };
    for (const Case& c : cases) {
        open(quadrantImage(1000, 800));
        pinchTo(c.distance);
        EXPECT_EQ(c.rest, cropper->latestFrame()) << c.distance;
        // The presented frame is what the animation shows; it must have arrived at the same rest
        // as the model frame.
        EXPECT_EQ(c.rest, cropper->showImgView()->presented().frame()) << c.distance;
        EXPECT_EQ(c.crop, cropper->cropRect()) << c.distance;
    }
}

TEST_F(ImageCropperTest, SizeLimitsFollowTheInterfaceShape) {
    // A tall image on a landscape screen: its height is what the limit compares.
    open(quadrantImage(800, 1000));
    EXPECT_EQ(Rect(183.5, 0, 300, 375), cropper->oldFrame());
    // The height of 300 is under the fitted 375, so the fitted size replaces it about the same
    // centre, (400, 150): 400 - 150 = 250 and 150 - 187.5 = -37.5. The width of 400 would have
    // been within its limits.
    EXPECT_EQ(Rect(250, -37.5, 300, 375), cropper->handleScaleOverflow(Rect(200, 0, 400, 300)));
    Environment::shared().setStatusBarOrientation(1);
    // In portrait the widths compare: 400 is within 300 .. 900.
    EXPECT_EQ(Rect(200, 0, 400, 300), cropper->handleScaleOverflow(Rect(200, 0, 400, 300)));
}

TEST_F(ImageCropperTest, DragSpringsTheEdgeBackToTheSquare) {
    open(quadrantImage(1000, 800));
    auto& server = WindowServer::shared();
    server.touchBegan(1, Point(300, 200));
    server.touchMoved(1, Point(320, 200));
    server.touchMoved(1, Point(400, 200));
    // The second step is damped by its distance from the square's centre.
    EXPECT_NEAR(333.5 + 20 + 80 * (1 - 20 / (333.5 * 500 / 375.0)), cropper->showImgView()->center().x, 1e-9);
    server.touchEnded(1, Point(400, 200));
    MainLoop::main().advance(ImageCropper::kSpringBack);
    // The left edge had been pulled to about 180, inside the square, and returns to the square's
    // edge at 146. The vertical position never left its range and stays.
    EXPECT_EQ(Rect(146, -12.5, 500, 400), cropper->latestFrame());

    // A cancelled drag springs back as well.
    server.touchBegan(1, Point(300, 200));
    server.touchMoved(1, Point(300, 240));
    server.touchMoved(1, Point(300, 300));
    // Makes sure the drag really opened a gap above the image, or the spring-back after the cancel
    // would prove nothing.
    EXPECT_GT(cropper->showImgView()->frame().minY(), 0);
    server.touchCancelled(1, Point(300, 300));
    MainLoop::main().advance(ImageCropper::kSpringBack);
    EXPECT_EQ(Rect(146, 0, 500, 400), cropper->latestFrame());
    EXPECT_EQ(Rect(146, 0, 500, 400), cropper->showImgView()->presented().frame());
}

TEST_F(ImageCropperTest, ImageNarrowerThanTheSquareIsCentredAndCroppedFullWidth) {
    open(quadrantImage(1000, 800));
    EXPECT_EQ(Rect(146, 37.5, 375, 300), cropper->handleBorderOverflow(Rect(10, 37.5, 375, 300)));
    // Smaller than the square both ways, so each axis is centred: 146 + (375 - 300) / 2 = 183.5
    // and (375 - 240) / 2 = 67.5.
    const Rect narrow = cropper->handleBorderOverflow(Rect(0, 0, 300, 240));
    EXPECT_EQ(Rect(183.5, 67.5, 300, 240), narrow);
}

TEST_F(ImageCropperTest, ToolbarConfirmsAndCancels) {
    open(quadrantImage(1000, 800));
    auto toolbar = std::dynamic_pointer_cast<Toolbar>(cropper->viewWithTag(ImageCropper::kToolbarTag));
    ASSERT_NE(nullptr, toolbar);
    ASSERT_EQ(3u, toolbar->items().size());
    EXPECT_EQ("取消", toolbar->items()[0].title);
    EXPECT_EQ("裁剪", toolbar->items()[2].title);
    toolbar->tapItem(0);
    EXPECT_EQ(1, delegate->cancelled);
    // Cancelling only informs the delegate here; the cropper is still there to confirm afterwards.
    // The result has the 750 pixels of the starting crop rectangle, not the square's 375 points.
    toolbar->tapItem(2);
    ASSERT_EQ(1u, delegate->finished.size());
    EXPECT_EQ(750, delegate->finished[0]->pixelWidth());
    EXPECT_EQ(750, delegate->finished[0]->pixelHeight());
    EXPECT_EQ(1, delegate->finished[0]->scale());
}

TEST_F(ImageCropperTest, ConfirmingAfterARotationDeliversTheSamePart) {
    open(quadrantImage(1000, 800));
    pinchTo(300);
    const Rect before = cropper->cropRect();
    // The screen size changes before the cropper is told to turn. The square moves to (667 - 375)
    // / 2 = 146 down, and the image has to move and scale with it for the crop rectangle to stay
    // equal.
    Environment::shared().setScreenSize(Size(375, 667));
    cropper->runOrientation(1, Size(375, 667));
    EXPECT_EQ(Rect(0, 146, 375, 375), cropper->cropFrame());
    EXPECT_EQ(before, cropper->cropRect());
}

// Pans and pinches of up to three fingers in any order, with cancelled touches among them:
// once every finger is up, the image rests within its size limits and covers the square
// (or is centred on it where it is smaller).
TEST_F(ImageCropperTest, GesturesInAnyOrderEndWithinTheLimits) {
    open(quadrantImage(1000, 800));
    auto& server = WindowServer::shared();
    // A fixed seed repeats the same gestures from run to run. The shift in next() drops the lowest
    // bits, which repeat quickly in a generator of this kind.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int round = 0; round < 30; ++round) {
        bool down[4] = {false, false, false, false};
        for (int step = 0; step < 40; ++step) {
            const intptr_t id = 1 + next(3);
            // Ranges from -300 to 1099 across and -250 to 649 down, so many touches fall far
            // outside the screen.
            const Point at(double(next(1400)) - 300, double(next(900)) - 250);
            if (!down[id]) {
                server.touchBegan(id, at);
                // A finger that is down is cancelled one time in eight, lifted in a fifth of the
                // rest and otherwise moved, about 70 percent of the time. The down flags keep each
                // finger's sequence valid: no move or end without a began.
                down[id] = true;
            } else if (next(8) == 0) {
                server.touchCancelled(id, at);
                down[id] = false;
            } else if (next(5) == 0) {
                server.touchEnded(id, at);
                down[id] = false;
            } else {
                server.touchMoved(id, at);
            }
            if (next(6) == 0) MainLoop::main().advance(0.05);
        }
        // Fingers left down are lifted first, because the limits are promised only for an image
        // that no touch holds.
        for (intptr_t id = 1; id <= 3; ++id)
            if (down[id]) server.touchEnded(id, Point(300, 200));
        MainLoop::main().advance(ImageCropper::kSpringBack);
        const Rect r = cropper->showImgView()->frame();
        const Rect& s = cropper->cropFrame();
        ASSERT_TRUE(std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.size.width)) << round;
        EXPECT_GE(r.size.height, cropper->oldFrame().size.height - 1e-9) << round;
        EXPECT_LE(r.size.height, cropper->largeFrame().size.height + 1e-9) << round;
        if (r.size.width >= s.size.width)
            EXPECT_TRUE(r.minX() <= s.minX() + 1e-9 && r.maxX() >= s.maxX() - 1e-9) << round;
        else
            EXPECT_NEAR(s.midX(), r.midX(), 1e-9) << round;
        // At the fitted size, 375 by 300, the height falls short of the square and the centred
        // branch applies; from 375 points up the image must reach both edges. The 1e-9 allows for
        // rounding.
        if (r.size.height >= s.size.height)
            EXPECT_TRUE(r.minY() <= s.minY() + 1e-9 && r.maxY() >= s.maxY() - 1e-9) << round;
        else
            EXPECT_NEAR(s.midY(), r.midY(), 1e-9) << round;
        EXPECT_FALSE(cropper->cropRect().isEmpty()) << round;
    }
}

TEST_F(ImageCropperTest, NothingToCropOpensNothing) {
    // A null image and one without pixels both give a null cropper, which is why open() checks the
    // result.
    EXPECT_EQ(nullptr, ImageCropper::create(nullptr));
    EXPECT_EQ(nullptr, ImageCropper::create(Bitmap::fromRGBA(0, 0, {})));
}

// The delivered crop shows what the square showed, whatever the orientation tag.
TEST_F(ImageCropperTest, RotatedImagesAreCroppedWhereTheSquareShows) {
    for (int tag = 0; tag < 4; ++tag) {
        open(gradientImage(240, 160, 2)->withOrientation(tag));
        pinchTo(300);
        // Off the centre, so that a crop taken unturned would show another part.
        auto& server = WindowServer::shared();
        server.touchBegan(1, Point(300, 200));
        server.touchMoved(1, Point(340, 230));
        server.touchMoved(1, Point(380, 260));
        server.touchEnded(1, Point(380, 260));
        MainLoop::main().advance(ImageCropper::kSpringBack);
        ASSERT_NE(cropper->cropFrame().midX(), cropper->latestFrame().midX()) << tag;
        // Rendered at scale 1, one pixel per point, so the square's coordinates index this bitmap
        // directly.
        std::shared_ptr<Bitmap> screen = window->renderToBitmap(1, true);
        ASSERT_NE(nullptr, screen);
        std::shared_ptr<Bitmap> crop = cropper->getSubImage();
        ASSERT_NE(nullptr, crop) << tag;
        // The crop keeps the orientation tag of its source, so it goes through reSizeImage before
        // its pixels are compared with the screen.
        EXPECT_EQ(tag, crop->orientation());
        std::shared_ptr<Bitmap> shown = CommonFunc::reSizeImage(crop, Size(100, 100));
        const Rect square = cropper->cropFrame();
        // 0.8: the toolbar lies over the bottom of the square.
        const double inset[] = {0.1, 0.8};
        for (double fx : inset)
            for (double fy : inset) {
                const Rgba want = rgbaAt(*screen, int(square.minX() + fx * square.size.width),
                                         int(square.minY() + fy * square.size.height));
                const Rgba got = rgbaAt(*shown, int(fx * 100), int(fy * 100));
                EXPECT_TRUE(near(got, want, 10)) << "tag " << tag << " at " << fx << "," << fy << ": " << got << " vs "
                                                << want;
            }
    }
}

}  // namespace
}  // namespace stage::account::test
