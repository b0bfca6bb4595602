#include "stage/renderer/Texture2D.h"

#include "stage/platform/Device.h"
#include "stage/renderer/DirectorLink.h"

#include <cstdint>

namespace stage {

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    FontDefinition definition;
    definition.fontName = fontName;
    definition.fontSize = static_cast<int>(fontSize);
    definition.fontDimensions = dimensions;
    definition.fontAlignmentH = hAlignment;
    definition.fontAlignmentV = vAlignment;
    definition.fontFillColor = Color3B(255, 255, 255);
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    if (text == nullptr || text[0] == '\0') return false;

    // High nibble vertical, low nibble horizontal, as the device text renderer reads them.
    unsigned int alignment = 0;
    switch (textDefinition.fontAlignmentV) {
        case TextVAlignment::TOP: alignment = 0x10; break;
        case TextVAlignment::BOTTOM: alignment = 0x20; break;
        case TextVAlignment::CENTER: alignment = 0x30; break;
        default: return false;
    }
    switch (textDefinition.fontAlignmentH) {
        case TextHAlignment::LEFT: alignment |= 0x1; break;
        case TextHAlignment::RIGHT: alignment |= 0x2; break;
        default: alignment |= 0x3; break;
    }

    const float scale = getDirectorLink().contentScaleFactor();
    FontDefinition definition = textDefinition;
    definition.fontSize = static_cast<int>(static_cast<float>(definition.fontSize) * scale);
    definition.fontDimensions = Size(definition.fontDimensions.width * scale, definition.fontDimensions.height * scale);
    definition.strokeSize *= scale;
    definition.shadowEnabled = false;

    int imageWidth = 0;
    int imageHeight = 0;
    bool premultiplied = false;
    Data pixels = Device::getTextureDataForText(text, definition, static_cast<Device::TextAlign>(alignment),
                                                imageWidth, imageHeight, premultiplied);
    if (pixels.isNull()) return false;

    PixelFormat format = getDefaultAlphaPixelFormat();
    if (format == PixelFormat::AUTO) format = PixelFormat::RGBA8888;
    unsigned char* outData = nullptr;
    ssize_t outDataLen = 0;
    const PixelFormat pixelFormat = convertDataToFormat(pixels.getBytes(), pixels.getSize(), PixelFormat::RGBA8888,
                                                        format, &outData, &outDataLen);
    const bool uploaded = initWithData(outData, outDataLen, pixelFormat, imageWidth, imageHeight,
                                       Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    if (outData != nullptr && outData != pixels.getBytes()) delete[] outData;
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

}  // namespace stage
