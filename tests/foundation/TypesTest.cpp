/*
 * Fixes the values and memory layout of the basic colour, blend and vertex types. Colours exist as
 * three bytes, four bytes or four floats, and the tests cover the named constants, the conversions
 * between these forms and their comparison. The vertex tests hold sizes and offsets to exact byte
 * counts, because GL reads such data by stride and offset; a reordered or added field would break
 * drawing code that relies on them.
 */
#include "stage/foundation/Types.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <new>

namespace stage {
namespace {

TEST(ColorTest, NamedColoursAgreeAcrossTypes) {
    struct Case { const char* name; Color3B c3; Color4B c4; Color4F f; uint8_t r, g, b; float fr, fg, fb; };
    // Bytes and floats are listed separately because one can't always be computed from the other:
    // GRAY is 166 in bytes, but 0.65 * 255 is 165.75, which converts to 165.
    const Case cases[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, 255, 255, 255, 1, 1, 1},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, 255, 255, 0, 1, 1, 0},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, 0, 255, 0, 0, 1, 0},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, 0, 0, 255, 0, 0, 1},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, 255, 0, 0, 1, 0, 0},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, 255, 0, 255, 1, 0, 1},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, 0, 0, 0, 0, 0, 0},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, 255, 127, 0, 1, 0.5f, 0},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, 166, 166, 166, 0.65f, 0.65f, 0.65f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c3, Color3B(c.r, c.g, c.b)) << c.name;
        EXPECT_EQ(c.c4, Color4B(c.r, c.g, c.b, 255)) << c.name;
        EXPECT_EQ(c.f, Color4F(c.fr, c.fg, c.fb, 1)) << c.name;
    }
}

TEST(ColorTest, Conversions) {
    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    // Going from three to four components fills in full opacity, while the default Color4B has
    // alpha 0.
    EXPECT_EQ(Color4B(Color3B(1, 2, 3)), Color4B(1, 2, 3, 255));
    const Color4F f(Color3B(255, 51, 0));
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    EXPECT_FLOAT_EQ(f.g, 0.2f);
    EXPECT_FLOAT_EQ(f.b, 0.0f);
    EXPECT_FLOAT_EQ(f.a, 1.0f);
}

TEST(ColorTest, FloatToByteTruncatesAndWraps) {
    struct Case { float in; uint8_t out; };
    const float inf = std::numeric_limits<float>::infinity();
    // The float is multiplied by 255, cut toward zero and reduced to its low byte: 0.999 gives
    // 254.745, so 254. Nothing is clamped, so 2.0 gives 510 - 256 = 254 and not 255.
    const Case cases[] = {
        {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.999f, 254},
        {2.0f, 254},        // 510: low byte
        {-1.0f, 1},         // -255: low byte of two's complement
        {-0.001f, 0},       // truncation toward zero
        {1e30f, 0},         // beyond 32 bits: a multiple of 256
        {-1e30f, 0},
        {inf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color4B(Color4F(c.in, 0, 0, 1)).r, c.out) << c.in;
    }
    EXPECT_EQ(Color4B(Color4F(1, 0.5f, 0, 1)), Color4B(255, 127, 0, 255));
}

TEST(ColorTest, Color3BAgainstColor4B) {
    // A Color3B compares as if its alpha were 255, so BLACK differs from the all-zero Color4B even
    // though the colour bytes match.
    EXPECT_FALSE(Color3B::WHITE != Color4B::WHITE);
    EXPECT_TRUE(Color3B::WHITE != Color4B(255, 255, 255, 254));
    EXPECT_TRUE(Color3B::WHITE != Color4B(255, 254, 255, 255));
    EXPECT_TRUE(Color3B::BLACK != Color4B());
}

TEST(BlendFuncTest, Constants) {
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(BlendFunc::DISABLE, (BlendFunc{GL_ONE, GL_ZERO}));
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, (BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(BlendFunc::ADDITIVE, (BlendFunc{GL_SRC_ALPHA, GL_ONE}));
}

TEST(VertexTest, LayoutsMatchTheGLStrides) {
    // Three floats (12 bytes), four colour bytes and two floats (8 bytes) make 24 with no padding.
    EXPECT_EQ(sizeof(V3F_C4B_T2F), 24u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, vertices), 0u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, colors), 12u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, texCoords), 16u);
    // Four vertices of 24 bytes, in the order top left, bottom left, top right, bottom right.
    EXPECT_EQ(sizeof(V3F_C4B_T2F_Quad), 96u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, tl), 0u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, bl), 24u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, tr), 48u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, br), 72u);
    EXPECT_EQ(sizeof(V2F_C4B_T2F), 20u);
    EXPECT_EQ(offsetof(V2F_C4B_T2F, colors), 8u);
    EXPECT_EQ(offsetof(V2F_C4B_T2F, texCoords), 12u);
    // Three vertices of 8 + 4 + 8 = 20 bytes each.
    EXPECT_EQ(sizeof(V2F_C4B_T2F_Triangle), 60u);
}

TEST(VertexTest, DefaultQuadIsAllZero) {
    // Construct over dirty memory to see that every field is set.
    alignas(V3F_C4B_T2F_Quad) unsigned char storage[sizeof(V3F_C4B_T2F_Quad)];
    for (unsigned char& b : storage) b = 0xAB;
    // Without parentheses or braces, any field the type leaves uninitialised would keep its 0xAB
    // bytes. Checking raw bytes works because the layout has no padding.
    auto* quad = new (storage) V3F_C4B_T2F_Quad;
    for (const unsigned char b : storage) {
        EXPECT_EQ(b, 0);
    }
    // Placement new took no memory from the heap, so the destructor is called directly and nothing
    // is deleted.
    quad->~V3F_C4B_T2F_Quad();
}

TEST(TypesTest, EmptyString) {
    EXPECT_TRUE(STD_STRING_EMPTY.empty());
}

}  // namespace
}  // namespace stage
