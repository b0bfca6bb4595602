/*
 * Defines the shared colour and blend constants and the conversions between byte and float
 * colours. Float channels become bytes through channelByte; bytes become floats by dividing by
 * 255. Compile-time checks pin the record layouts, since the vertex data goes to OpenGL as raw
 * memory.
 */
#include "stage/foundation/Types.h"

#include <cmath>
#include <cstddef>

namespace stage {

// GL blend factors, as OpenGL ES 2.0 numbers them (foundation does not include GL).
namespace {
constexpr uint32_t kGLZero = 0;
constexpr uint32_t kGLOne = 1;
constexpr uint32_t kGLSrcAlpha = 0x0302;
constexpr uint32_t kGLOneMinusSrcAlpha = 0x0303;

// Truncates c * 255 toward zero and keeps the low 8 bits. Values beyond 32-bit range
// are multiples of 256 anyway (and infinity or NaN has no byte), so they give 0
// rather than an undefined conversion.
uint8_t channelByte(float c) {
    const float scaled = c * 255.0f;
    // Written as a negated comparison so that NaN, which fails every ordering test, also lands
    // here.
    if (!(std::fabs(scaled) < 2147483648.0f)) {
        return 0;
    }
    // The signed step keeps negative values defined, and the unsigned one then wraps them. 0.5
    // gives 127.5 and so 127; 1.5 gives 382 and so 126; -0.5 gives -127 and so 129.
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(scaled)));
}
}  // namespace

// A new field or changed padding in these records stops the build here instead of shifting what
// OpenGL reads. Change strides and attribute offsets together with these numbers.
static_assert(sizeof(Color3B) == 3, "Color3B is three bytes");
static_assert(sizeof(Color4B) == 4, "Color4B is four bytes");
static_assert(sizeof(Tex2F) == 8, "Tex2F is two floats");
static_assert(sizeof(V3F_C4B_T2F) == 24, "quad vertices are 24 bytes");
static_assert(offsetof(V3F_C4B_T2F, colors) == 12 && offsetof(V3F_C4B_T2F, texCoords) == 16,
              "quad vertex layout");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "quads are 96 bytes");
static_assert(sizeof(V2F_C4B_T2F) == 20, "draw-node vertices are 20 bytes");
static_assert(offsetof(V2F_C4B_T2F, colors) == 8 && offsetof(V2F_C4B_T2F, texCoords) == 12,
              "draw-node vertex layout");
static_assert(sizeof(V2F_C4B_T2F_Triangle) == 60, "triangles are three vertices");

Color4B::Color4B(const Color4F& color)
    : r(channelByte(color.r)), g(channelByte(color.g)), b(channelByte(color.b)), a(channelByte(color.a)) {}

Color4F::Color4F(const Color3B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(1.0f) {}

Color4F::Color4F(const Color4B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f) {}

// The colour constants are built by constexpr constructors from literal values, so they are ready
// before any dynamic initializer runs, including those of other source files.
const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

const Color4F Color4F::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F Color4F::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::RED(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
// Converts to the byte ORANGE exactly: 0.5 * 255 is 127.5, truncated to 127.
const Color4F Color4F::ORANGE(1.0f, 0.5f, 0.0f, 1.0f);
// Does not convert to the byte GRAY: 0.65 * 255 is 165.75, truncated to 165, while the byte
// constants hold 166.
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1.0f);

// The source replaces the destination: source * 1 + destination * 0.
const BlendFunc BlendFunc::DISABLE = {kGLOne, kGLZero};
// For colours already multiplied by their alpha; scaling the source again would darken translucent
// edges.
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {kGLOne, kGLOneMinusSrcAlpha};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {kGLSrcAlpha, kGLOneMinusSrcAlpha};
// The destination is kept in full and the source, scaled by its alpha, is added to it.
const BlendFunc BlendFunc::ADDITIVE = {kGLSrcAlpha, kGLOne};

const std::string STD_STRING_EMPTY;

}  // namespace stage
