#pragma once

#include "stage/actions/AnimationFrame.h"
#include "stage/foundation/Clonable.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Geometry.h"

#include <string>

namespace stage {

class SpriteFrame;
class Texture2D;

// A reusable flip-book: frames in playing order, the length of one delay unit in
// seconds, a loop count and whether the sprite gets its original frame back at the end.
class Animation : public Ref, public Clonable {
public:
    // Empty, loops 1.
    static Animation* create();
    // One delay unit a frame.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);
    // The same frame objects (retained, not cloned).
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);

    Animation() = default;
    ~Animation() override = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    bool init() { return true; }
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f, unsigned int loops = 1);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);

    // Appends a frame of one delay unit.
    void addSpriteFrame(SpriteFrame* frame);
    // The whole image through the texture cache; nothing when it cannot be loaded.
    void addSpriteFrameWithFile(const std::string& filename);
    // Rectangle in points.
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    // Seconds of one loop: total delay units times delay per unit.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    // The total delay units stay as they were.
    void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }

    // Shares the frame objects with this animation.
    Animation* clone() const override;

protected:
    float _totalDelayUnits = 0;
    float _delayPerUnit = 0;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    unsigned int _loops = 1;
};

}  // namespace stage
