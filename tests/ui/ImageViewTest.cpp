/*
 * Checks how an image view sizes, stretches, crops, flips and clones its picture, partly through
 * its properties and partly by reading back drawn pixels. The view shows the image through a
 * virtual renderer, a plain sprite or a nine-slice sprite. Switching nine-slice on or off replaces
 * that renderer, so the tests fetch it again after each switch instead of keeping a pointer.
 * Source images are generated with known colours, which lets pixel counts be worked out by hand.
 */
#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/ui/ImageView.h"
#include "WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <string>

namespace stage::test {
namespace {

using ui::ImageView;
using ui::Widget;

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
// What a pixel reads as where nothing was drawn.
const Pixel kClear{0, 0, 0, 0};

class ImageViewTest : public WidgetDrawingTest {
protected:
    // An 8 x 8 image: red on the left half, blue on the right.
    std::string halves() {
        // Each half covers 4 x 8 = 32 pixels, the count the drawing tests expect. The colours
        // differ only from left to right, so a horizontal flip shows.
        return png("halves.png", 8, 8, [](int x, int) { return x < 4 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255); });
    }
};

TEST_F(ImageViewTest, CreateGivesTheDefaults) {
    ImageView* v = ImageView::create();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getDescription(), "ImageView");
    EXPECT_FALSE(v->isTouchEnabled());
    EXPECT_FALSE(v->isScale9Enabled());
    EXPECT_TRUE(v->isIgnoreContentAdaptWithSize());
    ASSERT_NE(dynamic_cast<Sprite*>(v->getVirtualRenderer()), nullptr);
    EXPECT_EQ(v->getVirtualRenderer()->getLocalZOrder(), -1);
    EXPECT_NE(dynamic_cast<ImageView*>(ObjectFactory::getInstance()->createObject("ImageView")), nullptr);
}

TEST_F(ImageViewTest, TakesTheImageSizeAndStretchesToACustomSize) {
    struct Case {
        const char* name;
        bool nineSlice;
        Vec2 scale;
        Size rendererSize;
    };
    // The plain sprite keeps its 64 x 32 size and is scaled by 128 / 64 = 2 and 128 / 32 = 4. The
    // nine-slice renderer is resized to 128 x 128 instead and stays at scale 1.
    const Case cases[] = {
        {"plain", false, Vec2(2, 4), Size(64, 32)},
        {"nine-slice", true, Vec2(1, 1), Size(128, 128)},
    };
    const std::string file = solidPng("wide.png", 64, 32, Color4B(255, 0, 0, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageView* v = ImageView::create(file);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->getContentSize().equals(Size(64, 32)));
        EXPECT_TRUE(v->getVirtualRendererSize().equals(Size(64, 32)));
        v->setScale9Enabled(c.nineSlice);
        // While this setting is on, the view takes its size from the image. Nine-slice has already
        // turned it off in the second case.
        v->ignoreContentAdaptWithSize(false);
        v->setContentSize(Size(128, 128));
        drawOn(v);
        Node* r = v->getVirtualRenderer();
        EXPECT_FLOAT_EQ(r->getScaleX(), c.scale.x);
        EXPECT_FLOAT_EQ(r->getScaleY(), c.scale.y);
        EXPECT_TRUE(r->getContentSize().equals(c.rendererSize));
        // The renderer sits at the middle of the 128 x 128 view.
        EXPECT_EQ(r->getPosition(), Vec2(64, 64));
        // A size that is not a number is refused by the widget.
        v->setContentSize(Size(std::nanf(""), 3));
        EXPECT_TRUE(v->getContentSize().equals(Size(128, 128)));
    }
}

TEST_F(ImageViewTest, NineSliceGivesBackTheEarlierSizeSetting) {
    for (const bool ignoreBefore : {true, false}) {
        SCOPED_TRACE(ignoreBefore);
        ImageView* v = ImageView::create(halves());
        v->ignoreContentAdaptWithSize(ignoreBefore);
        v->setScale9Enabled(true);
        EXPECT_FALSE(v->isIgnoreContentAdaptWithSize());
        v->ignoreContentAdaptWithSize(true);  // dropped while nine-slice is on
        EXPECT_FALSE(v->isIgnoreContentAdaptWithSize());
        v->setScale9Enabled(false);
        // The value from before the switch must return, not the request made in between. With
        // `ignoreBefore` false, a view that remembered the later `true` would fail here.
        EXPECT_EQ(v->isIgnoreContentAdaptWithSize(), ignoreBefore);
        ASSERT_NE(dynamic_cast<Sprite*>(v->getVirtualRenderer()), nullptr);
        EXPECT_TRUE(v->getVirtualRenderer()->getContentSize().equals(Size(8, 8)));
    }
}

TEST_F(ImageViewTest, EmptyNamesKeepTheImageAndBadNamesDoNotCrash) {
    ImageView* v = ImageView::create(halves());
    // This pointer holds only until the nine-slice switch below replaces the renderer.
    auto* sprite = static_cast<Sprite*>(v->getVirtualRenderer());
    Texture2D* texture = sprite->getTexture();
    v->loadTexture("");
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_TRUE(v->getContentSize().equals(Size(8, 8)));
    // The stored name is the one the nine-slice switch loads again.
    v->setScale9Enabled(true);
    EXPECT_TRUE(static_cast<extension::Scale9Sprite*>(v->getVirtualRenderer())->getOriginalSize().equals(Size(8, 8)));

    // Tries a missing file, an unknown frame name and a resource type forced by a cast, with each
    // kind of renderer. Nothing is asserted: getting through the loads and the draw is the test.
    for (bool nineSlice : {true, false}) {
        v->setScale9Enabled(nineSlice);
        v->loadTexture(dir.file("missing.png"));
        v->loadTexture("no-such-frame", Widget::TextureResType::PLIST);
        v->loadTexture("x", static_cast<Widget::TextureResType>(9));
        drawOn(v);
    }
}

