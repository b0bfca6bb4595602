#pragma once

// The sizes of the client memory OpenGL ES 2.0 reads or writes for a call, so that the
// "gl" script module never lets OpenGL run past the arrays it hands over.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stage {

// Bytes per pixel of a client pixel format and type: the OpenGL ES 2.0 pairs, plus the
// float and half-float types of its texture extensions. 0 for any other pair (OpenGL ES
// 3 formats and types included), which the module refuses.
int glBytesPerPixel(GLenum format, GLenum type);

// Bytes OpenGL touches for a width × height image whose rows start at multiples of
// alignment (1, 2, 4 or 8; the last row is not padded). 0 when width or height is 0 or
// negative (OpenGL refuses negative sizes without touching memory); -1 for a format and
// type glBytesPerPixel does not know; INT64_MAX when the count passes 64 bits.
int64_t glImageByteCount(GLint width, GLint height, GLenum format, GLenum type, GLint alignment);

// The names of an extension string, split at spaces and commas. The character right after
// a separator is never itself taken as one, so a trailing separator gives no empty name
// and a doubled one keeps its second character at the start of the next name.
std::vector<std::string> splitGLExtensionNames(const char* text, size_t length);

}  // namespace stage
