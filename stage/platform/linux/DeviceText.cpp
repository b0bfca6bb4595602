#include "stage/platform/Device.h"

#include "stage/foundation/NumericCast.h"
#include "stage/platform/linux/SystemFont.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace stage {

namespace {

// The image a text becomes: its layout, the image's size and where the text starts in it.
struct TextImage {
    SystemFont::Layout layout;
    int width = 0;
    int height = 0;
    int startY = 0;
    int strokeMargin = 0;
};

// Lays the text out with the definition's font; false when no font loads or the image
// would be empty or too large. `vertical` is the alignment's high nibble.
bool layOutTextImage(SystemFont& font, const char* text, const FontDefinition& textDefinition, unsigned int vertical,
                     TextImage& image) {
    const unsigned int constraintWidth = clampedCast<unsigned int>(textDefinition.fontDimensions.width);
    const unsigned int constraintHeight = clampedCast<unsigned int>(textDefinition.fontDimensions.height);

    if (!font.load(textDefinition.fontName, static_cast<float>(textDefinition.fontSize))) return false;

    // Measure within the constraint; an unconstrained side is as good as infinite.
    image.layout =
        font.layout(text, constraintWidth ? static_cast<float>(constraintWidth) : static_cast<float>(INT_MAX));
    const float measuredWidth = std::ceil(image.layout.width);
    const float measuredHeight = std::ceil(image.layout.height);

    image.startY = 0;
    if (static_cast<float>(constraintHeight) > measuredHeight) {
        float spare = static_cast<float>(constraintHeight) - measuredHeight;
        if (vertical == 1)
            image.startY = 0;
        else if (vertical == 3)
            image.startY = static_cast<int>(spare / 2);
        else
            image.startY = static_cast<int>(spare);
    }

    float imageWidth = measuredWidth;
    float imageHeight = measuredHeight;
    if (constraintWidth && static_cast<float>(constraintWidth) > imageWidth) imageWidth = static_cast<float>(constraintWidth);
    if (constraintHeight && static_cast<float>(constraintHeight) > imageHeight)
        imageHeight = static_cast<float>(constraintHeight);
    image.strokeMargin = 0;
    if (textDefinition.strokeEnabled) {
        image.strokeMargin = static_cast<int>(std::ceil(textDefinition.strokeSize));
        imageWidth += static_cast<float>(image.strokeMargin * 2);
        imageHeight += static_cast<float>(image.strokeMargin * 2);
    }

    // Pixel sizes travel through 16-bit integers downstream; refuse what doesn't fit rather
    // than wrap.
    if (imageWidth < 1 || imageHeight < 1 || imageWidth > 32767 || imageHeight > 32767) return false;
    image.width = static_cast<int>(imageWidth);
    image.height = static_cast<int>(imageHeight);
    return true;
}

}  // namespace

bool Device::getTextSizeForText(const char* text, const FontDefinition& textDefinition, int& width, int& height) {
    if (!text) return false;
    SystemFont font;
    TextImage image;
    if (!layOutTextImage(font, text, textDefinition, 1, image)) return false;
    width = image.width;
    height = image.height;
    return true;
}

// Kept apart from the accelerometer services so that programs rendering text do not pull
// in the director.
Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& isPremultipliedAlpha) {
    Data ret;
    if (!text) return ret;

    const unsigned int alignment = static_cast<unsigned int>(align);
    const unsigned int vertical = (alignment >> 4) & 0x0F;
    const unsigned int horizontal = alignment & 0x0F;

    SystemFont font;
    TextImage image;
    if (!layOutTextImage(font, text, textDefinition, vertical, image)) return ret;
    const int w = image.width;
    const int h = image.height;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    auto* pixels = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!pixels) return ret;

    SystemFont::Canvas canvas{pixels, w, h};
    SystemFont::HAlign hAlign = horizontal == 2   ? SystemFont::HAlign::Right
                                : horizontal == 3 ? SystemFont::HAlign::Center
                                                  : SystemFont::HAlign::Left;
    // The drawing rectangle starts at the stroke margin from the top and spans the whole
    // image width.
    const float top = static_cast<float>(image.strokeMargin + image.startY);
    if (textDefinition.strokeEnabled) {
        const Color3B& c = textDefinition.strokeColor;
        font.drawStroke(canvas, image.layout, 0, top, static_cast<float>(w), hAlign, textDefinition.strokeSize,
                        c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
    }
    const Color3B& fill = textDefinition.fontFillColor;
    font.drawFill(canvas, image.layout, 0, top, static_cast<float>(w), hAlign, fill.r / 255.0f, fill.g / 255.0f,
                  fill.b / 255.0f);

    ret.fastSet(pixels, static_cast<ssize_t>(bytes));
    width = static_cast<int16_t>(w);
    height = static_cast<int16_t>(h);
    isPremultipliedAlpha = true;
    return ret;
}

}  // namespace stage
