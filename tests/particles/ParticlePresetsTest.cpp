// The eleven presets at a 960 x 640 window: both tables, the blend that their call order
// leaves, and the one built-in texture they share.
#include "ParticleTestSupport.h"

#include "stage/foundation/Configuration.h"
#include "stage/particles/DefaultParticleTexture.h"
#include "stage/particles/ParticlePresets.h"

#include <functional>

namespace stage::test {
namespace {

// Creates the presets under a fixed 960 x 640 view and compares their settings with a table, then
// runs a few of them to see how their emission behaves. The view has to be set before a preset is
// created, because the expected positions depend on the window's size. The remaining tests look at
// how blend and opacity flags come out for the shared texture, and at the pixels of that texture's
// image. Objects made along the way are let go when the fixture clears the autorelease pool.
class ParticlePresetsTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Configuration::getInstance()->gatherGPUInfo();
        Director::getInstance()->setOpenGLView(FakeGLView::create(960, 640));
    }
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A member outlives TearDown(), so the harness is still there while the pool is being cleared.
    DirectorHarness harness;
};

// One row holds what a preset should report after creation. The rows are filled by position, so a
// field moved here silently shifts values between columns of the same type.
struct PresetRow {
    const char* name;
    std::function<ParticleSystemQuad*()> create;
    int capacity;
    float duration;
    Vec2 gravity;
    float speed, speedVar, radial, radialVar, tangential, tangentialVar, angle, angleVar, life, lifeVar, rate;
    Vec2 position, posVar;
    float startSize, startSizeVar;
    Color4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
};

// Gives the presets' separate create() functions one common type, so that they fit in a table.
// Nothing is created until a row is run.
template <class T>
std::function<ParticleSystemQuad*()> maker() {
    return [] { return T::create(); };
}

void expectColor(const Color4F& actual, const Color4F& expected, const char* what) {
    EXPECT_FLOAT_EQ(actual.r, expected.r) << what;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << what;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << what;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << what;
}

