// Texture2D from a decoded image, with the ETC companion alpha file.
#include "stage/renderer/Texture2D.h"

#include "stage/foundation/Configuration.h"
#include "stage/foundation/Data.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Image.h"

namespace stage {

namespace {

// "dir/name.pkm" -> "dir/name_alpha.pgm"; a path without "." gets the suffix appended.
std::string alphaCompanionPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, dot)) + "_alpha.pgm";
}

}  // namespace

bool Texture2D::initWithImage(Image* image) {
    // The default is read at call time, so a later change of it affects only images loaded
    // afterwards.
    return initWithImage(image, getDefaultAlphaPixelFormat());
}

// Chooses one of three uploads: a mipmap chain, a single compressed level, or plain pixels after
// conversion. Only the last one applies the requested format.
bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr) return false;

    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // Tested before any member changes, so a refused image leaves the texture as it was. A side
    // equal to the limit passes.
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize) return false;

    _isETCTexture = image->getFileType() == Image::Format::ETC;
    if (_isETCTexture) {
        Data alpha = FileUtils::getInstance()->getDataFromFile(alphaCompanionPath(image->getFilePath()));
        // The companion is optional: a missing or unreadable one does not stop the colour upload.
        if (!alpha.isNull()) loadUncompressedAlphaData(alpha.getBytes(), alpha.getSize());
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE) format = renderFormat;

    if (image->getNumberOfMipmaps() > 1) {
        _MipmapInfo levels[Image::MIPMAP_MAX];
        // Clamped to the size of the levels array; extra levels are dropped.
        const int count = image->getNumberOfMipmaps() < Image::MIPMAP_MAX ? image->getNumberOfMipmaps()
                                                                           : Image::MIPMAP_MAX;
        // Copies only pointers and lengths; the pixel bytes are not duplicated.
        for (int i = 0; i < count; ++i) {
            levels[i].address = image->getMipmaps()[i].address;
            levels[i].len = image->getMipmaps()[i].len;
        }
        return initWithMipmaps(levels, count, renderFormat, imageWidth, imageHeight);
    }

    if (image->isCompressed())
        return initWithData(image->getData(), image->getDataLen(), renderFormat, imageWidth, imageHeight,
                            Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));

    unsigned char* outData = nullptr;
    ssize_t outDataLen = 0;
    // Use pixelFormat, not format, below: without a converter the pixels keep renderFormat.
    const PixelFormat pixelFormat =
        convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, format, &outData, &outDataLen);
    const bool uploaded = initWithData(outData, outDataLen, pixelFormat, imageWidth, imageHeight,
                                       Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    // Runs before the upload result is tested, so a failed upload does not leak the converted
    // buffer. An equal pointer means the image's own data.
    if (outData != nullptr && outData != image->getData()) delete[] outData;
    if (!uploaded) return false;

    if (image->hasPremultipliedAlpha())
        _hasPremultipliedAlpha = image->isPremultipliedAlpha();
    else if (image->getFileType() == Image::Format::PVR)
        _hasPremultipliedAlpha = PVRHaveAlphaPremultiplied();
    else
        _hasPremultipliedAlpha = false;
    return true;
}

}  // namespace stage
