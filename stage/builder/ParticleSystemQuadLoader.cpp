/*
 * Builds particle system nodes and routes their decoded properties to the matching setters. The
 * base loader decodes a value and calls the handler for its type; the handler here compares the
 * property name, calls one or two setters, and forwards names it does not know to NodeLoader.
 * Properties that pair a value with a variance arrive as two-element arrays, and the float ones go
 * through a lookup table. None of these handlers looks at the emitter mode, so gravity and radius
 * settings alike are passed on whichever mode is set.
 */
#include "stage/builder/ParticleSystemQuadLoader.h"

#include "stage/foundation/Log.h"
#include "stage/particles/ParticleSystemQuad.h"

#include <cstring>

namespace builder {

using stage::ParticleSystem;
using stage::ParticleSystemQuad;

namespace {

// Exact and case-sensitive, so "Gravity" does not match "gravity". Neither pointer may be null,
// since strcmp reads both.
bool particleNameIs(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }


// Wraps a setter in a plain function with one common signature. The setter is a template argument,
// so each one yields its own function whose address can stand in the table of
// onHandlePropTypeFloatVar.
template <void (ParticleSystem::*Setter)(float)>
void callParticleSetter(ParticleSystem* system, float value) {
    (system->*Setter)(value);
}

}  // namespace

// The static_casts in the handlers below rely on this exact type, whatever record name the loader
// is registered under.
stage::Node* ParticleSystemQuadLoader::createNode(stage::Node*, SBReader*) { return ParticleSystemQuad::create(); }

void ParticleSystemQuadLoader::onHandlePropTypeIntegerLabeled(stage::Node* node, stage::Node* parent,
                                                              const char* propertyName, int integerLabeled,
                                                              SBReader* reader) {
    if (!particleNameIs(propertyName, "emitterMode"))
        return NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, propertyName, integerLabeled, reader);
    // Checked before the cast, because static_cast would turn any integer into an EmitterMode
    // without complaint. A value such as 2 is logged and dropped, which leaves the mode the system
    // already had.
    if (integerLabeled != 0 && integerLabeled != 1) {
        stage::log("SBReader: emitter mode %d is out of range; ignored", integerLabeled);
        return;
    }
    static_cast<ParticleSystemQuad*>(node)->setEmitterMode(static_cast<ParticleSystem::EmitterMode>(integerLabeled));
}

void ParticleSystemQuadLoader::onHandlePropTypePoint(stage::Node* node, stage::Node* parent,
                                                     const char* propertyName, stage::Vec2 point, SBReader* reader) {
    // The cast happens before the name is known. This is fine for forwarded properties too, as the
    // base handler gets the original node pointer.
    auto* system = static_cast<ParticleSystemQuad*>(node);
    if (particleNameIs(propertyName, "posVar"))
        system->setPosVar(point);
    else if (particleNameIs(propertyName, "gravity"))
        system->setGravity(point);
    else
        NodeLoader::onHandlePropTypePoint(node, parent, propertyName, point, reader);
}

// Handles floats that come without a variance; those with one arrive through
// onHandlePropTypeFloatVar.
void ParticleSystemQuadLoader::onHandlePropTypeFloat(stage::Node* node, stage::Node* parent,
                                                     const char* propertyName, float value, SBReader* reader) {
    auto* system = static_cast<ParticleSystemQuad*>(node);
    if (particleNameIs(propertyName, "emissionRate"))
        system->setEmissionRate(value);
    else if (particleNameIs(propertyName, "duration"))
        system->setDuration(value);
    else
        NodeLoader::onHandlePropTypeFloat(node, parent, propertyName, value, reader);
}

void ParticleSystemQuadLoader::onHandlePropTypeInteger(stage::Node* node, stage::Node* parent,
                                                       const char* propertyName, int integer, SBReader* reader) {
    // The count goes to the setter as read, with no range check here.
    if (particleNameIs(propertyName, "totalParticles"))
        static_cast<ParticleSystemQuad*>(node)->setTotalParticles(integer);
    else
        NodeLoader::onHandlePropTypeInteger(node, parent, propertyName, integer, reader);
}

