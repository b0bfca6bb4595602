/*
 * Declares a family of particle effects that differ only in their default particle count and in
 * the values their init applies. The classes add no state to the quad system they derive from.
 * Both factories and the plain `init` end in the class's `initWithTotalParticles`, so each route
 * gives the same look. Setters called after creation adjust a single instance, and running the
 * init again puts the preset's values back.
 */
#pragma once

#include "stage/particles/ParticleSystemQuad.h"

namespace stage {

class Texture2D;

// The built-in particle texture (a 32 x 32 soft white dot), cached under "/__firePngData";
// null when it cannot be made.
Texture2D* getDefaultTexture();

// Ready-made quad particle systems with fixed emitter properties, the built-in texture
// and a position from the window size. Each `create` uses the preset's own capacity.

class ParticleFire : public ParticleSystemQuad {
public:
    // Doubles as the pace of the effect: the emission rate is the count divided by the life, here
    // 250 / 3, or about 83 births a second. A smaller count thins the flame instead of shortening
    // it.
    static constexpr int CAPACITY = 250;
    static ParticleFire* create();
    // Null when the count is negative or above `MAX_PARTICLES`, or when memory runs out. The
    // system is autoreleased.
    static ParticleFire* createWithTotalParticles(int numberOfParticles);

    ParticleFire() = default;
    ~ParticleFire() override = default;
    // Keeps generic creation code on the preset's own count; `ParticleSystem::init` asks for 150.
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleFireworks : public ParticleSystemQuad {
public:
    // About 1500 / 3.5 = 429 births a second.
    static constexpr int CAPACITY = 1500;
    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int numberOfParticles);

    ParticleFireworks() = default;
    ~ParticleFireworks() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleSun : public ParticleSystemQuad {
public:
    // With a mean life of 1 second, this is also the number of births a second.
    static constexpr int CAPACITY = 350;
    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);

    ParticleSun() = default;
    ~ParticleSun() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleGalaxy : public ParticleSystemQuad {
public:
    // 200 / 4 = 50 births a second.
    static constexpr int CAPACITY = 200;
    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);

    ParticleGalaxy() = default;
    ~ParticleGalaxy() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleFlower : public ParticleSystemQuad {
public:
    // 250 / 4 = 62.5 births a second.
    static constexpr int CAPACITY = 250;
    static ParticleFlower* create();
    static ParticleFlower* createWithTotalParticles(int numberOfParticles);

    ParticleFlower() = default;
    ~ParticleFlower() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleMeteor : public ParticleSystemQuad {
public:
    // 150 / 2 = 75 births a second.
    static constexpr int CAPACITY = 150;
    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);

    ParticleMeteor() = default;
    ~ParticleMeteor() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleSpiral : public ParticleSystemQuad {
public:
    // Lives are exactly 12 seconds, so about 42 births a second fill the system just as the first
    // particles die.
    static constexpr int CAPACITY = 500;
    static ParticleSpiral* create();
    static ParticleSpiral* createWithTotalParticles(int numberOfParticles);

    ParticleSpiral() = default;
    ~ParticleSpiral() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleExplosion : public ParticleSystemQuad {
public:
    // All of these are due within the 0.1 seconds of emission, a rate of 7000 a second.
    static constexpr int CAPACITY = 700;
    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);

    ParticleExplosion() = default;
    ~ParticleExplosion() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleSmoke : public ParticleSystemQuad {
public:
    // 200 / 4 = 50 births a second.
    static constexpr int CAPACITY = 200;
    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);

    ParticleSmoke() = default;
    ~ParticleSmoke() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleSnow : public ParticleSystemQuad {
public:
    // A ceiling rather than a pace: the rate is fixed at 10 a second and no flake outlives 45 + 15
    // = 60 seconds, so about 600 are alive at most.
    static constexpr int CAPACITY = 700;
    static ParticleSnow* create();
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);

    ParticleSnow() = default;
    ~ParticleSnow() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

class ParticleRain : public ParticleSystemQuad {
public:
    // Far above what the effect uses: 20 drops a second, each living 4.5 seconds, keep about 90
    // alive. Raising the count does not make the rain heavier; raising the emission rate does.
    static constexpr int CAPACITY = 1000;
    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);

    ParticleRain() = default;
    ~ParticleRain() override = default;
    bool init() override { return initWithTotalParticles(CAPACITY); }
    bool initWithTotalParticles(int numberOfParticles) override;
};

}  // namespace stage
