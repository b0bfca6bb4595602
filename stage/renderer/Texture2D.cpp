/*
 * Owns up to two GL textures, the main image and a separate alpha plane, and wraps their upload,
 * filtering, drawing and release. The initialisers funnel into the mipmap version, which checks
 * its input against a format table, replaces the GL texture and records size and format for the
 * later calls. The table also drives partial updates and bits-per-pixel queries. One antialias
 * flag picks the filters at upload and when it is switched later. The shader program used for
 * direct drawing is looked up on first need, so uploading does not require it. Uploading, drawing
 * and deleting need a current GL context.
 */
#include "stage/renderer/Texture2D.h"

#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/foundation/Configuration.h"

#include <GLES2/gl2ext.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace stage {

namespace {

// Fills the format and type columns of compressed rows, which glCompressedTexImage2D has no
// parameters for.
constexpr GLenum kUnused = 0xFFFFFFFFu;

Texture2D::PixelFormat s_defaultAlphaPixelFormat = Texture2D::PixelFormat::AUTO;
bool s_PVRHaveAlphaPremultiplied = false;

// The table is a function-local static, so it is built on first use and can be asked for from
// other static initialisers, whatever order they run in.
const Texture2D::PixelFormatInfoMap& pixelFormatInfoTable() {
    using PF = Texture2D::PixelFormat;
    using Info = Texture2D::PixelFormatInfo;
    // The first five columns are internal format, format, type, bits per pixel and whether the
    // data is compressed. GLES2 requires the internal format to equal the format in glTexImage2D,
    // hence the repeated value in the uncompressed rows.
    static const Texture2D::PixelFormatInfoMap table = {
        {PF::BGRA8888, Info(GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true)},
        {PF::RGBA8888, Info(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true)},
        {PF::RGBA4444, Info(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true)},
        {PF::RGB5A1, Info(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true)},
        {PF::RGB565, Info(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false)},
        {PF::RGB888, Info(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false)},
        {PF::A8, Info(GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false)},
        {PF::I8, Info(GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false)},
        {PF::AI88, Info(GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true)},
        {PF::PVRTC2, Info(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kUnused, kUnused, 2, true, false)},
        {PF::PVRTC2A, Info(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kUnused, kUnused, 2, true, true)},
        {PF::PVRTC4, Info(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kUnused, kUnused, 4, true, false)},
        {PF::PVRTC4A, Info(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kUnused, kUnused, 4, true, true)},
    };
    return table;
}

// Filled at program start, as the table is read from many places.
const Texture2D::PixelFormatInfoMap& s_pixelFormatInfoTables = pixelFormatInfoTable();

// Null for a format without a row, which callers have to test. The pointer stays valid because the
// table is never changed after it is built.
const Texture2D::PixelFormatInfo* infoFor(Texture2D::PixelFormat format) {
    const auto& table = pixelFormatInfoTable();
    auto it = table.find(format);
    return it != table.end() ? &it->second : nullptr;
}

// Bounded reader of the whitespace-separated header tokens of a ".pgm" file.
class HeaderReader {
public:
    // Keeps only a pointer, so the buffer must outlive the reader.
    HeaderReader(const unsigned char* data, size_t length) : _data(data), _length(length) {}

    // Stops on the whitespace after the token or at the end of the data, so no terminating zero is
    // needed. False means that only whitespace, or nothing, was left.
    bool word(std::string& out) {
        skipSpace();
        out.clear();
        while (_pos < _length && !std::isspace(_data[_pos])) out.push_back(static_cast<char>(_data[_pos++]));
        return !out.empty();
    }

    // A decimal number without sign; false on anything else or above 2^32 - 1.
    bool number(uint32_t& out) {
        std::string text;
        // Ten characters are enough for 4294967295, and even 9999999999 fits the 64-bit
        // accumulator, so the loop cannot overflow. 4294967296 passes this test and is turned away
        // by the range check after the loop.
        if (!word(text) || text.size() > 10) return false;
        uint64_t value = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<uint64_t>(c - '0');
        }
        if (value > UINT32_MAX) return false;
        out = static_cast<uint32_t>(value);
        return true;
    }

private:
    void skipSpace() {
        while (_pos < _length && std::isspace(_data[_pos])) ++_pos;
    }

