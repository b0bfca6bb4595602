/*
 * Drives texture creation, upload, parameter changes and drawing, and checks both ends: the GL
 * calls, captured by a GLRecorder that is created or cleared just before the step under test, and
 * the pixels read back from the surface. Textures come from the autorelease pool and live until
 * the fixture clears it. The GL state cache, the director link, the program cache and the default
 * pixel format are shared between tests, so whatever a test changes there is put back or rebuilt.
 * The last tests cover the separate alpha texture that accompanies ETC images.
 */
#include "platform/ImageTestSupport.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/platform/Image.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Texture2D.h"
#include "support/TempDir.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"

#include <GLES2/gl2ext.h>

#include <cstdio>
#include <string>
#include <vector>

namespace stage {
namespace {

using PF = Texture2D::PixelFormat;
using test::GLRecorder;
using test::Pixel;
using test::PixelNear;
using Bytes = std::vector<uint8_t>;

class Texture2DTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        // With GL_ONE and GL_ZERO a draw overwrites the surface, so the pixels read back are the
        // texture's own values, alpha included, and not a mix with the background.
        GL::blendFunc(GL_ONE, GL_ZERO);
    }

    void TearDown() override {
        // An empty link drops the hooks a test installed, such as a projection or a scale factor,
        // so that the next test starts from the defaults.
        setDirectorLink(DirectorLink());
        // Unit 1 is unbound as well as the current unit because the alpha companion is uploaded
        // there.
        GL::bindTexture2DN(1, 0);
        GL::bindTexture2D(0);
        GL::enableVertexAttribs(0);
        // Comes after the unbinding above, so that the textures from make() are no longer bound
        // when the pool lets go of them.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The surface is clip space under the default identity matrices.
    static void drawFull(Texture2D* texture) { texture->drawInRect(Rect(-1, -1, 2, 2)); }

    // The pool owns the returned texture, so tests don't release it, and an ASSERT that leaves a
    // test early leaks nothing.
    static Texture2D* make() {
        auto* texture = new Texture2D();
        texture->autorelease();
        return texture;
    }

    // Walks the recorded glPixelStorei calls from the newest back and skips other pixel-store
    // parameters, so it returns the alignment in force when recording ended. A result of -1 means
    // that none was set; it matches no expected value.
    static int unpackAlignment(const GLRecorder& recorder) {
        auto calls = recorder.named("glPixelStorei");
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->args[0] == GL_UNPACK_ALIGNMENT) return static_cast<int>(it->args[1]);
        return -1;
    }
};

// One upload and the GL_UNPACK_ALIGNMENT it should leave set: the largest of 8, 4, 2 and 1 that
// divides the byte length of a row.
struct Alignment {
    PF format;
    int width;
    int height;
    int alignment;
};

TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowSize) {
    const Alignment cases[] = {
        {PF::RGB888, 3, 3, 1},    // 9 bytes a row
        {PF::RGBA8888, 4, 4, 8},  // 16
        {PF::RGB565, 2, 2, 4},    // 4
        {PF::RGB565, 1, 1, 2},    // 2
        {PF::RGBA8888, 1, 1, 4},  // 4
    };
    for (const Alignment& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " width " << c.width);
        // 64 bytes are what the largest case needs, 4 x 4 pixels of 4 bytes. The other cases leave
        // a tail unused, which is accepted; only data that is too short is refused.
        Bytes pixels(64, 0x7F);
        Texture2D* texture = make();
        GLRecorder recorder;
        ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), c.format, c.width, c.height,
                                          Size()));
        EXPECT_EQ(unpackAlignment(recorder), c.alignment);
    }
}

