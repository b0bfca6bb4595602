// Particle systems read from property lists: the keys, texture files beside the list,
// embedded images, and lists that must be refused.
#include "ParticleTestSupport.h"

#include "stage/platform/FileUtils.h"

#include <cmath>

namespace stage::test {
namespace {

const Color4B kBlue(0, 0, 255, 255);

class ParticleSystemReadingTest : public DrawingTest {
protected:
    // A 2 x 2 PNG of `color`.
    static std::string dotPng(Color4B color = kBlue) {
        // The callback ignores its coordinates, so the four pixels share one colour and a drawn
        // particle can be checked by counting pixels of that colour.
        return pngBytes(2, 2, [color](int, int) { return color; });
    }

    // GoogleTest builds a new fixture object for each test, so each test starts with a TempDir of
    // its own and doesn't meet lists or images that another one wrote.
    TempDir dir;
};

TEST_F(ParticleSystemReadingTest, ListWithTextureFileDrawsItsParticle) {
    ASSERT_TRUE(writeFile(dir.file("effects/dot.png"), dotPng()));
    ValueMap list = stillDotList();
    list["textureFileName"] = Value("dot.png");
    ASSERT_TRUE(writeList(dir.file("effects/boom.plist"), list));

    // Both files have to exist by now, because the list and the texture it names are read during
    // this call.
    ParticleSystemQuad* system = ParticleSystemQuad::create(dir.file("effects/boom.plist"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getPlistFile(), dir.file("effects/boom.plist"));
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getPosition(), Vec2(8, 8)) << "the source position places the node";
    // The list's (8, 8) went to the node, so the source position has to stay zero. If it were kept
    // in both places, the particle would be drawn at 8 + 8 = 16, the corner of the surface.
    EXPECT_EQ(system->getSourcePosition(), Vec2::ZERO);
    // The list gives a rate of 1 particle per 10 s, so an update of 0.01 s would emit nothing.
    // Adding the particle by hand avoids the wait.
    system->addParticle();
    system->update(0.01f);
    drawOn(system);
    // A particle of size 4 centred on (8, 8) covers 6 to 10 on both axes, which is 4 x 4 = 16
    // pixels. Its colour is white, so the blue of the texture comes through unchanged.
    EXPECT_EQ(countNear(Pixel{0, 0, 255, 255}), 16);
    EXPECT_TRUE(PixelNear(readPixel(16 - 1, 16 - 1), Pixel{0, 0, 0, 0}));
}

TEST_F(ParticleSystemReadingTest, TextureNamesResolveAgainstTheListsFolder) {
    ASSERT_TRUE(writeFile(dir.file("effects/fire.png"), dotPng()));
    Texture2D* expected = nullptr;
    // All three names have to lead to effects/fire.png: a folder in the name gives way to the
    // list's own folder. Simply joining the two would look for effects/img/fire.png and
    // effects/effects/fire.png, which don't exist.
    for (const char* name : {"fire.png", "img/fire.png", "effects/fire.png"}) {
        SCOPED_TRACE(name);
        ValueMap list = stillDotList();
        list["textureFileName"] = Value(name);
        ASSERT_TRUE(writeList(dir.file("effects/boom.plist"), list));
        ParticleSystemQuad* system = ParticleSystemQuad::create(dir.file("effects/boom.plist"));
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->getTexture(), nullptr);
        // The first pass sets the reference and the later ones compare pointers, so the names must
        // share one texture object, not just equal pixels.
        if (expected == nullptr) expected = system->getTexture();
        EXPECT_EQ(system->getTexture(), expected);
    }

    // A list read by a bare name uses the texture name as it stands.
    FileUtils* files = FileUtils::getInstance();
    // FileUtils is a shared instance, so the search paths are kept here and put back once the bare
    // list has been read.
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->addSearchPath(dir.file("effects/"));
    ValueMap list = stillDotList();
    list["textureFileName"] = Value("fire.png");
    ASSERT_TRUE(writeList(dir.file("effects/bare.plist"), list));
    ParticleSystemQuad* bare = ParticleSystemQuad::create("bare.plist");
    // This comes before the assertion on purpose: a failed ASSERT leaves the test at once, and the
    // added path would stay in place for the tests that follow.
    files->setSearchPaths(searchPaths);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getTexture(), expected);
}

TEST_F(ParticleSystemReadingTest, EmbeddedGzipAndZlibImagesAreCachedUnderTheTextureName) {
    for (bool gzip : {true, false}) {
        SCOPED_TRACE(gzip ? "gzip" : "zlib");
        // No file has either name, so the texture can come only from the embedded data. Each pass
        // uses its own name; with a shared one, the second pass could be answered by the texture
        // cached in the first and prove nothing about zlib.
        const std::string name = gzip ? "missing-gz.png" : "missing-z.png";
        ValueMap list = stillDotList();
        list["textureFileName"] = Value(name);
        // The PNG is compressed first and Base64 encoded last, so the reader has to undo the steps
        // in the opposite order.
        list["textureImageData"] = Value(base64(compressed(dotPng(Color4B(0, 255, 0, 255)), gzip)));
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->getTexture(), nullptr);
        EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(name), system->getTexture());
        system->addParticle();
        system->update(0.01f);
        drawOn(system);
        EXPECT_EQ(countNear(Pixel{0, 255, 0, 255}), 16);
    }
}

