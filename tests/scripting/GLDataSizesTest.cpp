#include "stage/scripting/lua-bindings/manual/GLDataSizes.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace stage::test {
namespace {

struct ImageCase {
    GLint width, height;
    GLenum format, type;
    GLint alignment;
    int64_t bytes;
};

TEST(GLDataSizes, ImageBytesFollowFormatTypeAndAlignment) {
    const ImageCase cases[] = {
        {1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4},
        {2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 4, 16},
        // Rows are padded to the alignment, the last row is not.
        {1, 1, GL_RGB, GL_UNSIGNED_BYTE, 4, 3},
        {1, 2, GL_RGB, GL_UNSIGNED_BYTE, 4, 7},
        {1, 2, GL_RGB, GL_UNSIGNED_BYTE, 1, 6},
        {3, 3, GL_ALPHA, GL_UNSIGNED_BYTE, 8, 19},
        {5, 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, 20},
        {3, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 4, 14},
        {2, 2, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, 8},
        {1, 1, GL_RGBA, GL_FLOAT, 4, 16},
        {1, 1, GL_RGB, GL_HALF_FLOAT_OES, 4, 6},
        // Empty and negative sizes touch nothing (OpenGL refuses the negative ones).
        {0, 5, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0},
        {-1, 5, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0},
        {5, INT_MIN, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0},
        // The largest sizes saturate instead of overflowing.
        {INT_MAX, INT_MAX, GL_RGBA, GL_FLOAT, 8, INT64_MAX},
        {INT_MAX, 2, GL_RGBA, GL_FLOAT, 8, int64_t{INT_MAX} * 16 * 2},
        // An alignment OpenGL would not take counts as its default, 4.
        {1, 2, GL_RGB, GL_UNSIGNED_BYTE, 3, 7},
        // Pairs outside OpenGL ES 2.0 (and its float texture extensions) are unknown.
        {1, 1, GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, 4, -1},
        {1, 1, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, 4, -1},
        {1, 1, 0x1903 /* GL_RED */, GL_UNSIGNED_BYTE, 4, -1},
        {1, 1, GL_RGBA, 0x140B /* GL_HALF_FLOAT */, 4, -1},
        {1, 1, GL_RGBA, GL_UNSIGNED_INT, 4, -1},
        {0, 0, 0x8D99 /* GL_RGBA_INTEGER */, GL_UNSIGNED_BYTE, 4, -1},
    };
    for (const ImageCase& c : cases) {
        EXPECT_EQ(glImageByteCount(c.width, c.height, c.format, c.type, c.alignment), c.bytes)
            << c.width << "x" << c.height << " format 0x" << std::hex << c.format << " type 0x" << c.type;
    }
}

TEST(GLDataSizes, ExtensionNamesSplitAtSpacesAndCommas) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"GL_A GL_B ", {"GL_A", "GL_B"}},
        {"GL_A,GL_B,", {"GL_A", "GL_B"}},
        {"GL_A GL_B", {"GL_A", "GL_B"}},
        // The character after a separator is never a separator itself.
        {"GL_A  GL_B", {"GL_A", " GL_B"}},
        {"GL_A", {"GL_A"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitGLExtensionNames(c.text, std::strlen(c.text)), c.names) << '"' << c.text << '"';
    }
    EXPECT_TRUE(splitGLExtensionNames(nullptr, 0).empty());
}

}  // namespace
}  // namespace stage::test