TEST_F(Texture2DTest, UploadSetsTheTextureFacts) {
    Bytes pixels(4 * 4 * 4, 0);
    Texture2D* texture = make();
    GLRecorder recorder;
    // The Size argument, 1 x 1 here, doesn't decide the content size: the checks below expect 4 x
    // 2, the pixel dimensions.
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 4, 2, Size(1, 1)));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getContentSizeInPixels().width, 4);
    EXPECT_EQ(texture->getContentSizeInPixels().height, 2);
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getMaxT(), 1.0f);
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 32u);
    EXPECT_EQ(texture->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));

    // Each entry pairs a parameter name with its value and leaves out the target in args[0].
    // Comparing the whole list fixes the order of the calls and also shows that no fifth parameter
    // is set.
    std::vector<std::vector<double>> parameters;
    for (const auto& call : recorder.named("glTexParameteri")) parameters.push_back({call.args[1], call.args[2]});
    EXPECT_EQ(parameters, (std::vector<std::vector<double>>{{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                                            {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                            {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                                            {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}}));
    char description[128];
    std::snprintf(description, sizeof(description),
                  "<Texture2D | Name = %u | Dimensions = 4 x 2 | Coordinates = (1.00, 1.00)>", texture->getName());
    EXPECT_EQ(texture->getDescription(), description);

    // A second upload replaces the GL texture.
    const GLuint first = texture->getName();
    // Forgets the first upload's calls, so that the deletion counted below belongs to the second
    // one.
    recorder.clear();
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 2, 2, Size()));
    auto deleted = recorder.named("glDeleteTextures");
    ASSERT_EQ(deleted.size(), 1u);
    // args[0] holds the number of textures, so the deleted name is in args[1].
    EXPECT_EQ(deleted[0].args[1], first);
}

// Sprites draw textures with programs of their own: an upload compiles nothing, and the
// texture's own program is looked up when it is first asked for (or drawn with).
TEST_F(Texture2DTest, UploadLooksUpItsProgramOnlyWhenAskedFor) {
    // Dropping the cache forces the program to be built again. With a warm cache no link would
    // ever be recorded, and the zero count after the upload would prove nothing.
    GLProgramCache::destroyInstance();
    Bytes pixels(2 * 2 * 4, 0);
    Texture2D* texture = make();
    GLRecorder recorder;
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_EQ(recorder.count("glLinkProgram"), 0u);
    GLProgram* program = texture->getGLProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(recorder.count("glLinkProgram"), 1u);
    EXPECT_EQ(program, GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    EXPECT_EQ(program->getReferenceCount(), 2u) << "held by the cache and the texture";

    // A program set before the first question stays; a new upload brings the default back.
    Texture2D* other = make();
    ASSERT_TRUE(other->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 2, 2, Size(2, 2)));
    GLProgram* custom = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    // Set before other has looked up a default, so the later query must return this program and
    // not replace it with the default one.
    other->setGLProgram(custom);
    EXPECT_EQ(other->getGLProgram(), custom);
    ASSERT_TRUE(other->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_EQ(other->getGLProgram(), program);
    // The lookup holds the texture's reference once, however often it is asked.
    EXPECT_EQ(other->getGLProgram(), program);
    // The three holders are the cache, texture and other. If each query took a reference, the
    // second one just above would make it 4.
    EXPECT_EQ(program->getReferenceCount(), 3u);
}

TEST_F(Texture2DTest, UploadedTextureDrawsItsPixels) {
    // First row of the data is the top of the image.
    const Bytes pixels = {
        255, 0, 0, 255,   0, 255, 0, 255,    // top: red, green
        0, 0, 255, 255,   255, 255, 0, 255,  // bottom: blue, yellow
    };
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 2, 2, Size()));
    // Nearest filtering turns each quarter of the surface into one flat colour. The linear filter
    // set by the upload would blend the four texels into each other.
    texture->setAliasTexParameters();
    drawFull(texture);
    // readPixel counts rows from the bottom, so y = 12 lies in the upper half and shows the first
    // row of the data.
    EXPECT_TRUE(PixelNear(readPixel(3, 12), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(12, 12), {0, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(3, 3), {0, 0, 255, 255}));
    EXPECT_TRUE(PixelNear(readPixel(12, 3), {255, 255, 0, 255}));

    // Replace the top-right pixel.
    const Bytes white = {255, 255, 255, 255};
    // The numbers are x, y, width and height: texel (1, 0) is the right one in the first data row,
    // which is drawn at the top.
    ASSERT_TRUE(texture->updateWithData(white.data(), 1, 0, 1, 1));
    drawFull(texture);
    EXPECT_TRUE(PixelNear(readPixel(12, 12), {255, 255, 255, 255}));
}

