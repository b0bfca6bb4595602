#pragma once

#include "stage/extension/Control.h"

namespace stage {
class Label;
class Sprite;
}  // namespace stage

namespace stage::extension {

class ControlSwitchSprite;

// An on/off switch: a tap toggles it; a drag slides the thumb and, on release, decides by
// the half it ends on.
class ControlSwitch : public Control {
public:
    // Null when a sprite is missing (the labels may be null).
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);

    ControlSwitch();
    ~ControlSwitch() override;

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    // Sets the flag at once; the thumb slides there in 0.2 s when animated. Sends
    // VALUE_CHANGED.
    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return _on; }
    bool hasMoved() const { return _moved; }
    ControlSwitchSprite* getSwitchSprite() const { return _switchSprite; }

    // The touch in the switch's own space.
    Vec2 locationFromTouch(Touch* touch);

    // ---- overrides ----
    // Stores the flag and dims the switch; the state is left alone.
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    ControlSwitchSprite* _switchSprite = nullptr;  // retained
    float _initialTouchXPosition = 0;
    bool _moved = false;
    bool _on = false;
};

}  // namespace stage::extension
