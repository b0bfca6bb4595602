#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/scene/Node.h"
#include "stage/scene/TextureProtocol.h"

#include <string>

namespace stage {

class ParticleBatchNode;
class Texture2D;

// One particle. Live particles are always the first particleCount records of their system.
struct sParticle {
    Vec2 pos;       // relative to the emitter origin
    Vec2 startPos;  // emitter origin at birth
    Color4F color;
    Color4F deltaColor;  // per second
    float size;
    float deltaSize;
    float rotation;  // degrees
    float deltaRotation;
    float timeToLive;  // seconds
    unsigned int atlasIndex;  // slot within the system's run of a batch atlas
    // Gravity mode.
    Vec2 dir;  // velocity
    float radialAccel;
    float tangentialAccel;
    // Radius mode.
    float angle;             // radians
    float degreesPerSecond;  // radians per second, despite the name
    float radius;
    float deltaRadius;
};

// The scene-graph node that emits, ages and moves particles from its scheduled update.
// It draws nothing itself: subclasses turn each live particle into something drawable
// through updateQuadWithParticle. Main thread only.
class ParticleSystem : public Node, public TextureProtocol {
public:
    enum class EmitterMode { GRAVITY, RADIUS };
    enum class PositionType { FREE, RELATIVE, GROUPED };

    // Emits forever.
    static constexpr float DURATION_INFINITY = -1.0f;
    // An end size or end radius equal to the start one.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    // The most particles a system may hold: every particle costs a record, a quad and six
    // indices, so a capacity read from a file is held far below what memory allows.
    static constexpr int MAX_PARTICLES = 1000000;
    // The largest image file that embedded image data may inflate to.
    static constexpr ssize_t MAX_EMBEDDED_IMAGE_BYTES = 16 * 1024 * 1024;

    // Autoreleased, or null on failure.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    ParticleSystem();
    ~ParticleSystem() override;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // ---- hooks and operations subclasses may replace ----
    // Once per live particle per update, with the particle's position in node space.
    virtual void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition);
    // Once after each update's particle loop (when visible and not batched).
    virtual void postStep();
    // update(0).
    virtual void updateWithNoTime();
    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // Gravity-mode properties.
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speedVar) { _speedVar = speedVar; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float tangentialAccel) { _tangentialAccel = tangentialAccel; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float tangentialAccelVar) { _tangentialAccelVar = tangentialAccelVar; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float radialAccel) { _radialAccel = radialAccel; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float radialAccelVar) { _radialAccelVar = radialAccelVar; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool rotationIsDir) { _rotationIsDir = rotationIsDir; }
    // Radius-mode properties.
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float startRadius) { _startRadius = startRadius; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float startRadiusVar) { _startRadiusVar = startRadiusVar; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float endRadius) { _endRadius = endRadius; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float endRadiusVar) { _endRadiusVar = endRadiusVar; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degreesVar) { _rotatePerSecondVar = degreesVar; }

    virtual bool isActive() const { return _isActive; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    // Not retained.
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual int getTotalParticles() const { return _totalParticles; }
    // Here only stored; the quad system resizes its arrays.
    virtual void setTotalParticles(int totalParticles) { _totalParticles = totalParticles; }

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Allocates numberOfParticles zeroed records and sets the emitter's defaults. False
    // (with a log line, nothing allocated) for a negative count or one above
    // MAX_PARTICLES, and when memory runs out.
    virtual bool initWithTotalParticles(int numberOfParticles);
    // Derives opacityModifyRGB (and a blend for straight alpha) from the texture.
    virtual void updateBlendFunc();

    // ---- node operations ----
    void setScaleX(float newScaleX) override;
    void setScaleY(float newScaleY) override;
    void setScale(float scale) override;
    using Node::setScale;
    void setRotation(float newRotation) override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    // initWithTotalParticles(150).
    bool init() override;

    // ---- property lists ----
    // Reads the property list at plistFile; false when it cannot be read as one, or when
    // the dictionary is refused.
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(ValueMap& dictionary);
    // Texture names are resolved against dirname (ending in '/', or empty).
    bool initWithDictionary(ValueMap& dictionary, const std::string& dirname);

    // ---- emission ----
    // False when the system is full.
    bool addParticle();
    void initParticle(sParticle* particle);
    void stopSystem();
    // Back to emitting; every live particle dies in the next update.
    void resetSystem();
    bool isFull() const { return _particleCount == _totalParticles; }

    // ---- plain properties ----
    int getParticleCount() const { return _particleCount; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& posVar) { _posVar = posVar; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    EmitterMode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(EmitterMode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float startSize) { _startSize = startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float endSize) { _endSize = endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& colorVar) { _startColorVar = colorVar; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& colorVar) { _endColorVar = colorVar; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float spinVar) { _startSpinVar = spinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float endSpin) { _endSpin = endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    const std::string& getConfigName() const { return _configName; }
    const std::string& getPlistFile() const { return _plistFile; }
    float getElapsed() const { return _elapsed; }
    float getEmitCounter() const { return _emitCounter; }
    int getParticleIdx() const { return _particleIdx; }
    int getAllocatedParticles() const { return _allocatedParticles; }
    int getYCoordFlipped() const { return _yCoordFlipped; }
    // The live records (getParticleCount of them), for inspection.
    const sParticle* getParticles() const { return _particles; }

protected:
    // The texture step of a dictionary read; false when embedded image data is broken.
    bool loadTextureFromDictionary(ValueMap& dictionary, const std::string& dirname);
    void moveParticles(float dt);

    bool _isAutoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0;

    Vec2 _gravity;
    float _speed = 0;
    float _speedVar = 0;
    float _tangentialAccel = 0;
    float _tangentialAccelVar = 0;
    float _radialAccel = 0;
    float _radialAccelVar = 0;
    bool _rotationIsDir = false;

    float _startRadius = 0;
    float _startRadiusVar = 0;
    float _endRadius = 0;
    float _endRadiusVar = 0;
    float _rotatePerSecond = 0;
    float _rotatePerSecondVar = 0;

    sParticle* _particles = nullptr;  // malloc'ed, _allocatedParticles records
    std::string _configName;
    float _emitCounter = 0;
    int _particleIdx = 0;
    ParticleBatchNode* _batchNode = nullptr;  // not retained
    int _atlasIndex = 0;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0;
    float _lifeVar = 0;
    float _angle = 0;
    float _angleVar = 0;
    EmitterMode _emitterMode = EmitterMode::GRAVITY;
    float _startSize = 0;
    float _startSizeVar = 0;
    float _endSize = 0;
    float _endSizeVar = 0;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0;
    float _startSpinVar = 0;
    float _endSpin = 0;
    float _endSpinVar = 0;
    float _emissionRate = 0;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;  // retained
    BlendFunc _blendFunc;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;
};

}  // namespace stage
