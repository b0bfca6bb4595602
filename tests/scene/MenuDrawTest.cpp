/*
 * Draws a menu of two image items into a small window and reads pixels back to check which image
 * each item shows and where. The fixture writes one-colour PNGs into a temporary folder, so the
 * items load their images from real files and the colour of a pixel names the image behind it. The
 * one test steps the same two items through a row of states, redrawing after each, then lets the
 * menu align them and probes the edges.
 */
#include "stage/scene/Menu.h"
#include "stage/scene/MenuItemImage.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrame.h"
#include "support/TempDir.h"
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kGrey{128, 128, 128, 255};
const Pixel kClear{0, 0, 0, 0};

class MenuDrawTest : public DrawingTest {
protected:
    // A w x h PNG of one colour in the test folder; its path.
    std::string png(const std::string& name, int w, int h, const Pixel& color) {
        std::vector<unsigned char> pixels;
        // The buffer holds w * h pixels of four bytes each, so a 6 x 6 image passes 36 * 4 = 144
        // bytes, with 8 bits per channel.
        for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), color.begin(), color.end());
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8));
        const std::string path = dir.file(name);
        EXPECT_TRUE(image->saveToFile(path, false));
        // The image comes from a plain new, so this helper owns it and must release it; the EXPECT
        // checks above do not return early, so this line is reached even when one fails.
        image->release();
        return path;
    }

    TempDir dir;
};

// On the 16 x 16 window the menu's origin is (8, 8): item A sits left of it, item B right.
TEST_F(MenuDrawTest, ImageItemsShowTheImageOfTheirState) {
    MenuItemImage* a = MenuItemImage::create(png("red.png", 6, 6, kRed), png("blue.png", 6, 6, kBlue));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->getNormalImage(), nullptr);
    EXPECT_TRUE(a->getContentSize().equals(Size(6, 6)));
    EXPECT_EQ(a->getDisabledImage(), nullptr);
    // Images may also come from sprite frames; a file that does not load gives none.
    MenuItemImage* b = MenuItemImage::create(png("green.png", 6, 6, kGreen), "", "no/such/file.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getSelectedImage(), nullptr);
    EXPECT_EQ(b->getDisabledImage(), nullptr);
    // Fills the empty disabled slot with grey, which the "B disabled" frame below relies on.
    b->setDisabledSpriteFrame(SpriteFrame::createWithTexture(solid(6, 6, Color4B(128, 128, 128, 255)), Rect(0, 0, 6, 6)));
    ASSERT_NE(b->getDisabledImage(), nullptr);

    a->setPosition(Vec2(-4, 0));
    b->setPosition(Vec2(4, 0));
    Menu* menu = Menu::create(a, b, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getPosition(), Vec2(8, 8));

    struct Frame {
        const char* name;
        void (*change)(MenuItemImage* a, MenuItemImage* b);
        Pixel left;
        Pixel right;
    };
    // The frames are cumulative: the items are not reset between them, so reordering or removing
    // one changes what the later ones start from. B, for example, stays disabled until the last
    // frame enables it again.
    const Frame frames[] = {
        {"normal", [](MenuItemImage*, MenuItemImage*) {}, kRed, kGreen},
        {"A selected", [](MenuItemImage* a, MenuItemImage*) { a->selected(); }, kBlue, kGreen},
        {"A unselected", [](MenuItemImage* a, MenuItemImage*) { a->unselected(); }, kRed, kGreen},
        {"B disabled", [](MenuItemImage*, MenuItemImage* b) { b->setEnabled(false); }, kRed, kGrey},
        {"B selected without a selected image",
         [](MenuItemImage*, MenuItemImage* b) {
             b->setEnabled(true);
             b->selected();
         },
         kRed, kGreen},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        frame.change(a, b);
        drawOn(menu);
        // With 6 x 6 items centred at (4, 8) and (12, 8), A covers 1..7 and B 9..15 across, both
        // 5..11 in height. Two opposite corners of each are probed, then the gap between them and
        // a point outside A.
        EXPECT_TRUE(PixelNear(readPixel(2, 6), frame.left));
        EXPECT_TRUE(PixelNear(readPixel(6, 10), frame.left));
        EXPECT_TRUE(PixelNear(readPixel(10, 6), frame.right));
        EXPECT_TRUE(PixelNear(readPixel(14, 10), frame.right));
        EXPECT_TRUE(PixelNear(readPixel(8, 8), kClear));
        EXPECT_TRUE(PixelNear(readPixel(4, 2), kClear));
    }

    // Aligned horizontally with 2 points between them: 6 + 2 + 6 = 14, from -7.
    menu->alignItemsHorizontallyWithPadding(2);
    drawOn(menu);
    // A runs from 8 - 7 = 1 to 7 and B from 9 to 15, so the probes take the first and last pixel
    // column of each item and the clear columns next to them.
    EXPECT_TRUE(PixelNear(readPixel(1, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(6, 8), kRed));
    EXPECT_TRUE(PixelNear(readPixel(7, 8), kClear));
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kClear));
    EXPECT_TRUE(PixelNear(readPixel(9, 8), kGreen));
    EXPECT_TRUE(PixelNear(readPixel(14, 8), kGreen));
    EXPECT_TRUE(PixelNear(readPixel(15, 8), kClear));
}

}  // namespace
}  // namespace stage::test