    const unsigned char* _data;
    size_t _length;
    size_t _pos = 0;
};

}  // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D() {
    if (_shaderProgram != nullptr) _shaderProgram->release();
    if (_name != 0) GL::deleteTexture(_name);
    if (_alphaTextureName != 0) GL::deleteTexture(_alphaTextureName);
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    s_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return s_defaultAlphaPixelFormat;
}

void Texture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    s_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

bool Texture2D::PVRHaveAlphaPremultiplied() {
    return s_PVRHaveAlphaPremultiplied;
}

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
    return s_pixelFormatInfoTables;
}

// The content size argument is ignored: the size recorded comes from the pixel dimensions.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/) {
    _MipmapInfo mipmap;
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    // The level's length is an int, so a larger count is capped rather than wrapped to a negative
    // number by the cast.
    mipmap.len = dataLen > INT_MAX ? INT_MAX : static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// Arguments are checked before any GL call, so a call refused by these checks leaves an existing
// texture as it was. Level 0 has the given size and each further level is half the one before it.
bool Texture2D::initWithMipmaps(_MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh) {
    if (mipmapsNum <= 0 || mipmaps == nullptr) return false;
    const PixelFormatInfo* info = infoFor(pixelFormat);
    if (info == nullptr) return false;
    if (pixelsWide <= 0 || pixelsHigh <= 0) return false;

    if (info->compressed) {
        Configuration* configuration = Configuration::getInstance();
        if (!configuration->supportsPVRTC() && !configuration->supportsETC() && !configuration->supportsS3TC() &&
            !configuration->supportsATITC())
            return false;
    }

    // GL reads exactly width x height pixels per level: a shorter buffer would be over-read.
    if (!info->compressed) {
        // 64-bit, as width x height x bits can exceed an int.
        int64_t width = pixelsWide;
        int64_t height = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i) {
            // A 64 x 32 RGBA8888 image needs 64 * 32 * 32 / 8 = 8192 bytes, and its next level
            // 2048. A null address is let through because glTexImage2D then allocates storage
            // without reading any data.
            const int64_t needed = width * height * info->bpp / 8;
            if (mipmaps[i].address != nullptr && mipmaps[i].len < needed) return false;
            // Neither side falls below one pixel: 4 x 1 is followed by 2 x 1 and 1 x 1. The upload
            // loop below must halve the same way, or the lengths checked here would not be the
            // ones read.
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
    }

    if (mipmapsNum == 1 && !info->compressed) {
        // GL rounds each source row up to the unpack alignment, while the rows here are tightly
        // packed. The largest alignment dividing the row is chosen: a 3-pixel RGB888 row has 9
        // bytes and needs 1, as an alignment of 4 would make GL step 12 bytes per row.
        const unsigned int bytesPerRow = static_cast<unsigned int>(pixelsWide) * info->bpp / 8;
        if (bytesPerRow % 8 == 0)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        else if (bytesPerRow % 4 == 0)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        else if (bytesPerRow % 2 == 0)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        else
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    } else {
        // One setting has to serve every level, and the smaller ones may have rows of any length.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // Lets an object be initialised again without leaking its former texture.
    if (_name != 0) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);

    // A mipmap filter on a texture with a single level would make it incomplete, and it would
    // sample as black; so the mipmap variants are used only when several levels are supplied.
    if (mipmapsNum == 1)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    else
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // GLES2 demands clamping for textures whose sides are not powers of two, unless an extension
    // lifts that.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Errors left over from earlier calls are not ours.
    while (glGetError() != GL_NO_ERROR) {
    }

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const unsigned char* data = mipmaps[i].address;
        const GLsizei dataLen = mipmaps[i].len;
        if (info->compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, dataLen, data);
        else
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info->internalFormat), width, height, 0, info->format,
                         info->type, data);
        // Asked after each level, so the loop stops at the first one GL refuses.
        if (glGetError() != GL_NO_ERROR) return false;
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
    }

    // Stored in pixels; getContentSize converts to points.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1;
    _maxT = 1;
    // Reset on each upload, so premultiplied data has to be marked as such after this call.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;
    // The order matters: setGLProgram clears the pending flag, so setting it first would lose the
    // default program. Dropping the old program here also leaves the pointer null for getGLProgram
    // to fill.
    setGLProgram(nullptr);
    _defaultProgramPending = true;
    return true;
}