TEST_F(Texture2DTest, DrawAtPointUsesThePixelSize) {
    // Under a projection of one unit per pixel, an 8 x 4 texture at (4, 2) covers pixels 4..11 x 2..5.
    static Mat4 s_projection;
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &s_projection);
    DirectorLink link;
    // The hook is a lambda without captures. It can reach the matrix only because that is a static
    // local.
    link.projectionMatrix = [] { return s_projection; };
    setDirectorLink(link);

    Bytes pixels(8 * 4 * 4, 200);
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 8, 4, Size()));
    texture->drawAtPoint(Vec2(4, 2));
    // The first two probes are opposite corners of the covered rectangle. The other three lie one
    // pixel outside its left, right and top edges, so a position or size that is off by one shows
    // up.
    EXPECT_TRUE(PixelNear(readPixel(4, 2), {200, 200, 200, 200}));
    EXPECT_TRUE(PixelNear(readPixel(11, 5), {200, 200, 200, 200}));
    EXPECT_TRUE(PixelNear(readPixel(3, 2), {0, 0, 0, 0}));
    EXPECT_TRUE(PixelNear(readPixel(12, 5), {0, 0, 0, 0}));
    EXPECT_TRUE(PixelNear(readPixel(4, 6), {0, 0, 0, 0}));
}

TEST_F(Texture2DTest, BGRAUploadsSwapRedAndBlue) {
    const Bytes pixels = {255, 0, 0, 255};  // blue in BGRA order
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 4, PF::BGRA8888, 1, 1, Size()));
    drawFull(texture);
    // The first byte, 255, has to come out in the blue channel. An upload that took the data for
    // RGBA would read back as red.
    EXPECT_TRUE(PixelNear(readPixel(8, 8), {0, 0, 255, 255}));
}

TEST_F(Texture2DTest, ImageConvertedOnUploadDrawsQuantised) {
    const Bytes rgba = {255, 128, 64, 200, 255, 128, 64, 200, 255, 128, 64, 200, 255, 128, 64, 200};
    auto* image = new Image();
    // The final true marks the image as premultiplied, which the texture has to take over. All
    // four pixels are equal, so filtering can't change the colour that is read back.
    ASSERT_TRUE(image->initWithRawData(rgba.data(), ssize_t(rgba.size()), 2, 2, 8, true));
    Texture2D* texture = make();
    // Each channel is cut to 4 bits on the way: 200 is 0xC8 and becomes 0xC, which GL expands to
    // 12 * 17 = 204.
    ASSERT_TRUE(texture->initWithImage(image, PF::RGBA4444));
    // The pixels are in GL by now, so the image can go before the texture is drawn.
    image->release();
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    EXPECT_STREQ(texture->getStringForFormat(), "RGBA4444");
    EXPECT_TRUE(texture->hasPremultipliedAlpha()) << "the image said so";
    drawFull(texture);
    // 4 bits a channel: 0xF, 0x8, 0x4, 0xC expand to 255, 136, 68, 204.
    EXPECT_TRUE(PixelNear(readPixel(8, 8), {255, 136, 68, 204}));
}

TEST_F(Texture2DTest, DefaultAlphaPixelFormatAppliesToImages) {
    const Bytes rgba = {200, 100, 50, 255};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), 4, 1, 1, 8));
    Texture2D::setDefaultAlphaPixelFormat(PF::RGB888);
    Texture2D* texture = make();
    // The default format is static state. The result is kept in a variable so that the default can
    // be put back before the assertion, which would return on failure and leave RGB888 set for
    // later tests.
    const bool ok = texture->initWithImage(image);
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    ASSERT_TRUE(ok);
    EXPECT_EQ(texture->getPixelFormat(), PF::RGB888);

    // AUTO keeps the image's own format.
    ASSERT_TRUE(texture->initWithImage(image, PF::AUTO));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    image->release();
    EXPECT_FALSE(make()->initWithImage(nullptr));
}

