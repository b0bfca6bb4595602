/*
 * Works out how much client memory a pixel transfer covers and cuts extension texts into names.
 * The image count builds on the bytes per pixel, which in turn build on the components of the
 * format; a 0 from either step means the pair is unknown. The functions share no state and make no
 * OpenGL calls.
 */
#include "stage/scripting/lua-bindings/manual/GLDataSizes.h"

#include <GLES2/gl2ext.h>

namespace stage {

namespace {

int componentsOf(GLenum format) {
    switch (format) {
        case GL_ALPHA:
        case GL_LUMINANCE:
            return 1;
        case GL_LUMINANCE_ALPHA:
            return 2;
        case GL_RGB:
            return 3;
        case GL_RGBA:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

int glBytesPerPixel(GLenum format, GLenum type) {
    const int components = componentsOf(format);
    if (components == 0) return 0;
    switch (type) {
        case GL_UNSIGNED_BYTE:
            return components;
        case GL_FLOAT:
            return components * 4;
        case GL_HALF_FLOAT_OES:
            return components * 2;
        case GL_UNSIGNED_SHORT_5_6_5:
            // A packed type holds the whole pixel in 2 bytes, so it counts only with the format
            // whose components it packs.
            return format == GL_RGB ? 2 : 0;
        case GL_UNSIGNED_SHORT_4_4_4_4:
        case GL_UNSIGNED_SHORT_5_5_5_1:
            return format == GL_RGBA ? 2 : 0;
        default:
            return 0;
    }
}

int64_t glImageByteCount(GLint width, GLint height, GLenum format, GLenum type, GLint alignment) {
    const int bytesPerPixel = glBytesPerPixel(format, type);
    if (bytesPerPixel == 0) return -1;
    if (width <= 0 || height <= 0) return 0;
    // Any other alignment counts as 4, which also keeps the divisor below from being 0.
    if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) alignment = 4;
    // A row is below 2^36 bytes; the whole image may pass 2^63 and then saturates.
    const int64_t rowBytes = static_cast<int64_t>(width) * bytesPerPixel;
    // Rounds up to the alignment: 3 RGB byte pixels take 9 bytes, stride 12 at alignment 4, so two
    // rows need 12 + 9 = 21.
    const int64_t stride = (rowBytes + alignment - 1) / alignment * alignment;
    const int64_t paddedRows = height - 1;
    // Tested by division, since the product itself could overflow.
    if (paddedRows > 0 && stride > (INT64_MAX - rowBytes) / paddedRows) return INT64_MAX;
    return stride * paddedRows + rowBytes;
}

std::vector<std::string> splitGLExtensionNames(const char* text, size_t length) {
    std::vector<std::string> names;
    if (!text) return names;
    size_t start = 0;
    size_t i = 0;
    while (i <= length) {
        // The end of the text closes the last name too, so an empty text gives one empty name.
        if (i == length || text[i] == ' ' || text[i] == ',') {
            names.emplace_back(text + start, i - start);
            start = i + 1;
            i += 2;
        } else {
            ++i;
        }
    }
    return names;
}

}  // namespace stage
