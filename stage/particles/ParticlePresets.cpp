/*
 * Builds ready-made particle effects from constant tables. Each class's `initWithTotalParticles`
 * runs the base init, which makes the particle records and resets the emitter, and then `apply`
 * copies one `Preset` row onto the system through its setters. The emission rate and position are
 * worked out there from the particle count and the window size. The effects share one texture,
 * which `getDefaultTexture` decodes on first use and afterwards finds in the texture cache.
 */
#include "stage/particles/ParticlePresets.h"

#include "stage/particles/DefaultParticleTexture.h"
#include "stage/platform/Image.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"

#include <new>
#include <string>

namespace stage {

namespace {

// The lookup and the insertion in `getDefaultTexture` must use this same key, or the image would
// be decoded again for each new system.
const char* const kDefaultTextureKey = "/__firePngData";

// How `apply` picks the emission rate: the particle count spread over one life, the count spread
// over the emission time, or the row's own `fixedRate`.
enum class RateFrom { LIFE, DURATION, FIXED };

// A point as fractions of the window plus offsets in points.
struct WindowPoint {
    float fx, ox, fy, oy;
    // Serves both positions and variances. On a 480 x 320 window the fire's {0.5, 0, 0, 60} gives
    // (240, 60), and its variance {0, 40, 0, 20} gives (40, 20) whatever the window size.
    Vec2 in(const Size& win) const { return Vec2(win.width * fx + ox, win.height * fy + oy); }
};

// The rows below fill this struct by position, so a field added, removed or moved here must change
// in every row; neighbouring floats would otherwise shift without a compile error.
struct Preset {
    float duration;
    Vec2 gravity;
    // A negative radial acceleration pulls towards the origin of the particle coordinates; a
    // positive tangential one pushes counter-clockwise around it.
    float speed, speedVar, radialAccel, radialAccelVar, tangentialAccel, tangentialAccelVar;
    // Angles are in degrees, 90 pointing up and -90 down, and a variance of 360 covers every
    // direction. Life is in seconds.
    float angle, angleVar, life, lifeVar;
    RateFrom rateFrom;
    // Read only with `RateFrom::FIXED`; the other rows leave it at 0.
    float fixedRate;
    WindowPoint position, posVar;
    float startSize, startSizeVar;
    Color4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
};

// Flames rise about 60 x 3 = 180 units. The end colour is opaque black, which adds nothing under
// additive blending, so particles vanish without their alpha having to fall.
const Preset kFire = {-1.0f, Vec2(0.0f, 0.0f), 60.0f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    90.0f, 10.0f, 3.0f, 0.25f, RateFrom::LIFE, 0.0f, {0.5f, 0.0f, 0.0f, 60.0f}, {0.0f, 40.0f, 0.0f, 20.0f}, 54.0f, 10.0f,
    Color4F(0.76f, 0.25f, 0.12f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};
// A spark shot straight up at 180 against a gravity of -90 climbs for 2 seconds, to 180 units, and
// then falls for the rest of its 2.5 to 4.5 seconds.
const Preset kFireworks = {-1.0f, Vec2(0.0f, -90.0f), 180.0f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    90.0f, 20.0f, 3.5f, 1.0f, RateFrom::LIFE, 0.0f, {0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 8.0f, 2.0f,
    Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.1f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), false};
// The glow stays compact: the fastest and longest-lived particle travels (20 + 5) x (1 + 0.5) =
// 37.5 units.
const Preset kSun = {-1.0f, Vec2(0.0f, 0.0f), 20.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    90.0f, 360.0f, 1.0f, 0.5f, RateFrom::LIFE, 0.0f, {0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 30.0f, 10.0f,
    Color4F(0.76f, 0.25f, 0.12f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};
// The inward pull of -80 and the sideways push of 80 together bend the outgoing particles into a
// swirl.
const Preset kGalaxy = {-1.0f, Vec2(0.0f, 0.0f), 60.0f, 10.0f, -80.0f, 0.0f, 80.0f, 0.0f,
    90.0f, 360.0f, 4.0f, 1.0f, RateFrom::LIFE, 0.0f, {0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 37.0f, 10.0f,
    Color4F(0.12f, 0.25f, 0.76f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};
const Preset kFlower = {-1.0f, Vec2(0.0f, 0.0f), 80.0f, 10.0f, -60.0f, 0.0f, 15.0f, 0.0f,
    90.0f, 360.0f, 4.0f, 1.0f, RateFrom::LIFE, 0.0f, {0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 30.0f, 10.0f,
    Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.5f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};
// The gravity outweighs the small start speed and drags the tail up and to the left: in 2 seconds
// it moves a particle 0.5 x 200 x 4 = 400 units on each axis.
const Preset kMeteor = {-1.0f, Vec2(-200.0f, 200.0f), 15.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    90.0f, 360.0f, 2.0f, 1.0f, RateFrom::LIFE, 0.0f, {0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 60.0f, 10.0f,
    Color4F(0.2f, 0.4f, 0.7f, 1.0f), Color4F(0.0f, 0.0f, 0.2f, 0.1f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};
// Angle, speed, accelerations and life have no variance, so each particle follows the same path
// and the stream draws the spiral. Only the colours are random.
const Preset kSpiral = {-1.0f, Vec2(0.0f, 0.0f), 150.0f, 0.0f, -380.0f, 0.0f, 45.0f, 0.0f,
    90.0f, 0.0f, 12.0f, 0.0f, RateFrom::LIFE, 0.0f, {0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 20.0f, 0.0f,
    Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), false};
// The one row with a finite duration: emission ends after 0.1 seconds, while the particles live on
// for 3 to 7 seconds and fade to zero alpha.
const Preset kExplosion = {0.1f, Vec2(0.0f, 0.0f), 70.0f, 40.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    90.0f, 360.0f, 5.0f, 2.0f, RateFrom::DURATION, 0.0f, {0.5f, 0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 15.0f, 10.0f,
    Color4F(0.7f, 0.1f, 0.2f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), false};
const Preset kSmoke = {-1.0f, Vec2(0.0f, 0.0f), 25.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f,
    90.0f, 5.0f, 4.0f, 1.0f, RateFrom::LIFE, 0.0f, {0.5f, 0.0f, 0.0f, 0.0f}, {0.0f, 20.0f, 0.0f, 0.0f}, 60.0f, 10.0f,
    Color4F(0.8f, 0.8f, 0.8f, 1.0f), Color4F(0.02f, 0.02f, 0.02f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), false};
// Flakes are born 10 units above the top edge. A centre at half the width with a variance of half
// the width covers the whole window, 0 to 480 on a 480-wide one.
const Preset kSnow = {-1.0f, Vec2(0.0f, -1.0f), 5.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f,
    -90.0f, 5.0f, 45.0f, 15.0f, RateFrom::FIXED, 10.0f, {0.5f, 0.0f, 1.0f, 10.0f}, {0.5f, 0.0f, 0.0f, 0.0f}, 10.0f, 5.0f,
    Color4F(1.0f, 1.0f, 1.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(1.0f, 1.0f, 1.0f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), false};
const Preset kRain = {-1.0f, Vec2(10.0f, -10.0f), 130.0f, 30.0f, 0.0f, 1.0f, 0.0f, 1.0f,
    -90.0f, 5.0f, 4.5f, 0.0f, RateFrom::FIXED, 20.0f, {0.5f, 0.0f, 1.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.0f}, 4.0f, 2.0f,
    Color4F(0.7f, 0.8f, 1.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(0.7f, 0.8f, 1.0f, 0.5f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), false};

// The preset's properties, position and texture on a system just initialised. The sun
// makes its blend additive before everything else, which keeps opacityModifyRGB off.
void apply(ParticleSystemQuad* system, const Preset& p, bool additiveFirst) {
    if (additiveFirst) system->setBlendAdditive(true);
    system->setDuration(p.duration);
    // Speed, gravity and the two accelerations take effect in this mode only; `initParticle` and
    // `update` ignore them in the other one.
    system->setEmitterMode(ParticleSystem::EmitterMode::GRAVITY);
    system->setGravity(p.gravity);
    system->setSpeed(p.speed);
    system->setSpeedVar(p.speedVar);
    system->setRadialAccel(p.radialAccel);
    system->setRadialAccelVar(p.radialAccelVar);
    system->setTangentialAccel(p.tangentialAccel);
    system->setTangentialAccelVar(p.tangentialAccelVar);
    system->setAngle(p.angle);
    system->setAngleVar(p.angleVar);
    system->setLife(p.life);
    system->setLifeVar(p.lifeVar);
    // The count comes from the system rather than a parameter, so the rates below match what the
    // base init accepted. A count of 0 gives the LIFE and DURATION rows a rate of 0, which
    // `update` takes as no emission.
    const auto total = static_cast<float>(system->getTotalParticles());
    switch (p.rateFrom) {
    case RateFrom::LIFE: system->setEmissionRate(total / p.life); break;
    case RateFrom::DURATION: system->setEmissionRate(total / p.duration); break;
    case RateFrom::FIXED: system->setEmissionRate(p.fixedRate); break;
    }
    system->setStartSize(p.startSize);
    system->setStartSizeVar(p.startSizeVar);
    // Keeps each particle at the size it was born with; `initParticle` then makes no draw for an
    // end size.
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setStartColor(p.startColor);
    system->setStartColorVar(p.startColorVar);
    system->setEndColor(p.endColor);
    system->setEndColorVar(p.endColorVar);

    // The window is read once, here. A later resize does not move the emitter.
    const Size win = Director::getInstance()->getWinSize();
    system->setPosition(p.position.in(win));
    system->setPosVar(p.posVar.in(win));

    // Without a texture the system is still set up and its init still succeeds; a caller can set
    // its own texture later.
    if (Texture2D* texture = getDefaultTexture()) system->setTexture(texture);
    // Has to follow `setTexture`, which may swap the default premultiplied blend for the
    // non-premultiplied one and sets the opacity flag to suit the texture. `setBlendAdditive`
    // replaces the blend but leaves that flag alone.
    if (!additiveFirst) system->setBlendAdditive(p.additive);
}

// `T` needs a default constructor and its own `initWithTotalParticles`. The result is
// autoreleased, so a caller that keeps it must retain it or add it to a parent. A failed
// allocation or init gives null.
template <class T>
T* createPreset(int numberOfParticles) {
    auto* system = new (std::nothrow) T();
    if (system != nullptr && system->initWithTotalParticles(numberOfParticles)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

}  // namespace

Texture2D* getDefaultTexture() {
    TextureCache* cache = currentTextureCache();
    if (cache == nullptr) return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(kDefaultTextureKey)) return texture;
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    Texture2D* texture = nullptr;
    // An image that fails to decode leaves `texture` null and nothing in the cache, so the next
    // call tries again.
    if (image->initWithImageData(firePngData_png, firePngData_len())) texture = cache->addImage(image, kDefaultTextureKey);
    // Drops the reference held since `new`, whether or not decoding worked.
    image->release();
    return texture;
}

ParticleFire* ParticleFire::create() {
    return createPreset<ParticleFire>(CAPACITY);
}

ParticleFire* ParticleFire::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleFire>(numberOfParticles);
}

bool ParticleFire::initWithTotalParticles(int numberOfParticles) {
    // The base init comes first because it resets the blend, the position type and the emitter
    // mode, and because `apply` reads the particle count it stores.
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kFire, false);
    return true;
}

ParticleFireworks* ParticleFireworks::create() {
    return createPreset<ParticleFireworks>(CAPACITY);
}

ParticleFireworks* ParticleFireworks::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleFireworks>(numberOfParticles);
}

bool ParticleFireworks::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kFireworks, false);
    return true;
}

ParticleSun* ParticleSun::create() {
    return createPreset<ParticleSun>(CAPACITY);
}

ParticleSun* ParticleSun::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleSun>(numberOfParticles);
}

bool ParticleSun::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    // With the blend already additive when the texture arrives, `updateBlendFunc` leaves the
    // opacity flag off. The other additive presets get the flag on if the texture has
    // premultiplied alpha.
    apply(this, kSun, true);
    return true;
}

ParticleGalaxy* ParticleGalaxy::create() {
    return createPreset<ParticleGalaxy>(CAPACITY);
}

ParticleGalaxy* ParticleGalaxy::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleGalaxy>(numberOfParticles);
}

bool ParticleGalaxy::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kGalaxy, false);
    return true;
}

ParticleFlower* ParticleFlower::create() {
    return createPreset<ParticleFlower>(CAPACITY);
}

ParticleFlower* ParticleFlower::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleFlower>(numberOfParticles);
}

bool ParticleFlower::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kFlower, false);
    return true;
}

