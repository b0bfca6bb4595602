#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/FontDefinition.h"
#include "stage/platform/PixelFormat.h"

#include <GLES2/gl2.h>

#include <sys/types.h>

#include <map>
#include <string>

namespace stage {

class GLProgram;
class Image;

// One GL texture: uploads pixels in one of the engine's pixel formats (converting decoded
// images on the way), compressed data and mipmap chains, and keeps what drawing needs:
// size in pixels and points, texture-coordinate range, premultiplied alpha, filtering.
// A texture made from an ETC1 image also owns a luminance texture with the image's
// alpha, read from the companion "_alpha.pgm" file; drawing binds it on unit 1.
// Main thread, GL context current.
class Texture2D : public Ref {
public:
    using PixelFormat = stage::PixelFormat;

    struct PixelFormatInfo {
        PixelFormatInfo(GLenum anInternalFormat, GLenum aFormat, GLenum aType, int aBpp, bool aCompressed,
                        bool anAlpha)
            : internalFormat(anInternalFormat), format(aFormat), type(aType), bpp(aBpp), compressed(aCompressed),
              alpha(anAlpha) {}

        GLenum internalFormat;
        GLenum format;  // all bits set for compressed formats
        GLenum type;    // all bits set for compressed formats
        int bpp;
        bool compressed;
        bool alpha;
    };
    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

    // Filters and wraps for setTexParameters (GL enums).
    struct _TexParams {
        GLuint minFilter;
        GLuint magFilter;
        GLuint wrapS;
        GLuint wrapT;
    };

    // One level of a mipmap chain: its data and length in bytes.
    struct _MipmapInfo {
        unsigned char* address = nullptr;
        int len = 0;
    };

    Texture2D();
    ~Texture2D() override;

    // The process-wide format that images are converted to when no format is asked for.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    // Whether PVR files that cannot tell hold premultiplied colours.
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    // One level; the content size becomes the pixel size (contentSize is not used).
    // Null data makes an uninitialised texture of that size.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // Uploads a chain of levels, largest first.
    bool initWithMipmaps(_MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // Replaces a rectangle of level 0 with pixels in the texture's own format.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);
    // Uploads an image, converted to the default alpha pixel format (or the given one;
    // AUTO and NONE keep the image's own). False when nothing usable was uploaded.
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);

    // Text drawn with a system font (a white fill; see the FontDefinition form). Sizes are
    // in points and scaled by the content scale factor. False for null or empty text.
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // Immediate drawing of the whole texture, with its program, on texture unit 0.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    void generateMipmap();
    void setTexParameters(const _TexParams& texParams);
    void setAliasTexParameters();
    void setAntiAliasTexParameters();
    // Deletes both GL textures; the names go back to 0.
    void releaseGLTexture();

    // Reads an ETC companion ".pgm" (raw P5, maximum 255) into the alpha texture on unit 1.
    bool loadUncompressedAlphaData(const unsigned char* data, ssize_t dataLen);

    // Converts pixels between formats (see the converters below). When nothing is
    // converted, *outData is data itself and the origin format comes back; otherwise
    // *outData is a new buffer (new[]) the caller deletes.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen);

    // Pixel converters: dataLen bytes of whole source pixels into outData, which holds
    // the pixel count times the target's bytes per pixel.
    static void convertI8ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);

    // "RGBA8888", "RGB888", "RGB565", "A8", "I8", "AI88", "RGBA4444", "RGB5A1", "PVRTC4",
    // "PVRTC2"; null for every other format.
    const char* getStringForFormat() const;
    // 0 for NONE, else the bits per pixel of the format's table row (0 without a row).
    unsigned int getBitsPerPixelForFormat() const;
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const;

    // In points: the pixel size divided by the director's content scale factor.
    Size getContentSize() const;
    const Size& getContentSizeInPixels() const { return _contentSize; }

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    GLfloat getMaxS() const { return _maxS; }
    void setMaxS(GLfloat maxS) { _maxS = maxS; }
    GLfloat getMaxT() const { return _maxT; }
    void setMaxT(GLfloat maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    // The program drawAtPoint and drawInRect use. After initialisation that is the
    // position-texture program, looked up (and compiled) when first asked for: most
    // textures are only ever drawn by sprites with programs of their own.
    GLProgram* getGLProgram() const;
    void setGLProgram(GLProgram* program);
    bool isUseETCTexture() const { return _isETCTexture; }
    // The ETC alpha texture, 0 when there is none.
    GLuint getAlphaTextureName() const { return _alphaTextureName; }

    virtual std::string getDescription() const;

private:
    static bool PVRHaveAlphaPremultiplied();
    void drawQuad(const GLfloat* vertices, const GLfloat* coordinates);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    GLfloat _maxS = 0;
    GLfloat _maxT = 0;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    mutable GLProgram* _shaderProgram = nullptr;
    mutable bool _defaultProgramPending = false;
    bool _antialiasEnabled = true;
    bool _isETCTexture = false;
    GLuint _alphaTextureName = 0;
};

}  // namespace stage
