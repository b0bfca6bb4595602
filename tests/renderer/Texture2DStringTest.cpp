/*
 * Checks that a texture made from text has exactly the size the platform's text rasteriser reports
 * for the same string and font definition, and that empty or null text is refused.
 */
#include <gtest/gtest.h>

#include "stage/platform/Device.h"
#include "stage/renderer/Texture2D.h"
#include "support/gl/GLTest.h"

namespace stage {
namespace {

class Texture2DStringTest : public test::GLTest {};

TEST_F(Texture2DStringTest, TextBecomesATextureOfTheRenderedSize) {
    FontDefinition def;
    def.fontName = "DejaVu Sans";
    def.fontSize = 18;
    def.fontAlignmentH = TextHAlignment::LEFT;
    int w = 0, h = 0;
    bool premultiplied = false;
    Data expected = Device::getTextureDataForText("Score 42", def, Device::TextAlign::TOP_LEFT, w, h, premultiplied);
    ASSERT_FALSE(expected.isNull());

    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithString("Score 42", def));
    EXPECT_EQ(texture->getPixelsWide(), w);
    EXPECT_EQ(texture->getPixelsHigh(), h);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_NE(texture->getName(), 0u);
    texture->release();
}

TEST_F(Texture2DStringTest, EmptyOrNullTextFails) {
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithString("", "DejaVu Sans", 12));
    EXPECT_FALSE(texture->initWithString(nullptr, "DejaVu Sans", 12));
    // The object that has just refused two strings still accepts this one. The explicit 40 x 30
    // box fixes the texture's size, so the checks below don't depend on how wide the glyph comes
    // out.
    EXPECT_TRUE(texture->initWithString("x", "DejaVu Sans", 12, Size(40, 30), TextHAlignment::RIGHT,
                                        TextVAlignment::BOTTOM));
    EXPECT_EQ(texture->getPixelsWide(), 40);
    EXPECT_EQ(texture->getPixelsHigh(), 30);
    texture->release();
}

}  // namespace
}  // namespace stage