ParticleMeteor* ParticleMeteor::create() {
    return createPreset<ParticleMeteor>(CAPACITY);
}

ParticleMeteor* ParticleMeteor::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleMeteor>(numberOfParticles);
}

bool ParticleMeteor::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kMeteor, false);
    return true;
}

ParticleSpiral* ParticleSpiral::create() {
    return createPreset<ParticleSpiral>(CAPACITY);
}

ParticleSpiral* ParticleSpiral::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleSpiral>(numberOfParticles);
}

bool ParticleSpiral::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kSpiral, false);
    return true;
}

ParticleExplosion* ParticleExplosion::create() {
    return createPreset<ParticleExplosion>(CAPACITY);
}

ParticleExplosion* ParticleExplosion::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleExplosion>(numberOfParticles);
}

bool ParticleExplosion::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    // The burst keeps its length for any count: 70 particles give 70 / 0.1 = 700 a second, still
    // spread over 0.1 seconds.
    apply(this, kExplosion, false);
    return true;
}

ParticleSmoke* ParticleSmoke::create() {
    return createPreset<ParticleSmoke>(CAPACITY);
}

ParticleSmoke* ParticleSmoke::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleSmoke>(numberOfParticles);
}

bool ParticleSmoke::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kSmoke, false);
    return true;
}

ParticleSnow* ParticleSnow::create() {
    return createPreset<ParticleSnow>(CAPACITY);
}

ParticleSnow* ParticleSnow::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleSnow>(numberOfParticles);
}

bool ParticleSnow::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    // The rate does not scale with the count. With 50 particles the system is full after about 5
    // seconds, and births then wait for deaths.
    apply(this, kSnow, false);
    return true;
}

ParticleRain* ParticleRain::create() {
    return createPreset<ParticleRain>(CAPACITY);
}

ParticleRain* ParticleRain::createWithTotalParticles(int numberOfParticles) {
    return createPreset<ParticleRain>(numberOfParticles);
}

bool ParticleRain::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;
    apply(this, kRain, false);
    return true;
}

}  // namespace stage