// The data must be in the format the texture was created with, since format and type come from
// that row. Only level 0 is written, and compressed textures are refused. True means that the
// upload was issued.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (_name == 0) return false;
    const PixelFormatInfo* info = infoFor(_pixelFormat);
    if (info == nullptr || info->compressed) return false;
    GL::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data);
    return true;
}

// Reads a binary PGM image into the second texture, leaving the main one alone. The header is
// checked in full before the old alpha texture is deleted, so malformed input changes nothing.
bool Texture2D::loadUncompressedAlphaData(const unsigned char* data, ssize_t dataLen) {
    if (data == nullptr || dataLen <= 0) return false;
    HeaderReader reader(data, static_cast<size_t>(dataLen));
    std::string magic;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maxValue = 0;
    // A maximum of 255 means one byte per pixel, which the size computation below relies on.
    if (!reader.word(magic) || magic != "P5" || !reader.number(width) || !reader.number(height) ||
        !reader.number(maxValue) || maxValue != 255)
        return false;
    // GL takes signed sizes, and two factors within INT_MAX cannot overflow the 64-bit product.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return false;
    const uint64_t pixelCount = static_cast<uint64_t>(width) * height;
    if (pixelCount > static_cast<uint64_t>(dataLen)) return false;
    // The pixels are taken from the end of the buffer, so the header's length need not be known.
    // "P5 4 2 255" and a newline are 11 bytes; with 8 pixels the data has 19, and 19 - 8 = 11. The
    // check above keeps the subtraction from going below zero.
    const unsigned char* pixels = data + (static_cast<uint64_t>(dataLen) - pixelCount);

    // Rows are one byte per pixel, so their length may be odd.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (_alphaTextureName != 0) {
        GL::deleteTexture(_alphaTextureName);
        _alphaTextureName = 0;
    }
    glGenTextures(1, &_alphaTextureName);
    // Unit 1 leaves unit 0 to the main texture. The glTex calls below act on the active unit, so
    // they must follow this bind.
    GL::bindTexture2DN(1, _alphaTextureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Luminance samples as (L, L, L, 1), so a shader has to read this plane from a colour channel,
    // not from alpha.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_LUMINANCE, GL_UNSIGNED_BYTE, pixels);
    return true;
}

