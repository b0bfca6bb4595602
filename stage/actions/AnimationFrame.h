#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"

namespace stage {

class SpriteFrame;

// One page of a frame animation: the sprite frame shown, how many delay units it stays,
// and user information (when not empty, showing the frame posts a notification).
class AnimationFrame : public Ref, public Clonable {
public:
    // Never null.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    AnimationFrame() = default;
    ~AnimationFrame() override;
    AnimationFrame(const AnimationFrame&) = delete;
    AnimationFrame& operator=(const AnimationFrame&) = delete;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    // May be null.
    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retains the new frame (null allowed) and releases the old one.
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // A new autoreleased frame over a clone of the sprite frame (none when this has none).
    AnimationFrame* clone() const override;

protected:
    SpriteFrame* _spriteFrame = nullptr;  // retained
    float _delayUnits = 0;
    ValueMap _userInfo;
};

}  // namespace stage