TEST_F(ParticleSystemReadingTest, BrokenEmbeddedImagesAreRefused) {
    // One byte over the limit once inflated. A run of equal bytes compresses to a small fraction
    // of its size, so the limit has to be applied to the inflated output and not to the length of
    // the input.
    const std::string huge(ParticleSystem::MAX_EMBEDDED_IMAGE_BYTES + 1, '\0');
    struct Case {
        const char* name;
        std::string data;
    };
    // The rows fail at different stages: decoding, inflating, reading the image, the size limit,
    // and a stream cut off after 20 bytes that starts correctly but has no end.
    const Case cases[] = {
        {"no Base64", "!!!!"},
        {"does not inflate", base64("plain bytes that are no zlib stream")},
        {"inflates to no image", base64(compressed("not an image at all", true))},
        {"inflates past the limit", base64(compressed(huge, true))},
        {"truncated stream", base64(compressed(dotPng(), false).substr(0, 20))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueMap list = stillDotList();
        // The list has no textureFileName, so there is no file to fall back on when the data is
        // bad.
        list["textureImageData"] = Value(c.data);
        EXPECT_EQ(ParticleSystemQuad::create(list), nullptr);
    }
    // Empty data is no texture, and no error.
    ValueMap list = stillDotList();
    list["textureImageData"] = Value("");
    ParticleSystemQuad* system = ParticleSystemQuad::create(list);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTexture(), nullptr);
}

TEST_F(ParticleSystemReadingTest, FilesThatAreNoPropertyListAreRefused) {
    ASSERT_TRUE(writeFile(dir.file("text.plist"), "just some words"));
    // This one is well-formed XML, but its root is an array where a dictionary is needed, so
    // parsing alone isn't enough to accept a file.
    ASSERT_TRUE(writeFile(dir.file("array.plist"), "<plist><array><integer>1</integer></array></plist>"));
    for (const std::string& path : {dir.file("absent.plist"), dir.file("text.plist"), dir.file("array.plist")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ParticleSystemQuad::create(path), nullptr);
        EXPECT_EQ(ParticleSystem::create(path), nullptr);
    }
    // A list without keys is the documented empty system.
    ASSERT_TRUE(writeList(dir.file("empty.plist"), ValueMap()));
    ParticleSystemQuad* empty = ParticleSystemQuad::create(dir.file("empty.plist"));
    ASSERT_NE(empty, nullptr);
    // Missing keys take defaults, so a system with no capacity is a valid result, unlike the null
    // returned for an unreadable file.
    EXPECT_EQ(empty->getTotalParticles(), 0);
    EXPECT_EQ(empty->getEmitterMode(), ParticleSystem::EmitterMode::GRAVITY);
    EXPECT_EQ(empty->getTexture(), nullptr);
}

TEST_F(ParticleSystemReadingTest, CountsAndModesOutOfRangeAreRefused) {
    struct Case {
        const char* key;
        Value value;
    };
    // The valid range for maxParticles is 0 to MAX_PARTICLES, and the first two rows lie one step
    // outside it. 1e12 doesn't fit a 32-bit int, so the range has to be checked before the value
    // is narrowed. For emitterType, 0 and 1 are the modes in use and 2 is the first value past
    // them.
    const Case cases[] = {
        {"maxParticles", Value(-1)},
        {"maxParticles", Value(ParticleSystem::MAX_PARTICLES + 1)},
        {"maxParticles", Value(1e12)},
        {"emitterType", Value(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + std::string(" = ") + c.value.asString());
        ValueMap list = stillDotList();
        // One key of an otherwise valid list is replaced, so a refusal can be put down to that
        // key.
        list[c.key] = c.value;
        EXPECT_EQ(ParticleSystemQuad::create(list), nullptr);
    }
}

TEST_F(ParticleSystemReadingTest, ConfigNameMakesSomeKeysIntegers) {
    for (bool named : {true, false}) {
        SCOPED_TRACE(named);
        ValueMap list = stillDotList();
        if (named) list["configName"] = Value("boom");
        // The radius and rotation keys below belong to radius mode, which 1 selects.
        list["emitterType"] = Value(1);
        list["maxRadius"] = Value(120.7);
        list["minRadius"] = Value(10.5);
        list["rotatePerSecond"] = Value(45.9);
        list["blendFuncSource"] = Value(770.0);
        ParticleSystemQuad* system = ParticleSystemQuad::create(list);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getConfigName(), named ? "boom" : "");
        // With a configName the value is cut to an integer, not rounded: 120.7 gives 120, and 45.9
        // below gives 45 where rounding would give 46. Without the name the fraction is kept.
        EXPECT_FLOAT_EQ(system->getStartRadius(), named ? 120.0f : 120.7f);
        EXPECT_FLOAT_EQ(system->getEndRadius(), named ? 10.0f : 10.5f);
        EXPECT_FLOAT_EQ(system->getRotatePerSecond(), named ? 45.0f : 45.9f);
        EXPECT_EQ(system->getBlendFunc().src, 770u);
        EXPECT_FLOAT_EQ(system->getEndRadiusVar(), 0.0f);
    }
}