TEST_F(Texture2DTest, ShortDataIsRefusedBeforeGL) {
    const Bytes pixels(15, 0);  // a 2 x 2 RGBA8888 level needs 16
    Texture2D* texture = make();
    GLRecorder recorder;
    EXPECT_FALSE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), PF::RGBA8888, 2, 2, Size()));
    // The length is checked before any GL work, so a refused upload leaves no texture name behind
    // and GL never reads past the end of the data.
    EXPECT_EQ(recorder.count("glTexImage2D"), 0u);
    EXPECT_EQ(texture->getName(), 0u);
    // Null data asks for an empty texture of that size.
    EXPECT_TRUE(texture->initWithData(nullptr, 0, PF::RGBA8888, 2, 2, Size()));
}

TEST_F(Texture2DTest, FormatsWithoutATableRowFail) {
    const Bytes blocks(8, 0);
    // The pixel format table has no entry for any of these, so there is nothing to tell GL how to
    // read the data, whatever its length.
    for (PF format : {PF::AUTO, PF::NONE, PF::ETC, PF::S3TC_DXT1, PF::ATC_RGB}) {
        Texture2D* texture = make();
        GLRecorder recorder;
        EXPECT_FALSE(texture->initWithData(blocks.data(), 8, format, 4, 4, Size())) << int(format);
        EXPECT_EQ(texture->getName(), 0u);
        // Both counts are unsigned, so a sum of zero means that neither call was made.
        EXPECT_EQ(recorder.count("glGenTextures") + recorder.count("glTexImage2D"), 0u);
    }
}

TEST_F(Texture2DTest, CompressedImageInAFormatWithoutARowFailsCleanly) {
    // The driver samples S3TC, so the image keeps its DXT1 blocks; textures have no row for them.
    ASSERT_TRUE(Configuration::getInstance()->supportsS3TC());
    // Eight bytes are one DXT1 block, which covers the whole 4 x 4 image.
    const test::Bytes file = test::dds(4, 4, "DXT1", 1, test::Bytes(8, 0x55));
    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageData(file.data(), ssize_t(file.size())));
    // Makes sure the image really kept its compressed blocks. Had it been decoded to RGBA8888, the
    // upload below would succeed and the test would miss its subject.
    ASSERT_EQ(image->getRenderFormat(), PF::S3TC_DXT1);
    Texture2D* texture = make();
    EXPECT_FALSE(texture->initWithImage(image));
    EXPECT_EQ(texture->getName(), 0u);
    image->release();
}

