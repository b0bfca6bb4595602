/*
 * Gives the GL tests one headless context for the whole process and a known state at the start of
 * each test. SetUp goes through ensureContext, which makes the context on the first call and
 * afterwards only makes it current again. The helpers call GL directly rather than through the
 * engine's state cache, so makeTexture ends by invalidating that cache.
 */
#include "support/gl/GLTest.h"

#include "stage/foundation/Configuration.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/renderer/GLDriverQuery.h"
#include "stage/renderer/GLStateCache.h"

#include <cstdlib>
#include <cstdio>

namespace stage::test {

namespace {

// The static initialiser runs once, so a failed init is remembered as null and not tried again.
// The last argument of setenv is 0: a thread count already in the environment stays in force.
HeadlessGLContext* sharedContext() {
    // Kept for the whole process: contexts are costly to make on a software rasteriser.
    static HeadlessGLContext* context = [] {
        // Small surfaces; two rasteriser threads are plenty.
        setenv("LP_NUM_THREADS", "2", 0);
        auto* made = new HeadlessGLContext();
        if (!made->init(GLTest::kWidth, GLTest::kHeight)) {
            delete made;
            return static_cast<HeadlessGLContext*>(nullptr);
        }
        installGLDriverQuery();
        Configuration::getInstance()->gatherGPUInfo();
        return made;
    }();
    return context;
}

}  // namespace

bool GLTest::ensureContext() {
    HeadlessGLContext* context = sharedContext();
    return context != nullptr && context->makeCurrent();
}

void GLTest::SetUp() {
    // A fatal failure in SetUp makes gtest skip the test body, so no test draws without a context.
    ASSERT_TRUE(ensureContext()) << "no headless GL context";
    GL::invalidateStateCache();
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

Pixel GLTest::readPixel(int x, int y) {
    Pixel pixel{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

GLuint GLTest::makeTexture(int w, int h, const std::vector<uint8_t>& rgba) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    // With an alignment of 8 left over, a row 3 pixels wide (12 bytes) would be read in steps of
    // 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL reads w * h * 4 bytes from the pointer without knowing the vector's size, so `rgba` must
    // hold at least that many.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GL::invalidateStateCache();
    return name;
}

::testing::AssertionResult PixelNear(const Pixel& actual, const Pixel& expected, int tolerance) {
    for (int i = 0; i < 4; ++i) {
        // A difference equal to the tolerance passes: with 2, 100 matches 102 but not 103.
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) {
            char text[128];
            std::snprintf(text, sizeof(text), "pixel (%d, %d, %d, %d) differs from (%d, %d, %d, %d) by more than %d",
                          actual[0], actual[1], actual[2], actual[3], expected[0], expected[1], expected[2],
                          expected[3], tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace stage::test