TEST_F(ParticlePresetsTest, BothTablesAtANineSixtyWindow) {
    using C = Color4F;
    const C none(0, 0, 0, 0);
    // For most rows the rate is capacity over life, as in galaxy's 200 / 4 = 50. Explosion divides
    // by its duration, 700 / 0.1 = 7000, while snow and rain have fixed rates of 10 and 20.
    // Positions follow the window: (480, 320) is its centre, snow starts 10 above its top edge,
    // and a variance of 480 reaches across its whole width.
    const PresetRow rows[] = {
        {"fire", maker<ParticleFire>(), 250, -1, Vec2(0, 0), 60, 20, 0, 0, 0, 0, 90, 10, 3, 0.25f, 250 / 3.0f,
         Vec2(480, 60), Vec2(40, 20), 54, 10, C(0.76f, 0.25f, 0.12f, 1), none, C(0, 0, 0, 1), none, true},
        {"fireworks", maker<ParticleFireworks>(), 1500, -1, Vec2(0, -90), 180, 50, 0, 0, 0, 0, 90, 20, 3.5f, 1,
         1500 / 3.5f, Vec2(480, 320), Vec2(0, 0), 8, 2, C(0.5f, 0.5f, 0.5f, 1), C(0.5f, 0.5f, 0.5f, 0.1f),
         C(0.1f, 0.1f, 0.1f, 0.2f), C(0.1f, 0.1f, 0.1f, 0.2f), false},
        {"sun", maker<ParticleSun>(), 350, -1, Vec2(0, 0), 20, 5, 0, 0, 0, 0, 90, 360, 1, 0.5f, 350, Vec2(480, 320),
         Vec2(0, 0), 30, 10, C(0.76f, 0.25f, 0.12f, 1), none, C(0, 0, 0, 1), none, true},
        {"galaxy", maker<ParticleGalaxy>(), 200, -1, Vec2(0, 0), 60, 10, -80, 0, 80, 0, 90, 360, 4, 1, 50,
         Vec2(480, 320), Vec2(0, 0), 37, 10, C(0.12f, 0.25f, 0.76f, 1), none, C(0, 0, 0, 1), none, true},
        {"flower", maker<ParticleFlower>(), 250, -1, Vec2(0, 0), 80, 10, -60, 0, 15, 0, 90, 360, 4, 1, 62.5f,
         Vec2(480, 320), Vec2(0, 0), 30, 10, C(0.5f, 0.5f, 0.5f, 1), C(0.5f, 0.5f, 0.5f, 0.5f), C(0, 0, 0, 1), none,
         true},
        {"meteor", maker<ParticleMeteor>(), 150, -1, Vec2(-200, 200), 15, 5, 0, 0, 0, 0, 90, 360, 2, 1, 75,
         Vec2(480, 320), Vec2(0, 0), 60, 10, C(0.2f, 0.4f, 0.7f, 1), C(0, 0, 0.2f, 0.1f), C(0, 0, 0, 1), none, true},
        {"spiral", maker<ParticleSpiral>(), 500, -1, Vec2(0, 0), 150, 0, -380, 0, 45, 0, 90, 0, 12, 0, 500 / 12.0f,
         Vec2(480, 320), Vec2(0, 0), 20, 0, C(0.5f, 0.5f, 0.5f, 1), C(0.5f, 0.5f, 0.5f, 0), C(0.5f, 0.5f, 0.5f, 1),
         C(0.5f, 0.5f, 0.5f, 0), false},
        {"explosion", maker<ParticleExplosion>(), 700, 0.1f, Vec2(0, 0), 70, 40, 0, 0, 0, 0, 90, 360, 5, 2, 7000,
         Vec2(480, 320), Vec2(0, 0), 15, 10, C(0.7f, 0.1f, 0.2f, 1), C(0.5f, 0.5f, 0.5f, 0), C(0.5f, 0.5f, 0.5f, 0),
         C(0.5f, 0.5f, 0.5f, 0), false},
        {"smoke", maker<ParticleSmoke>(), 200, -1, Vec2(0, 0), 25, 10, 0, 0, 0, 0, 90, 5, 4, 1, 50, Vec2(480, 0),
         Vec2(20, 0), 60, 10, C(0.8f, 0.8f, 0.8f, 1), C(0.02f, 0.02f, 0.02f, 0), C(0, 0, 0, 1), none, false},
        {"snow", maker<ParticleSnow>(), 700, -1, Vec2(0, -1), 5, 1, 0, 1, 0, 1, -90, 5, 45, 15, 10, Vec2(480, 650),
         Vec2(480, 0), 10, 5, C(1, 1, 1, 1), none, C(1, 1, 1, 0), none, false},
        {"rain", maker<ParticleRain>(), 1000, -1, Vec2(10, -10), 130, 30, 0, 1, 0, 1, -90, 5, 4.5f, 0, 20,
         Vec2(480, 640), Vec2(480, 0), 4, 2, C(0.7f, 0.8f, 1, 1), none, C(0.7f, 0.8f, 1, 0.5f), none, false},
    };
    Texture2D* shared = nullptr;
    for (const PresetRow& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleSystemQuad* s = row.create();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTotalParticles(), row.capacity);
        EXPECT_FLOAT_EQ(s->getDuration(), row.duration);
        EXPECT_EQ(s->getGravity(), row.gravity);
        // The two arrays must list their values in the same order, since a failure names only the
        // index. The end size is expected to be -1 for every preset, so it has no column in the
        // table.
        const float got[] = {s->getSpeed(), s->getSpeedVar(), s->getRadialAccel(), s->getRadialAccelVar(),
                             s->getTangentialAccel(), s->getTangentialAccelVar(), s->getAngle(), s->getAngleVar(),
                             s->getLife(), s->getLifeVar(), s->getEmissionRate(), s->getStartSize(),
                             s->getStartSizeVar(), s->getEndSize()};
        const float want[] = {row.speed, row.speedVar, row.radial, row.radialVar, row.tangential, row.tangentialVar,
                              row.angle, row.angleVar, row.life, row.lifeVar, row.rate, row.startSize,
                              row.startSizeVar, -1};
        for (size_t i = 0; i < sizeof(got) / sizeof(got[0]); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "value " << i;
        EXPECT_EQ(s->getPosition(), row.position);
        EXPECT_EQ(s->getPosVar(), row.posVar);
        EXPECT_EQ(s->getSourcePosition(), Vec2::ZERO);
        expectColor(s->getStartColor(), row.startColor, "start colour");
        expectColor(s->getStartColorVar(), row.startColorVar, "start colour variance");
        expectColor(s->getEndColor(), row.endColor, "end colour");
        expectColor(s->getEndColorVar(), row.endColorVar, "end colour variance");
        EXPECT_EQ(s->isBlendAdditive(), row.additive);
        EXPECT_EQ(s->getEmitterMode(), ParticleSystem::EmitterMode::GRAVITY);
        EXPECT_EQ(s->getPositionType(), ParticleSystem::PositionType::FREE);
        ASSERT_NE(s->getTexture(), nullptr);
        // The first preset sets the texture that the later ones must share; the check after the
        // loop finds the same object in the cache.
        if (shared == nullptr) shared = s->getTexture();
        EXPECT_EQ(s->getTexture(), shared);
    }
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey("/__firePngData"), shared);
}