// Looks the name up in a table that pairs each value setter with its variance setter. To support
// another property of this kind, add one row; the loop needs no change.
void ParticleSystemQuadLoader::onHandlePropTypeFloatVar(stage::Node* node, stage::Node* parent,
                                                        const char* propertyName, float* floatVar,
                                                        SBReader* reader) {
    using Set = void (*)(ParticleSystem*, float);
    // The order of the fields matters, since the rows fill them by position: swapping the two
    // setters would still compile but would exchange value and variance.
    struct Entry {
        const char* name;
        Set value;
        Set variance;
    };
    // Static, so the table is not rebuilt for each property. The names are distinct, which makes
    // the order of the rows irrelevant to the result.
    static const Entry kEntries[] = {
        {"life", &callParticleSetter<&ParticleSystem::setLife>, &callParticleSetter<&ParticleSystem::setLifeVar>},
        {"startSize", &callParticleSetter<&ParticleSystem::setStartSize>,
         &callParticleSetter<&ParticleSystem::setStartSizeVar>},
        {"endSize", &callParticleSetter<&ParticleSystem::setEndSize>,
         &callParticleSetter<&ParticleSystem::setEndSizeVar>},
        {"startSpin", &callParticleSetter<&ParticleSystem::setStartSpin>,
         &callParticleSetter<&ParticleSystem::setStartSpinVar>},
        {"endSpin", &callParticleSetter<&ParticleSystem::setEndSpin>,
         &callParticleSetter<&ParticleSystem::setEndSpinVar>},
        {"angle", &callParticleSetter<&ParticleSystem::setAngle>, &callParticleSetter<&ParticleSystem::setAngleVar>},
        {"speed", &callParticleSetter<&ParticleSystem::setSpeed>, &callParticleSetter<&ParticleSystem::setSpeedVar>},
        {"tangentialAccel", &callParticleSetter<&ParticleSystem::setTangentialAccel>,
         &callParticleSetter<&ParticleSystem::setTangentialAccelVar>},
        {"radialAccel", &callParticleSetter<&ParticleSystem::setRadialAccel>,
         &callParticleSetter<&ParticleSystem::setRadialAccelVar>},
        {"startRadius", &callParticleSetter<&ParticleSystem::setStartRadius>,
         &callParticleSetter<&ParticleSystem::setStartRadiusVar>},
        {"endRadius", &callParticleSetter<&ParticleSystem::setEndRadius>,
         &callParticleSetter<&ParticleSystem::setEndRadiusVar>},
        {"rotatePerSecond", &callParticleSetter<&ParticleSystem::setRotatePerSecond>,
         &callParticleSetter<&ParticleSystem::setRotatePerSecondVar>},
    };
    for (const Entry& entry : kEntries) {
        if (particleNameIs(propertyName, entry.name)) {
            auto* system = static_cast<ParticleSystemQuad*>(node);
            // For "speed" with the pair 60 and 10, this calls setSpeed(60) and the next line
            // setSpeedVar(10).
            entry.value(system, floatVar[0]);
            entry.variance(system, floatVar[1]);
            // Leaves the whole method, not just the loop, so a property handled here does not
            // reach the base loader as well.
            return;
        }
    }
    // Reached when no row matched, and so the base loader decides what becomes of the name.
    NodeLoader::onHandlePropTypeFloatVar(node, parent, propertyName, floatVar, reader);
}

void ParticleSystemQuadLoader::onHandlePropTypeColor4FVar(stage::Node* node, stage::Node* parent,
                                                          const char* propertyName, stage::Color4F* colorVar,
                                                          SBReader* reader) {
    auto* system = static_cast<ParticleSystemQuad*>(node);
    if (particleNameIs(propertyName, "startColor")) {
        // Index 0 is the colour and index 1 its variance, in the same order as the float pairs.
        // Both are passed on, so colorVar must point to two colours.
        system->setStartColor(colorVar[0]);
        system->setStartColorVar(colorVar[1]);
    } else if (particleNameIs(propertyName, "endColor")) {
        system->setEndColor(colorVar[0]);
        system->setEndColorVar(colorVar[1]);
    } else {
        NodeLoader::onHandlePropTypeColor4FVar(node, parent, propertyName, colorVar, reader);
    }
}

// Passes both blend factors on together as one BlendFunc.
void ParticleSystemQuadLoader::onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent,
                                                         const char* propertyName, stage::BlendFunc blendFunc,
                                                         SBReader* reader) {
    if (particleNameIs(propertyName, "blendFunc"))
        static_cast<ParticleSystemQuad*>(node)->setBlendFunc(blendFunc);
    else
        NodeLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
}

void ParticleSystemQuadLoader::onHandlePropTypeTexture(stage::Node* node, stage::Node* parent,
                                                       const char* propertyName, stage::Texture2D* texture,
                                                       SBReader* reader) {
    if (!particleNameIs(propertyName, "texture"))
        return NodeLoader::onHandlePropTypeTexture(node, parent, propertyName, texture, reader);
    auto* system = static_cast<ParticleSystemQuad*>(node);
    // A null texture is passed on too, so a property whose image is missing still reaches the
    // setter.
    system->setTexture(texture);
    // Additive blending is turned on just when there is a texture. The "blendFunc" handler also
    // sets blending, so which of the two properties is handled last can matter.
    if (texture) system->setBlendAdditive(true);
}

}  // namespace builder
