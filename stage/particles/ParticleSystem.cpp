/*
 * Simulates an emitter and its particles on the CPU, leaving the drawing to subclasses. The live
 * particles are the first `_particleCount` records of one array, and a death moves the last live
 * record into the gap. Each `update` first emits, then ages and moves the particles, handing each
 * to `updateQuadWithParticle`, and ends with `postStep` when the system draws for itself. Under a
 * batch node each record also carries a slot in the system's run of atlas quads, and births and
 * deaths must keep those slots distinct.
 */
#include "stage/particles/ParticleSystem.h"

#include "stage/foundation/Log.h"
#include "stage/particles/ParticleBatchNode.h"
#include "stage/renderer/Texture2D.h"
#include "stage/foundation/math/MathBase.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace stage {

namespace {

// a + b * r with r a fresh draw from the platform's generator, in [-1, 1).
inline float vary(float a, float b) {
    // The factor is 2^-31, which suits a generator with a RAND_MAX of 2^31 - 1: a draw of 0 gives
    // r = -1 and 2^30 gives r = 0. So vary(3, 0.25) runs from 2.75 to 3.25.
    const float r = static_cast<float>(std::rand()) * 4.656612873e-10f * 2.0f - 1.0f;
    return a + b * r;
}

inline float clamp01(float x) {
    return x < 0 ? 0.0f : std::min(x, 1.0f);
}


}  // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* system = new (std::nothrow) ParticleSystem();
    if (system != nullptr && system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
    auto* system = new (std::nothrow) ParticleSystem();
    if (system != nullptr && system->initWithTotalParticles(numberOfParticles)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystem::ParticleSystem() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {}

ParticleSystem::~ParticleSystem() {
    // The records come from `calloc`, hence `free`. The batch node is not released because
    // `setBatchNode` takes no reference.
    std::free(_particles);
    if (_texture != nullptr) _texture->release();
}

bool ParticleSystem::init() {
    return initWithTotalParticles(150);
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    // Checked before anything is freed, so a refused count leaves an already initialised system as
    // it was.
    if (numberOfParticles < 0 || numberOfParticles > MAX_PARTICLES) {
        log("ParticleSystem: %d particles is out of range (0 to %d)", numberOfParticles, MAX_PARTICLES);
        return false;
    }
    std::free(_particles);
    _particles = nullptr;
    _allocatedParticles = 0;
    _totalParticles = numberOfParticles;
    // At least one record is requested because `calloc` may return null for zero items, which
    // would look like running out of memory.
    _particles = static_cast<sParticle*>(
        std::calloc(static_cast<size_t>(std::max(numberOfParticles, 1)), sizeof(sParticle)));
    if (_particles == nullptr) {
        log("ParticleSystem: out of memory for %d particles", numberOfParticles);
        _totalParticles = 0;
        _particleCount = 0;
        return false;
    }
    _allocatedParticles = numberOfParticles;
    // The new records are empty: whatever lived in the old ones is gone (a count left
    // above the new capacity would run the update past the records).
    _particleCount = 0;
    if (_batchNode != nullptr) {
        for (int i = 0; i < _totalParticles; ++i) _particles[i].atlasIndex = static_cast<unsigned>(i);
    }
    // These resets also apply to a repeated init, so blend, position type, mode and auto-removal
    // have to be set after it.
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = EmitterMode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    return true;
}

// ---- emission ----

bool ParticleSystem::addParticle() {
    // After a shrink more particles may live than the new total allows, and a total
    // stored past the allocation has no records behind it.
    if (_particleCount >= _totalParticles || _particleCount >= _allocatedParticles) return false;
    // `initParticle` leaves `atlasIndex` alone: the newborn takes over the slot already stored in
    // this record.
    initParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

void ParticleSystem::initParticle(sParticle* particle) {
    // The order of the draws is part of the behaviour: effects are tuned against it.
    particle->timeToLive = std::max(0.0f, vary(_life, _lifeVar));

    particle->pos.x = vary(_sourcePosition.x, _posVar.x);
    particle->pos.y = vary(_sourcePosition.y, _posVar.y);

    Color4F start;
    start.r = clamp01(vary(_startColor.r, _startColorVar.r));
    start.g = clamp01(vary(_startColor.g, _startColorVar.g));
    start.b = clamp01(vary(_startColor.b, _startColorVar.b));
    start.a = clamp01(vary(_startColor.a, _startColorVar.a));
    Color4F end;
    end.r = clamp01(vary(_endColor.r, _endColorVar.r));
    end.g = clamp01(vary(_endColor.g, _endColorVar.g));
    end.b = clamp01(vary(_endColor.b, _endColorVar.b));
    end.a = clamp01(vary(_endColor.a, _endColorVar.a));

    // Each delta is a change per second, so `update` only has to add delta x dt: red going from
    // 0.76 to 0 in 3 seconds changes by about -0.25 a second. A zero life makes the deltas
    // infinite or NaN, but `update` drops such a particle before using them.
    const float ttl = particle->timeToLive;
    particle->color = start;
    particle->deltaColor.r = (end.r - start.r) / ttl;
    particle->deltaColor.g = (end.g - start.g) / ttl;
    particle->deltaColor.b = (end.b - start.b) / ttl;
    particle->deltaColor.a = (end.a - start.a) / ttl;

    particle->size = std::max(0.0f, vary(_startSize, _startSizeVar));
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        particle->deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, vary(_endSize, _endSizeVar));
        particle->deltaSize = (endSize - particle->size) / ttl;
    }

    const float startSpin = vary(_startSpin, _startSpinVar);
    const float endSpin = vary(_endSpin, _endSpinVar);
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / ttl;

    // The emitter's place at birth, which `update` compares with its current place. Grouped
    // particles do not use it, so it is left unset for them.
    if (_positionType == PositionType::FREE)
        particle->startPos = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::RELATIVE)
        particle->startPos = _position;

    const float a = vary(_angle, _angleVar) * MATH_DEG_TO_RAD_FLOAT;

    if (_emitterMode == EmitterMode::GRAVITY) {
        const float s = vary(_speed, _speedVar);
        particle->dir = Vec2(std::cos(a) * s, std::sin(a) * s);
        particle->radialAccel = vary(_radialAccel, _radialAccelVar);
        particle->tangentialAccel = vary(_tangentialAccel, _tangentialAccelVar);
        // Turns the particle along its starting direction; the minus sign converts a
        // counter-clockwise angle to a clockwise rotation. Later changes of direction do not turn
        // it, only the spin does.
        if (_rotationIsDir) particle->rotation = std::atan2(particle->dir.y, particle->dir.x) * -MATH_RAD_TO_DEG_FLOAT;
    } else {
        // Both draws are made even when the end radius needs none, so the later draws keep their
        // place in the sequence.
        const float startDraw = vary(0.0f, 1.0f);
        const float endDraw = vary(0.0f, 1.0f);
        particle->radius = _startRadius + _startRadiusVar * startDraw;
        if (_endRadius == START_RADIUS_EQUAL_TO_END_RADIUS)
            particle->deltaRadius = 0;
        else
            particle->deltaRadius = (_endRadius + _endRadiusVar * endDraw - particle->radius) / ttl;
        particle->angle = a;
        particle->degreesPerSecond = vary(_rotatePerSecond, _rotatePerSecondVar) * MATH_DEG_TO_RAD_FLOAT;
    }
}