TEST_F(ImageViewTest, TextureRectShowsPartOfAPlainImageOnly) {
    ImageView* v = ImageView::create(halves());
    v->setPosition(Vec2(8, 8));
    v->setTextureRect(Rect(0, 0, 4, 8));
    // The view still reports the whole image's size, not that of the 4 x 8 part.
    EXPECT_TRUE(v->getContentSize().equals(Size(8, 8)));
    EXPECT_TRUE(v->getVirtualRendererSize().equals(Size(8, 8)));
    drawOn(v);
    // The red half is 4 x 8 = 32 pixels. Stretched over the 8 x 8 view it would give 64.
    EXPECT_EQ(countNear(kRed), 32);
    EXPECT_EQ(countNear(kBlue), 0);

    v->setScale9Enabled(true);
    v->setTextureRect(Rect(0, 0, 4, 8));  // ignored
    drawOn(v);
    EXPECT_EQ(countNear(kRed), 32);
    // Blue is back, so neither this rectangle nor the one set on the plain sprite limits the
    // nine-slice renderer.
    EXPECT_EQ(countNear(kBlue), 32);
}

TEST_F(ImageViewTest, FlipsMirrorTheImage) {
    ImageView* v = ImageView::create(halves());
    v->setPosition(Vec2(8, 8));
    v->setFlippedX(true);
    EXPECT_TRUE(static_cast<Sprite*>(v->getVirtualRenderer())->isFlippedX());
    drawOn(v);
    // Centred on (8, 8), the view spans 4 to 12 across: x = 5 lies in its left half and x = 10 in
    // its right half.
    EXPECT_TRUE(PixelNear(readPixel(5, 8), kBlue));
    EXPECT_TRUE(PixelNear(readPixel(10, 8), kRed));

    v->setScale9Enabled(true);  // the new renderer is flipped too
    // The sprite flips through a flag, the nine-slice renderer through a negative scale. Code that
    // sets this scale has to keep its sign.
    EXPECT_EQ(v->getVirtualRenderer()->getScaleX(), -1.0f);
    v->setFlippedY(true);
    EXPECT_EQ(v->getVirtualRenderer()->getScaleY(), -1.0f);
    drawOn(v);
    // Every row of the image is alike, so the vertical flip cannot change this pixel; it still
    // tests the horizontal one.
    EXPECT_TRUE(PixelNear(readPixel(5, 8), kBlue));
    v->setFlippedX(false);
    EXPECT_EQ(v->getVirtualRenderer()->getScaleX(), 1.0f);
}

TEST_F(ImageViewTest, NineSliceImageKeepsItsCornersAtACustomSize) {
    // 6 x 6: 2 x 2 red corners, blue elsewhere.
    const std::string file = png("panel.png", 6, 6, [](int x, int y) {
        const bool corner = (x < 2 || x >= 4) && (y < 2 || y >= 4);
        return corner ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255);
    });
    ImageView* v = ImageView::create(file);
    // The insets mark the middle 2 x 2 of the 6 x 6 image, leaving a border of 2 on each side.
    // They are set while the view is still plain and must reach the renderer made by the switch.
    v->setCapInsets(Rect(2, 2, 2, 2));
    v->setScale9Enabled(true);
    EXPECT_TRUE(static_cast<extension::Scale9Sprite*>(v->getVirtualRenderer())->getCapInsets().equals(Rect(2, 2, 2, 2)));
    v->setContentSize(Size(12, 12));
    v->setPosition(Vec2(8, 8));
    drawOn(v);
    // Four unscaled corners of 2 x 2 give 16 red pixels. Plain scaling from 6 to 12 would double
    // each corner to 4 x 4 and give 64.
    EXPECT_EQ(countNear(kRed), 16);
    // The view covers 2 to 14 on both axes, so these are its outermost corner pixels, while x = 1
    // further down lies just outside.
    for (const auto& [x, y] : {std::pair{2, 2}, {13, 2}, {2, 13}, {13, 13}})
        EXPECT_TRUE(PixelNear(readPixel(x, y), kRed)) << x << "," << y;
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kBlue));
    EXPECT_TRUE(PixelNear(readPixel(1, 8), kClear));
}

TEST_F(ImageViewTest, LoadsSpriteFramesAndClones) {
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(solid(4, 2, Color4B(255, 0, 0, 255)), Rect(0, 0, 4, 2)), "ui-image-frame");
    ImageView* v = ImageView::create("ui-image-frame", Widget::TextureResType::PLIST);
    EXPECT_TRUE(v->getContentSize().equals(Size(4, 2)));
    v->setCapInsets(Rect(1, 0, 2, 2));
    v->setScale9Enabled(true);
    v->setContentSize(Size(10, 6));

    auto* copy = dynamic_cast<ImageView*>(v->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(1, 0, 2, 2)));
    EXPECT_TRUE(copy->getContentSize().equals(Size(10, 6)));
    // The virtual size is that of the frame, 4 x 2, whatever custom size the view has.
    EXPECT_TRUE(copy->getVirtualRendererSize().equals(Size(4, 2)));
    // Like its model, the clone gives back the setting from before nine-slice.
    copy->setScale9Enabled(false);
    EXPECT_TRUE(copy->isIgnoreContentAdaptWithSize());
    // With the size following the image again, the custom 10 x 6 is given up for the frame's 4 x
    // 2.
    EXPECT_TRUE(copy->getContentSize().equals(Size(4, 2)));
    // The cache is a shared instance, so the frame is taken out again to keep its name from
    // reaching other tests.
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("ui-image-frame");
}

}  // namespace
}  // namespace stage::test