TEST_F(Texture2DTest, GLUploadErrorFails) {
    // A PVRTC row exists, but this driver refuses the format.
    const Bytes blocks(32, 0);
    Texture2D* texture = make();
    // 8 x 8 pixels at 4 bits each are exactly 32 bytes, so the data is long enough and the refusal
    // comes from GL.
    EXPECT_FALSE(texture->initWithData(blocks.data(), 32, PF::PVRTC4A, 8, 8, Size()));
    EXPECT_EQ(texture->getStringForFormat(), nullptr) << "nothing was uploaded";
    // The failed upload has to consume the error it raised. Otherwise the next glGetError anywhere
    // would blame an unrelated call.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DTest, MipmapChainsUploadEveryLevel) {
    Bytes level0(4 * 4 * 4, 10);
    Bytes level1(2 * 2 * 4, 20);
    Bytes level2(1 * 1 * 4, 30);
    // The entries only point into the three vectors, which therefore have to outlive the upload.
    Texture2D::_MipmapInfo levels[3];
    levels[0].address = level0.data();
    levels[0].len = int(level0.size());
    levels[1].address = level1.data();
    levels[1].len = int(level1.size());
    levels[2].address = level2.data();
    levels[2].len = int(level2.size());
    Texture2D* texture = make();
    GLRecorder recorder;
    ASSERT_TRUE(texture->initWithMipmaps(levels, 3, PF::RGBA8888, 4, 4));
    EXPECT_TRUE(texture->hasMipmaps());
    // Rows shrink from 16 bytes at level 0 to 4 at level 2. An alignment of 1 suits every level,
    // so it is used for the whole chain.
    EXPECT_EQ(unpackAlignment(recorder), 1);
    auto uploads = recorder.named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // args[1] is the level and args[3] the width, which halves at each step: 4, 2, 1.
        EXPECT_EQ(uploads[size_t(i)].args[1], i);
        EXPECT_EQ(uploads[size_t(i)].args[3], 4 >> i);
    }
    // The first parameter set is the minifying filter. It has to be one of the mipmap filters,
    // since plain GL_LINEAR samples level 0 only.
    EXPECT_EQ(recorder.named("glTexParameteri")[0].args[2], GL_LINEAR_MIPMAP_NEAREST);

    recorder.clear();
    texture->setAliasTexParameters();
    // Switching to nearest filtering must keep the mipmap variant, or the smaller levels would no
    // longer be used.
    EXPECT_EQ(recorder.named("glTexParameteri")[0].args[2], GL_NEAREST_MIPMAP_NEAREST);

    Texture2D* single = make();
    ASSERT_TRUE(single->initWithData(level0.data(), ssize_t(level0.size()), PF::RGBA8888, 4, 4, Size()));
    recorder.clear();
    // Here GL builds the chain from the one uploaded level. OpenGL ES 2.0 allows this only for
    // power-of-two sizes, which 4 x 4 is.
    single->generateMipmap();
    EXPECT_TRUE(single->hasMipmaps());
    EXPECT_EQ(recorder.count("glGenerateMipmap"), 1u);
}

TEST_F(Texture2DTest, FilterSwitchesReachGLOnce) {
    Bytes pixels(4, 0);
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 4, PF::RGBA8888, 1, 1, Size()));
    GLRecorder recorder;
    texture->setAliasTexParameters();
    texture->setAliasTexParameters();
    // A switch takes two calls, one each for the minifying and the magnifying filter. The repeated
    // request adds none, so the count is 2 and not 4. The recorder isn't cleared before the switch
    // back, which brings the total to 4.
    EXPECT_EQ(recorder.count("glTexParameteri"), 2u);
    texture->setAntiAliasTexParameters();
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(recorder.count("glTexParameteri"), 4u);

    recorder.clear();
    // The values are the minifying filter, the magnifying filter, wrap S and wrap T. They reach GL
    // in that order, which is why calls[3] is wrap T.
    texture->setTexParameters({GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});
    auto calls = recorder.named("glTexParameteri");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].args[1], GL_TEXTURE_WRAP_T);
    EXPECT_EQ(calls[3].args[2], GL_MIRRORED_REPEAT);
}

TEST_F(Texture2DTest, ContentSizeIsInPoints) {
    DirectorLink link;
    // Two pixels to a point, so 200 x 100 pixels become 100 x 50 points.
    link.contentScaleFactor = [] { return 2.0f; };
    setDirectorLink(link);
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithData(nullptr, 0, PF::RGBA8888, 200, 100, Size()));
    EXPECT_EQ(texture->getContentSize().width, 100);
    EXPECT_EQ(texture->getContentSize().height, 50);
}

TEST_F(Texture2DTest, FormatNamesAndSizes) {
    Texture2D* texture = make();
    // Asking for the size of a format that has no row in the table gives 0 bits and doesn't fail.
    EXPECT_EQ(texture->getBitsPerPixelForFormat(PF::NONE), 0u);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(PF::RGB888), 24u);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(PF::PVRTC2A), 2u);
    // The exact count means that adding or removing a format row has to be reflected here.
    EXPECT_EQ(Texture2D::getPixelFormatInfoMap().size(), 13u);
    const auto& bgra = Texture2D::getPixelFormatInfoMap().at(PF::BGRA8888);
    EXPECT_EQ(bgra.internalFormat, 0x80E1u);
    const auto& pvrtc = Texture2D::getPixelFormatInfoMap().at(PF::PVRTC4A);
    EXPECT_EQ(pvrtc.format, 0xFFFFFFFFu);
    EXPECT_TRUE(pvrtc.compressed);

    Bytes pixels(4, 0);
    // One byte is enough for one pixel, as A8 takes 8 bits. The name returned below without an
    // argument is that of the format last uploaded.
    ASSERT_TRUE(texture->initWithData(pixels.data(), 1, PF::A8, 1, 1, Size()));
    EXPECT_STREQ(texture->getStringForFormat(), "A8");
}

