#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/platform/Image.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "support/TempDir.h"
#include "support/gl/GLTest.h"
#include "tests/platform/ImageTestSupport.h"

#include <string>
#include <vector>

namespace stage {
namespace {

using PF = Texture2D::PixelFormat;

// The director hands the configuration's texture settings to the textures when it starts.
class DirectorTextureSettingsTest : public test::GLTest {
protected:
    void TearDown() override {
        endDirector();
        // As a program starts: no default format, PVR images not premultiplied.
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
        Texture2D::PVRImagesHavePremultipliedAlpha(false);
        // Later tests need the driver facts the director took with it.
        Configuration::getInstance()->gatherGPUInfo();
    }

    // Ends the director (and with it the configuration), so that the next one reads a
    // fresh configuration holding `key` = `value` when the key is not empty.
    static Director* restartDirector(const std::string& key, const Value& value) {
        endDirector();
        Configuration* conf = Configuration::getInstance();
        conf->gatherGPUInfo();
        if (!key.empty()) conf->setValue(key, value);
        return Director::getInstance();
    }

    static void endDirector() {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A 2 x 2 PNG without alpha (RGB888 when read back).
    std::string writeRGBPNG() {
        const std::string path = dir.file("rgb.png");
        std::vector<unsigned char> pixels(2 * 2 * 4, 0x80);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 2, 2, 8));
        EXPECT_TRUE(image->saveToFile(path, true));
        image->release();
        return path;
    }

    test::TempDir dir;
};

TEST_F(DirectorTextureSettingsTest, PNGFormatKeySetsTheDefaultImagesAreUploadedIn) {
    const std::string png = writeRGBPNG();
    auto* probe = new Image();
    ASSERT_TRUE(probe->initWithImageFile(png));
    ASSERT_EQ(probe->getRenderFormat(), PF::RGB888);
    probe->release();

    struct Case {
        const char* value;  // null: the key is not set
        PF defaultBefore;
        PF defaultAfter;
        PF uploaded;
    };
    const Case cases[] = {
        {nullptr, PF::AUTO, PF::RGBA8888, PF::RGBA8888},
        {"rgba8888", PF::RGB565, PF::RGBA8888, PF::RGBA8888},
        {"rgba4444", PF::AUTO, PF::RGBA4444, PF::RGBA4444},
        {"rgba5551", PF::AUTO, PF::RGB5A1, PF::RGB5A1},
        // Other text leaves the default as it was.
        {"rgb565", PF::AUTO, PF::AUTO, PF::RGB888},
        {"RGBA4444", PF::RGBA8888, PF::RGBA8888, PF::RGBA8888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        Texture2D::setDefaultAlphaPixelFormat(c.defaultBefore);
        Director* director = restartDirector(c.value ? "stage.texture.pixel_format_for_png" : "",
                                             c.value ? Value(c.value) : Value());
        EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), c.defaultAfter);

        Texture2D* texture = director->getTextureCache()->addImage(png);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelFormat(), c.uploaded);
    }
}

TEST_F(DirectorTextureSettingsTest, PVRPremultipliedKeyDecidesForVersion2Images) {
    // A 2 x 2 RGBA8888 image in a version 2 container, which does not say whether its
    // alpha is premultiplied.
    auto* pvr = new Image();
    const test::Bytes bytes = test::pvr2(2, 2, 0x12, test::Bytes(16, 0x80));
    ASSERT_TRUE(pvr->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())));

    struct Case {
        const char* name;
        bool before;
        Value value;  // null: the key is not set
        bool premultiplied;
    };
    const Case cases[] = {
        {"not set", true, Value(), false},
        {"true", false, Value(true), true},
        {"false", true, Value(false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D::PVRImagesHavePremultipliedAlpha(c.before);
        restartDirector(c.value.isNull() ? "" : "stage.texture.pvrv2_has_alpha_premultiplied", c.value);

        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(pvr));
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);
        texture->release();
    }
    pvr->release();
}

}  // namespace
}  // namespace stage
