#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <vector>

namespace stage::test {

using Pixel = std::array<uint8_t, 4>;

// Base fixture of the tests that need GL: one headless context per test program
// (GLTest::kWidth x kHeight pixels, made on first use), current on the test thread,
// with the driver facts gathered into Configuration, the state cache invalidated, the
// viewport covering the surface and the surface cleared to transparent black.
class GLTest : public ::testing::Test {
public:
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 16;

    // Makes (once) and activates the shared context; false when there is none.
    static bool ensureContext();

protected:
    void SetUp() override;

    // RGBA bytes of one pixel (origin bottom left) of the surface.
    static Pixel readPixel(int x, int y);
    // A texture of w x h RGBA8888 pixels (rows bottom up), nearest filtering, bound
    // directly (the state cache is invalidated afterwards).
    static GLuint makeTexture(int w, int h, const std::vector<uint8_t>& rgba);
};

// Pixel equality within a tolerance per channel.
::testing::AssertionResult PixelNear(const Pixel& actual, const Pixel& expected, int tolerance = 2);

}  // namespace stage::test