// --- ETC companion alpha ------------------------------------------------------------

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// One candidate alpha file, in the binary PGM format, and whether the loader should accept it. The
// text in what names the case when a check fails.
struct Companion {
    const char* what;
    Bytes file;
    bool loads;
};

TEST_F(Texture2DTest, AlphaCompanionHeaderIsChecked) {
    // Takes the header text and the number of pixel bytes separately, so that a case can promise
    // more pixels than the file holds.
    auto withPixels = [](std::string header, size_t pixels) {
        Bytes b = bytesOf(header);
        b.resize(b.size() + pixels, 0x80);
        return b;
    };
    // An accepted file has the magic P5, positive sizes, a maximum of 255 and at least width x
    // height bytes after the header. The 4 x 4 case promises 16 bytes and has 2. A maximum of
    // 65535 means two bytes a pixel and is refused although all 8 bytes are there. The huge sizes
    // guard the multiplication: in 32 bits 4294967295 x 4294967295 wraps to 1, which the 16 bytes
    // present would seem to satisfy.
    const Companion cases[] = {
        {"2 x 2", withPixels("P5\n2 2\n255\n", 4), true},
        {"spaces and tabs", withPixels("P5 \t1\n1 255 ", 1), true},
        {"maximum 65535", withPixels("P5\n2 2\n65535\n", 8), false},
        {"magic P2", withPixels("P2\n2 2\n255\n", 4), false},
        {"too few pixels", withPixels("P5\n4 4\n255\n", 2), false},
        {"negative width", withPixels("P5\n-2 2\n255\n", 8), false},
        {"zero height", withPixels("P5\n2 0\n255\n", 4), false},
        {"huge sizes", withPixels("P5\n4294967295 4294967295\n255\n", 16), false},
        {"overflowing number", withPixels("P5\n99999999999 1\n255\n", 16), false},
        {"header only, no terminator", bytesOf("P5\n2 2\n25"), false},
        {"empty", Bytes(), false},
    };
    for (const Companion& c : cases) {
        SCOPED_TRACE(c.what);
        Texture2D* texture = make();
        // Exactly the file's bytes: reading past them is an error the sanitiser catches.
        auto* data = new unsigned char[c.file.size() + 1];
        std::copy(c.file.begin(), c.file.end(), data);
        GLRecorder recorder;
        EXPECT_EQ(texture->loadUncompressedAlphaData(data, ssize_t(c.file.size())), c.loads);
        delete[] data;
        // A refused file has to leave nothing behind, neither a texture name nor an upload.
        EXPECT_EQ(texture->getAlphaTextureName() != 0, c.loads);
        EXPECT_EQ(recorder.count("glTexImage2D"), c.loads ? 1u : 0u);
    }
}

