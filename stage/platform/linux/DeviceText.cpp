#include "stage/platform/Device.h"

#include "stage/platform/linux/SystemFont.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace stage {

// Kept apart from the accelerometer services so that programs rendering text do not pull
// in the director.
Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& isPremultipliedAlpha) {
    Data ret;
    if (!text) return ret;

    const unsigned int constraintWidth = static_cast<unsigned int>(textDefinition.fontDimensions.width);
    const unsigned int constraintHeight = static_cast<unsigned int>(textDefinition.fontDimensions.height);

    SystemFont font;
    if (!font.load(textDefinition.fontName, static_cast<float>(textDefinition.fontSize))) return ret;

    // Measure within the constraint; an unconstrained side is as good as infinite.
    SystemFont::Layout layout =
        font.layout(text, constraintWidth ? static_cast<float>(constraintWidth) : static_cast<float>(INT_MAX));
    const float measuredWidth = std::ceil(layout.width);
    const float measuredHeight = std::ceil(layout.height);

    const unsigned int alignment = static_cast<unsigned int>(align);
    const unsigned int vertical = (alignment >> 4) & 0x0F;
    const unsigned int horizontal = alignment & 0x0F;

    int startY = 0;
    if (static_cast<float>(constraintHeight) > measuredHeight) {
        float spare = static_cast<float>(constraintHeight) - measuredHeight;
        if (vertical == 1)
            startY = 0;
        else if (vertical == 3)
            startY = static_cast<int>(spare / 2);
        else
            startY = static_cast<int>(spare);
    }

    float imageWidth = measuredWidth;
    float imageHeight = measuredHeight;
    if (constraintWidth && static_cast<float>(constraintWidth) > imageWidth) imageWidth = static_cast<float>(constraintWidth);
    if (constraintHeight && static_cast<float>(constraintHeight) > imageHeight)
        imageHeight = static_cast<float>(constraintHeight);
    int strokeMargin = 0;
    if (textDefinition.strokeEnabled) {
        strokeMargin = static_cast<int>(std::ceil(textDefinition.strokeSize));
        imageWidth += static_cast<float>(strokeMargin * 2);
        imageHeight += static_cast<float>(strokeMargin * 2);
    }

    // Pixel sizes travel through 16-bit integers downstream; refuse what doesn't fit rather
    // than wrap.
    if (imageWidth < 1 || imageHeight < 1 || imageWidth > 32767 || imageHeight > 32767) return ret;
    const int w = static_cast<int>(imageWidth);
    const int h = static_cast<int>(imageHeight);
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    auto* pixels = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!pixels) return ret;

    SystemFont::Canvas canvas{pixels, w, h};
    SystemFont::HAlign hAlign = horizontal == 2   ? SystemFont::HAlign::Right
                                : horizontal == 3 ? SystemFont::HAlign::Center
                                                  : SystemFont::HAlign::Left;
    // The drawing rectangle starts at the stroke margin from the top and spans the whole
    // image width.
    const float top = static_cast<float>(strokeMargin + startY);
    if (textDefinition.strokeEnabled) {
        const Color3B& c = textDefinition.strokeColor;
        font.drawStroke(canvas, layout, 0, top, static_cast<float>(w), hAlign, textDefinition.strokeSize,
                        c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
    }
    const Color3B& fill = textDefinition.fontFillColor;
    font.drawFill(canvas, layout, 0, top, static_cast<float>(w), hAlign, fill.r / 255.0f, fill.g / 255.0f,
                  fill.b / 255.0f);

    ret.fastSet(pixels, static_cast<ssize_t>(bytes));
    width = static_cast<int16_t>(w);
    height = static_cast<int16_t>(h);
    isPremultipliedAlpha = true;
    return ret;
}

}  // namespace stage