// Ends emission only; living particles play out. Clearing the counter keeps a leftover fraction
// from causing an early birth after a restart.
void ParticleSystem::stopSystem() {
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0;
    // Expired particles are removed by the next `update`, through the same path that blanks their
    // atlas quads.
    for (_particleIdx = 0; _particleIdx < _particleCount; ++_particleIdx) _particles[_particleIdx].timeToLive = 0;
}

// ---- the per-frame step ----

void ParticleSystem::update(float dt) {
    // A zero rate skips the division and also freezes `_elapsed`, so the duration does not run
    // out.
    if (_isActive && _emissionRate != 0) {
        const float rate = 1.0f / _emissionRate;
        // Time is banked only while there is room, or a full system would release a burst once
        // particles died. At 250 / 3 births a second the interval is 0.012 s: a frame of 0.0167 s
        // gives one birth and carries 0.0047 s over.
        if (_particleCount < _totalParticles) _emitCounter += dt;
        while (_particleCount < _totalParticles && _emitCounter > rate) {
            // A refused birth does not reduce the counter, so without this exit the loop would
            // never end.
            if (!addParticle()) break;
            _emitCounter -= rate;
        }
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    }

    _particleIdx = 0;
    Vec2 currentPosition = Vec2::ZERO;
    if (_positionType == PositionType::FREE)
        currentPosition = convertToWorldSpace(Vec2::ZERO);
    else if (_positionType == PositionType::RELATIVE)
        currentPosition = _position;

    const bool gravityMode = _emitterMode == EmitterMode::GRAVITY;
    const bool grouped = _positionType == PositionType::GROUPED;
    const float flip = static_cast<float>(_yCoordFlipped);
    // The batch does not visit its children, so the node's own position has to be added to the
    // quads here.
    const Vec2 batchOffset = _batchNode != nullptr ? _position : Vec2::ZERO;

    while (_particleIdx < _particleCount) {
        sParticle* p = &_particles[_particleIdx];
        p->timeToLive -= dt;
        if (p->timeToLive > 0) {
            if (gravityMode) {
                Vec2 radial = Vec2::ZERO;
                // At the origin there is no direction to normalise, so both accelerations are zero
                // there.
                if (p->pos.x != 0 || p->pos.y != 0) radial = p->pos.getNormalized();
                // Taken before `radial` is scaled, so it is still a unit vector: (1, 0) gives (0,
                // 1), a quarter turn counter-clockwise.
                Vec2 tangential(-radial.y, radial.x);
                radial *= p->radialAccel;
                tangential *= p->tangentialAccel;
                p->dir += (radial + tangential + _gravity) * dt;
                p->pos += p->dir * (dt * flip);
            } else {
                p->angle += p->degreesPerSecond * dt;
                p->radius += p->deltaRadius * dt;
                // The position is rebuilt from angle and radius each step, so the source position
                // and its variance have no effect in this mode. Angle 0 lies to the left of the
                // centre.
                p->pos.x = -std::cos(p->angle) * p->radius;
                p->pos.y = -std::sin(p->angle) * p->radius * flip;
            }
            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            // Takes back the emitter's movement since the birth. If it went from x = 100 to 130, a
            // free particle at 5 is placed at 5 - 30 = -25 from the emitter and stays at 105 in
            // the world.
            Vec2 newPosition = grouped ? p->pos : p->pos - (currentPosition - p->startPos);
            newPosition += batchOffset;
            updateQuadWithParticle(p, newPosition);
            ++_particleIdx;
        } else {
            // The last live record takes the dead one's place; it keeps its own atlas slot
            // and the freed slot goes to the next particle born.
            const unsigned freedSlot = p->atlasIndex;
            const int last = _particleCount - 1;
            // `_particleIdx` does not advance, so the record moved in is aged on the next pass and
            // not skipped.
            if (_particleIdx != last) _particles[_particleIdx] = _particles[last];
            if (_batchNode != nullptr) {
                _batchNode->disableParticle(_atlasIndex + static_cast<int>(freedSlot));
                // Swapping slots keeps them distinct. With slots 0, 1, 2 and the first particle
                // dead, the records hold 2, 1, 0, and the next birth, in the third record, draws
                // in slot 0.
                _particles[last].atlasIndex = freedSlot;
            }
            --_particleCount;
            if (_particleCount == 0 && _isAutoRemoveOnFinish) {
                unscheduleUpdate();
                // Removal may free this node: nothing of it may be touched afterwards.
                if (_parent != nullptr) _parent->removeChild(this, true);
                return;
            }
        }
    }

    // Under a batch the quads are already in the shared atlas. A hidden system is still simulated
    // but skips this step.
    if (_visible && _batchNode == nullptr) postStep();
}

