#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "stage/foundation/Ref.h"
#include "stage/platform/PixelFormat.h"

namespace stage {

struct sImageTGA;

// One level of a mipmap chain inside an image's (or texture's) pixel buffer.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

// Decoded pixels of an image file, ready for a texture: PNG, JPEG, TIFF, WebP, PVR,
// ETC1, S3TC, ATITC and TGA, also inside SCZ or gzip wrappers. Compressed GPU formats
// stay compressed when the GPU samples them, otherwise they are decoded in software.
class Image : public Ref {
public:
    enum class Format {
        JPG = 0,
        PNG,
        TIFF,
        WEBP,
        PVR,
        ETC,
        S3TC,
        ATITC,
        TGA,
        RAW_DATA,
        UNKNOWN,
    };

    static const int MIPMAP_MAX = 16;

    Image();
    ~Image() override;

    // Reads the file (path resolved through the search paths) and decodes it.
    bool initWithImageFile(const std::string& path);
    // The same for a full path, without touching the path cache (loader thread).
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Decodes an image file held in memory; the bytes are not kept.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // Lets a JPEG decode at the smallest of the decoder's eighth scales that still has at
    // least this many pixels on its shorter side (set before decoding; 0: full size, the
    // default). Other formats decode at full size.
    void setJpegShortSideAtLeast(int pixels) { _jpegShortSide = pixels > 0 ? pixels : 0; }
    // Copies width x height RGBA8888 pixels.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    // Whether the file told if its colours are premultiplied (false for PVR version 2).
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    // Whether the colour channels are multiplied by alpha.
    bool isPremultipliedAlpha() const { return _preMulti; }
    const std::string& getFilePath() const { return _filePath; }

    // Facts of the render format's row in the pixel-format table (0 / false without one).
    int getBitPerPixel() const;
    bool hasAlpha() const;
    bool isCompressed() const;

    // Writes RGBA8888 or RGB888 pixels as PNG (the lower-cased path contains ".png") or
    // JPEG; isToRGB drops the alpha channel. False when nothing was written.
    bool saveToFile(const std::string& filename, bool isToRGB = true);

    static Format detectFormat(const unsigned char* data, ssize_t dataLen);
    static bool isPng(const unsigned char* data, ssize_t dataLen);
    static bool isJpg(const unsigned char* data, ssize_t dataLen);
    static bool isTiff(const unsigned char* data, ssize_t dataLen);
    static bool isWebp(const unsigned char* data, ssize_t dataLen);
    static bool isPvr(const unsigned char* data, ssize_t dataLen);
    static bool isEtc(const unsigned char* data, ssize_t dataLen);
    static bool isS3TC(const unsigned char* data, ssize_t dataLen);
    static bool isATITC(const unsigned char* data, ssize_t dataLen);

    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    // Takes over the record's pixels (the record itself stays the caller's).
    bool initWithTGAData(sImageTGA* tgaData);

    // Multiplies the colour bytes of RGBA8888 pixels by their alpha: c * (a + 1) >> 8.
    void premultipliedAlpha();

private:
    bool saveImageToPNG(const std::string& filePath, bool isToRGB);
    bool saveImageToJPG(const std::string& filePath);
    // Allocates the pixel buffer, replacing any previous one.
    bool allocateData(size_t size, bool zeroed = false);

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    bool _preMulti = false;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
    int _jpegShortSide = 0;
};

}  // namespace stage