TEST_F(ParticlePresetsTest, CallOrderDecidesOpacityModifyRGB) {
    Texture2D* dot = getDefaultTexture();
    ASSERT_NE(dot, nullptr);
    // The expectations below hold only for a premultiplied texture, so the test stops here if it
    // is not one.
    ASSERT_TRUE(dot->hasPremultipliedAlpha());
    EXPECT_EQ(dot->getPixelsWide(), 32);
    EXPECT_EQ(dot->getPixelsHigh(), 32);

    // Sun and fire end with the same texture and the same additive blend but opposite opacity
    // flags. The flag therefore cannot be worked out from the final state, and reordering a
    // preset's setters can change its look.
    ParticleSystemQuad* sun = ParticleSun::create();
    EXPECT_TRUE(sun->isBlendAdditive());
    EXPECT_FALSE(sun->isOpacityModifyRGB());
    ParticleSystemQuad* fire = ParticleFire::create();
    EXPECT_TRUE(fire->isBlendAdditive());
    EXPECT_TRUE(fire->isOpacityModifyRGB());
    ParticleSystemQuad* smoke = ParticleSmoke::create();
    EXPECT_EQ(smoke->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(smoke->isOpacityModifyRGB());
}

TEST_F(ParticlePresetsTest, ExplosionEmitsItsCapacityWithinATenthOfASecond) {
    ParticleSystemQuad* explosion = ParticleExplosion::create();
    // A long life without variance keeps particles from dying, so the count equals the births. The
    // rate stays at 7000, and 0.05 s gives up to 350, with some room left for rounding in the many
    // small steps.
    explosion->setLife(100);
    explosion->setLifeVar(0);
    explosion->update(0.05f);
    EXPECT_GT(explosion->getParticleCount(), 340);
    EXPECT_LE(explosion->getParticleCount(), 350);
    // Brings the time to 0.1125 s, past the duration of 0.1 s. The emitter must stop and report
    // the duration itself, not the overshoot.
    explosion->update(0.0625f);
    EXPECT_FALSE(explosion->isActive());
    EXPECT_FLOAT_EQ(explosion->getElapsed(), 0.1f);
    const int count = explosion->getParticleCount();
    explosion->update(1);
    EXPECT_EQ(explosion->getParticleCount(), count) << "never again";
    EXPECT_FALSE(explosion->isAutoRemoveOnFinish());
}

TEST_F(ParticlePresetsTest, SnowKeepsItsRateAndStopsWhenFull) {
    ParticleSystemQuad* snow = ParticleSnow::createWithTotalParticles(50);
    ASSERT_NE(snow, nullptr);
    EXPECT_FLOAT_EQ(snow->getEmissionRate(), 10.0f);
    snow->setLife(1000);
    snow->setLifeVar(0);
    // At 10 a second this is worth 40.5 births, and the half keeps the result clear of a rounding
    // edge at 40. The next 10 seconds would bring 100 more, but capacity stops them at 50.
    snow->update(4.05f);
    EXPECT_EQ(snow->getParticleCount(), 40);
    snow->update(10.0f);
    EXPECT_EQ(snow->getParticleCount(), 50);
    // Fire divides its capacity by its life of 3 s, so 30 particles give a rate of 10.
    EXPECT_FLOAT_EQ(ParticleFire::createWithTotalParticles(30)->getEmissionRate(), 10.0f) << "others follow T";
    EXPECT_EQ(ParticleRain::createWithTotalParticles(-1), nullptr);
}

TEST_F(ParticlePresetsTest, BuiltInDotIsSoftAndRound) {
    // Made with new and not through a create function, so the test has to release it, and only
    // after the last use of data, which points into the image.
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(firePngData_png, firePngData_len()));
    EXPECT_EQ(image->getWidth(), 32);
    EXPECT_EQ(image->getHeight(), 32);
    const unsigned char* data = image->getData();
    // Reads the fourth byte of a four-byte pixel, with 32 pixels to a row.
    auto alphaAt = [&](int x, int y) { return data[(y * 32 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(15, 15), 255);
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(31, 15), 0);
    // Alpha falls by about 17 a pixel from the centre: five pixels out it is 255 - 85 = 170, and
    // by 15 pixels it has reached zero.
    EXPECT_NEAR(alphaAt(20, 15), 255 - 5 * 17, 3);
    image->release();
}

}  // namespace
}  // namespace stage::test
