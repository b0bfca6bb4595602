#pragma once

#include "stage/actions/ActionInstant.h"

namespace stage {
class SpriteFrame;
}

namespace builder {

// Shows a sprite frame on the target sprite at the instant it acts. Without a frame, or
// on a target that is no sprite, it changes nothing.
class SBSetSpriteFrame : public stage::ActionInstant {
public:
    static SBSetSpriteFrame* create(stage::SpriteFrame* frame);
    ~SBSetSpriteFrame() override;

    void update(float t) override;
    SBSetSpriteFrame* clone() const override;
    SBSetSpriteFrame* reverse() const override;

    stage::SpriteFrame* getSpriteFrame() const { return _spriteFrame; }

protected:
    SBSetSpriteFrame() = default;

    stage::SpriteFrame* _spriteFrame = nullptr;  // retained
};

}  // namespace builder