void ParticleSystem::updateWithNoTime() {
    // Rebuilds the quads from the current state without ageing the particles; those whose life is
    // already 0 are still removed.
    update(0.0f);
}

// Empty here, like `postStep`: a plain `ParticleSystem` simulates but draws nothing until a
// subclass writes the quads.
void ParticleSystem::updateQuadWithParticle(sParticle*, const Vec2&) {}

void ParticleSystem::postStep() {}

// ---- blending and texture ----

void ParticleSystem::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
    updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc == blendFunc) return;
    _blendFunc = blendFunc;
    updateBlendFunc();
}

// Fits the default blend to the texture. Premultiplied colours must be scaled together with
// opacity, hence the flag; a texture with straight alpha gets the non-premultiplied blend instead.
// Other blends are kept, with the flag off.
void ParticleSystem::updateBlendFunc() {
    if (_texture == nullptr) return;
    const bool premultiplied = _texture->hasPremultipliedAlpha();
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (premultiplied)
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

bool ParticleSystem::isBlendAdditive() const {
    return _blendFunc.src == GL_SRC_ALPHA && _blendFunc.dst == GL_ONE;
}

// Sets the blend directly, without `updateBlendFunc`, so `_opacityModifyRGB` keeps its value; the
// presets depend on this. With no texture yet the premultiplied blend is assumed, and `setTexture`
// corrects it later.
void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture != nullptr && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

// ---- batch ----

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    _batchNode = batchNode;
    if (batchNode != nullptr) {
        // Dead records are numbered too, because later births draw in the slots they hold. The
        // smaller of the two counts keeps the loop inside the array.
        const int n = std::min(_totalParticles, _allocatedParticles);
        for (int i = 0; i < n; ++i) _particles[i].atlasIndex = static_cast<unsigned>(i);
    }
}

// ---- node operations ----

void ParticleSystem::setScaleX(float newScaleX) {
    Node::setScaleX(newScaleX);
}

void ParticleSystem::setScaleY(float newScaleY) {
    Node::setScaleY(newScaleY);
}

void ParticleSystem::setScale(float scale) {
    Node::setScale(scale);
}

void ParticleSystem::setRotation(float newRotation) {
    Node::setRotation(newRotation);
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // The simulation runs only between `onEnter` and `onExit`. Time spent off the stage ages
    // nothing, and the particles carry on where they were on the next entry.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

}  // namespace stage
