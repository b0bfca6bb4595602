/*
 * Turns a piece of text into texture pixels through the device's text renderer, or only measures
 * how large that texture would be. Both paths first build the same device definition, with sizes
 * multiplied by the content scale factor and the two alignments packed into one word, so that a
 * measurement and a later upload start from equal input. Drawing then converts the RGBA pixels to
 * the default alpha format and uploads them, while measuring divides the pixel size by the scale
 * again.
 */
#include "stage/renderer/Texture2D.h"

#include "stage/foundation/Configuration.h"
#include "stage/foundation/NumericCast.h"
#include "stage/platform/Device.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/TextTextureSize.h"

#include <cstdint>

namespace stage {

namespace {

// The definition in pixels at the content scale factor and the device's alignment word
// (high nibble vertical, low nibble horizontal); false for an empty text or an alignment
// the device does not know.
bool deviceTextDefinition(const char* text, const FontDefinition& textDefinition, FontDefinition& definition,
                          unsigned int& alignment) {
    if (text == nullptr || text[0] == '\0') return false;
    // The two nibbles are combined with OR, so BOTTOM with RIGHT gives 0x20 | 0x2 = 0x22. An
    // unknown vertical value is refused, whereas an unknown horizontal one falls back to centred.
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
    definition = textDefinition;
    // At a scale of 1.5 a font size of 24 becomes 36 and a box 100 wide becomes 150.
    definition.fontSize = clampedCast<int>(static_cast<float>(definition.fontSize) * scale);
    definition.fontDimensions = Size(definition.fontDimensions.width * scale, definition.fontDimensions.height * scale);
    definition.strokeSize *= scale;
    definition.shadowEnabled = false;
    return true;
}

}  // namespace

// On failure contentSize is left untouched, so callers must test the result before reading it.
bool textTextureContentSize(const char* text, const FontDefinition& textDefinition, Size& contentSize) {
    FontDefinition definition;
    unsigned int alignment = 0;
    if (!deviceTextDefinition(text, textDefinition, definition, alignment)) return false;
    int width = 0;
    int height = 0;
    if (!Device::getTextSizeForText(text, definition, width, height)) return false;
    // The upload refuses what the GL cannot hold.
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    // A limit of 0 or less is taken as unknown, and then no size is refused.
    if (maxSize > 0 && (width > maxSize || height > maxSize)) return false;
    const float scale = getDirectorLink().contentScaleFactor();
    // Back from pixels to the caller's units: 150 pixels at a scale of 1.5 give 100.
    contentSize = Size(static_cast<float>(width) / scale, static_cast<float>(height) / scale);
    return true;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    FontDefinition definition;
    definition.fontName = fontName;
    definition.fontSize = clampedCast<int>(fontSize);
    definition.fontDimensions = dimensions;
    definition.fontAlignmentH = hAlignment;
    definition.fontAlignmentV = vAlignment;
    definition.fontFillColor = Color3B(255, 255, 255);
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    FontDefinition definition;
    unsigned int alignment = 0;
    if (!deviceTextDefinition(text, textDefinition, definition, alignment)) return false;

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
    // The conversion may hand back the source buffer itself or a newly allocated one; the pointer
    // comparison after the upload tells the two apart, because pixels still owns its own bytes.
    const PixelFormat pixelFormat = convertDataToFormat(pixels.getBytes(), pixels.getSize(), PixelFormat::RGBA8888,
                                                        format, &outData, &outDataLen);
    const bool uploaded = initWithData(outData, outDataLen, pixelFormat, imageWidth, imageHeight,
                                       Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    if (outData != nullptr && outData != pixels.getBytes()) delete[] outData;
    // initWithData is not told whether the device multiplied colour by alpha, so the flag is
    // recorded here.
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

}  // namespace stage