// Expects four x, y pairs in each array, ordered for a triangle strip: bottom left, bottom right,
// top left, top right. GL reads the arrays during the draw call, so they need to live only until
// this returns.
void Texture2D::drawQuad(const GLfloat* vertices, const GLfloat* coordinates) {
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
    // The program must be in use before its uniforms are set, as glUniform calls act on the
    // current program.
    if (GLProgram* program = getGLProgram()) {
        program->use();
        program->setUniformsForBuiltins();
    }
    GL::bindTexture2D(_name);
    // Client-side arrays: no buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Draws at one unit per pixel, without the content scale: a 64 x 32 texture at (10, 20) covers
// (10, 20) to (74, 52). The vertical coordinate runs from _maxT at the bottom to 0 at the top
// because the first uploaded row, an image's top, lies at 0.
void Texture2D::drawAtPoint(const Vec2& point) {
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    const GLfloat width = static_cast<GLfloat>(_pixelsWide) * _maxS;
    const GLfloat height = static_cast<GLfloat>(_pixelsHigh) * _maxT;
    const GLfloat vertices[] = {
        point.x,         point.y,          width + point.x, point.y,
        point.x,         height + point.y, width + point.x, height + point.y,
    };
    drawQuad(vertices, coordinates);
}

// Stretches the whole texture over the rectangle, with the same corner order and vertical flip as
// drawAtPoint.
void Texture2D::drawInRect(const Rect& rect) {
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    const GLfloat vertices[] = {
        rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width, rect.origin.y,
        rect.origin.x, rect.origin.y + rect.size.height, rect.origin.x + rect.size.width,
        rect.origin.y + rect.size.height,
    };
    drawQuad(vertices, coordinates);
}

// Records that levels exist, for the alias setters to choose a mipmap filter; the current
// minifying filter is not changed here.
void Texture2D::generateMipmap() {
    GL::bindTexture2D(_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    _hasMipmaps = true;
}

// Does not touch _antialiasEnabled, so the alias setters keep deciding by that flag rather than by
// the filters set here.
void Texture2D::setTexParameters(const _TexParams& texParams) {
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

// Before a texture exists only the flag is stored, and initWithMipmaps picks its filters from it.
void Texture2D::setAliasTexParameters() {
    if (!_antialiasEnabled) return;
    _antialiasEnabled = false;
    if (_name == 0) return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) return;
    _antialiasEnabled = true;
    if (_name == 0) return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Zeroing the names keeps the destructor from deleting them twice and makes updateWithData refuse.
// Size, format and program stay recorded.
void Texture2D::releaseGLTexture() {
    if (_name != 0) GL::deleteTexture(_name);
    _name = 0;
    if (_alphaTextureName != 0) GL::deleteTexture(_alphaTextureName);
    _alphaTextureName = 0;
}

// Null for formats without a case, such as BGRA8888 or PVRTC2A, so test the result before printing
// it.
const char* Texture2D::getStringForFormat() const {
    switch (_pixelFormat) {
        case PixelFormat::RGBA8888: return "RGBA8888";
        case PixelFormat::RGB888: return "RGB888";
        case PixelFormat::RGB565: return "RGB565";
        case PixelFormat::A8: return "A8";
        case PixelFormat::I8: return "I8";
        case PixelFormat::AI88: return "AI88";
        case PixelFormat::RGBA4444: return "RGBA4444";
        case PixelFormat::RGB5A1: return "RGB5A1";
        case PixelFormat::PVRTC4: return "PVRTC4";
        case PixelFormat::PVRTC2: return "PVRTC2";
        default: return nullptr;
    }
}

unsigned int Texture2D::getBitsPerPixelForFormat() const {
    return getBitsPerPixelForFormat(_pixelFormat);
}

// 0 stands for an unknown format, so do not divide by the result unchecked.
unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) const {
    if (format == PixelFormat::NONE) return 0;
    const PixelFormatInfo* info = infoFor(format);
    return info != nullptr ? static_cast<unsigned int>(info->bpp) : 0;
}

// Pixels to points: 200 x 100 pixels at a scale factor of 2 give 100 x 50.
Size Texture2D::getContentSize() const {
    const float scale = getDirectorLink().contentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

// Resolves the default program on the first call after an upload and retains it, even though the
// method is const. The flag is cleared before the lookup, so a null result is kept and not looked
// up again until the next upload.
GLProgram* Texture2D::getGLProgram() const {
    if (_defaultProgramPending) {
        _defaultProgramPending = false;
        GLProgramCache* cache = GLProgramCache::getInstance();
        _shaderProgram = cache ? cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE) : nullptr;
        if (_shaderProgram != nullptr) _shaderProgram->retain();
    }
    return _shaderProgram;
}

void Texture2D::setGLProgram(GLProgram* program) {
    // Cleared before the equality test: after an upload the pointer is still null, and passing
    // null must cancel the pending default even though nothing else changes.
    _defaultProgramPending = false;
    if (program == _shaderProgram) return;
    // Retaining first keeps the new program alive even if releasing the old one drops other
    // references to it.
    if (program != nullptr) program->retain();
    if (_shaderProgram != nullptr) _shaderProgram->release();
    _shaderProgram = program;
}

std::string Texture2D::getDescription() const {
    char text[160];
    std::snprintf(text, sizeof(text), "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), static_cast<double>(_maxS),
                  static_cast<double>(_maxT));
    return text;
}

}  // namespace stage