TEST_F(ParticleSystemReadingTest, RateFlipAndLooseTypes) {
    // Starting from an empty list leaves out yCoordFlipped, so its default of 1 can be checked
    // too.
    ValueMap list;
    list["maxParticles"] = Value("100");  // a string that reads as a number
    list["particleLifespan"] = Value(2);
    list["someOtherKey"] = Value("ignored");
    list["rotationIsDir"] = Value("true");
    ParticleSystemQuad* system = ParticleSystemQuad::create(list);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 100);
    // The rate isn't a key; it is the total divided by the lifespan, here 100 / 2 = 50 a second.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f);
    EXPECT_EQ(system->getYCoordFlipped(), 1);
    EXPECT_TRUE(system->getRotationIsDir());

    // The same list is reused, so maxParticles stays 100 and the rate becomes 100 / 0, which is
    // infinity in floating point. Such a list is still accepted.
    list["particleLifespan"] = Value(0);
    list["yCoordFlipped"] = Value(-1);
    system = ParticleSystemQuad::create(list);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(std::isinf(system->getEmissionRate()));
    EXPECT_EQ(system->getYCoordFlipped(), -1);
    system->update(0.01f);  // every free slot is filled at once (and each dies at once)
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemReadingTest, EveryKeyReachesItsProperty) {
    ValueMap list = stillDotList(7);
    // This table and got[] below are matched by index, so a new key needs an entry at the same
    // place in both. The loop runs over the length of got[]: an extra entry there would read past
    // the end of this table, and an extra one here would go unchecked.
    const std::pair<const char*, double> numbers[] = {
        {"angle", 1}, {"angleVariance", 2}, {"duration", 3}, {"blendFuncDestination", 1},
        {"startColorVarianceRed", 0.1}, {"finishColorVarianceAlpha", 0.2}, {"startParticleSizeVariance", 5},
        {"finishParticleSize", 6}, {"finishParticleSizeVariance", 7}, {"sourcePositionVariancex", 8},
        {"sourcePositionVariancey", 9}, {"rotationStart", 10}, {"rotationStartVariance", 11}, {"rotationEnd", 12},
        {"rotationEndVariance", 13}, {"gravityx", 14}, {"gravityy", 15}, {"speed", 16}, {"speedVariance", 17},
        {"radialAcceleration", 18}, {"radialAccelVariance", 19}, {"tangentialAcceleration", 20},
        {"tangentialAccelVariance", 21}, {"particleLifespanVariance", 22},
    };
    // Some of these overwrite what stillDotList set, such as finishParticleSize, which goes from
    // -1 to 6, and duration, which goes from -1 to 3.
    for (const auto& n : numbers) list[n.first] = Value(n.second);
    ParticleSystemQuad* s = ParticleSystemQuad::create(list);
    ASSERT_NE(s, nullptr);
    const float got[] = {s->getAngle(), s->getAngleVar(), s->getDuration(), static_cast<float>(s->getBlendFunc().dst),
                         s->getStartColorVar().r, s->getEndColorVar().a, s->getStartSizeVar(), s->getEndSize(),
                         s->getEndSizeVar(), s->getPosVar().x, s->getPosVar().y, s->getStartSpin(),
                         s->getStartSpinVar(), s->getEndSpin(), s->getEndSpinVar(), s->getGravity().x,
                         s->getGravity().y, s->getSpeed(), s->getSpeedVar(), s->getRadialAccel(),
                         s->getRadialAccelVar(), s->getTangentialAccel(), s->getTangentialAccelVar(),
                         s->getLifeVar()};
    for (size_t i = 0; i < sizeof(got) / sizeof(got[0]); ++i)
        EXPECT_FLOAT_EQ(got[i], static_cast<float>(numbers[i].second)) << numbers[i].first;
    // From here on the values are those stillDotList supplied and the table left alone.
    EXPECT_EQ(s->getTotalParticles(), 7);
    EXPECT_FLOAT_EQ(s->getStartColor().g, 1.0f);
    EXPECT_FLOAT_EQ(s->getEndColor().b, 1.0f);
    EXPECT_FLOAT_EQ(s->getStartSize(), 4.0f);
    EXPECT_FLOAT_EQ(s->getLife(), 10.0f);
}

TEST_F(ParticleSystemReadingTest, PopupNotificationIsRestoredAfterTheLoad) {
    FileUtils* files = FileUtils::getInstance();
    files->setPopupNotify(true);
    ValueMap list = stillDotList();
    list["textureFileName"] = Value("nowhere.png");
    // A texture file that can't be found doesn't refuse the list, unlike broken embedded data: the
    // system is still created.
    ASSERT_NE(ParticleSystemQuad::create(list), nullptr);
    EXPECT_TRUE(files->isPopupNotify());
}

}  // namespace
}  // namespace stage::test