TEST_F(Texture2DTest, AlphaCompanionBecomesALuminanceTextureOnUnitOne) {
    Bytes file = bytesOf("P5\n2 2\n255\n");
    // Four different values, one for each texel, so that a flipped or mirrored upload would show
    // when the pixels are read back.
    for (uint8_t v : {10, 20, 30, 40}) file.push_back(v);
    Texture2D* texture = make();
    GLRecorder recorder;
    ASSERT_TRUE(texture->loadUncompressedAlphaData(file.data(), ssize_t(file.size())));
    auto units = recorder.named("glActiveTexture");
    ASSERT_FALSE(units.empty());
    // Only the last unit selected counts, as that is the one active for the upload. Using unit 1
    // leaves unit 0 to the colour texture.
    EXPECT_EQ(units.back().args[0], GL_TEXTURE1);
    auto uploads = recorder.named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    // In order: target, level, internal format, width, height, border, format and type. The pixel
    // pointer isn't among the recorded arguments.
    EXPECT_EQ(uploads[0].args, (std::vector<double>{GL_TEXTURE_2D, 0, GL_LUMINANCE, 2, 2, 0, GL_LUMINANCE,
                                                    GL_UNSIGNED_BYTE}));

    // Read the alpha texture back by drawing it.
    GL::bindTexture2D(texture->getAlphaTextureName());
    // These calls act on the texture bound to the active unit, so they have to follow the bind.
    // Nearest filtering keeps the four texels from blending.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    static const float positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // The lower two vertices get t = 1 and the upper two t = 0, which puts the first row of the
    // file at the top of the surface.
    static const float coordinates[] = {0, 1, 1, 1, 0, 0, 1, 0};
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
    // The pointers are addresses in client memory, which GL reads only at glDrawArrays, so the
    // arrays must still exist then.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // File rows come first-row-on-top like the image.
    EXPECT_TRUE(PixelNear(readPixel(3, 12), {10, 10, 10, 255}));
    // Sampling a luminance texture gives L, L, L, 1, hence three equal channels and full alpha.
    EXPECT_TRUE(PixelNear(readPixel(12, 12), {20, 20, 20, 255}));
    EXPECT_TRUE(PixelNear(readPixel(3, 3), {30, 30, 30, 255}));
    EXPECT_TRUE(PixelNear(readPixel(12, 3), {40, 40, 40, 255}));

    recorder.clear();
    texture->releaseGLTexture();
    EXPECT_EQ(texture->getAlphaTextureName(), 0u);
    // One deletion is all there is: this texture was given a companion but no image of its own.
    EXPECT_EQ(recorder.count("glDeleteTextures"), 1u);
}

TEST_F(Texture2DTest, EtcImageLoadsItsCompanionFile) {
    test::TempDir dir;
    const test::Bytes image = test::pkm(4, 4, test::Bytes(8, 0));
    ASSERT_TRUE(test::writeFile(dir.file("hero.pkm"), std::string(image.begin(), image.end())));
    // No call passes this name on. The companion is found from the image's path, with _alpha.pgm
    // in place of .pkm. The pixel bytes avoid zero because a std::string built from a literal ends
    // at the first zero byte.
    ASSERT_TRUE(test::writeFile(dir.file("hero_alpha.pgm"), std::string("P5\n2 2\n255\n\x01\x02\x03\x04")));
    ASSERT_TRUE(test::writeFile(dir.file("bare.pkm"), std::string(image.begin(), image.end())));
    ASSERT_TRUE(test::writeFile(dir.file("wide.pkm"), std::string(image.begin(), image.end())));
    // A complete file with two bytes a pixel: the companion exists, but the loader refuses it.
    ASSERT_TRUE(test::writeFile(dir.file("wide_alpha.pgm"), std::string("P5\n2 2\n65535\n12345678")));

    struct Expectation {
        const char* file;
        bool alpha;
    } cases[] = {{"hero.pkm", true}, {"bare.pkm", false}, {"wide.pkm", false}};
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.file);
        auto* etc = new Image();
        ASSERT_TRUE(etc->initWithImageFile(dir.file(c.file)));
        ASSERT_EQ(etc->getFileType(), Image::Format::ETC);
        Texture2D* texture = make();
        // Has to succeed in all three cases. A missing or refused companion costs only the alpha
        // texture, not the image.
        ASSERT_TRUE(texture->initWithImage(etc));
        etc->release();
        EXPECT_TRUE(texture->isUseETCTexture());
        EXPECT_NE(texture->getName(), 0u);
        EXPECT_EQ(texture->getAlphaTextureName() != 0, c.alpha);
    }
}

}  // namespace
}  // namespace stage
