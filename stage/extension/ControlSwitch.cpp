/*
 * Turns touches into an on/off flag, a thumb position and a VALUE_CHANGED event. The switch keeps
 * the flag, while its ControlSwitchSprite child keeps the slider position and does the drawing. A
 * touch records the finger's offset from the slider, moves drag the slider with that offset, and
 * the release goes through setOn, which stores the flag and sends the thumb to the matching end.
 * The touch methods do nothing without the child sprite, so an initialiser has to run first.
 */
#include "stage/extension/ControlSwitch.h"

#include "stage/actions/ActionTween.h"
#include "stage/extension/ControlCreation.h"
#include "stage/extension/ControlSwitchSprite.h"
#include "stage/foundation/Log.h"
#include "stage/text/Label.h"

namespace stage::extension {

namespace {

constexpr float kSwitchSlideSeconds = 0.2f;

}  // namespace

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite) {
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel) {
    return createOrNull<ControlSwitch>([&](ControlSwitch* s) {
        return s->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitch::ControlSwitch() = default;

ControlSwitch::~ControlSwitch() { STAGE_SAFE_RELEASE(_switchSprite); }

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel) {
    if (!Control::init()) return false;
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite) {
        log("ControlSwitch: a sprite is missing (mask %p, on %p, off %p, thumb %p)", static_cast<void*>(maskSprite),
            static_cast<void*>(onSprite), static_cast<void*>(offSprite), static_cast<void*>(thumbSprite));
        return false;
    }
    // Agrees with the slider, which the child sprite starts at its on position.
    _on = true;
    // This create hands back an object even when its own initialiser fails, so the null checks
    // above are what make the switch fail for a missing sprite.
    ControlSwitchSprite* sprite =
        ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    assignRetained(_switchSprite, sprite);
    const Size size = sprite->getContentSize();
    sprite->setPosition(Vec2(size.width / 2, size.height / 2));
    addChild(sprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void ControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

void ControlSwitch::setOn(bool isOn, bool animated) {
    _on = isOn;
    if (_switchSprite) {
        const float target = _on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
        if (animated) {
            // The tween drives the slider through the sprite's updateTweenAction. The flag is
            // already new and the event below goes out at once, before the slide ends.
            _switchSprite->runAction(ActionTween::create(kSwitchSlideSeconds, "sliderXPosition",
                                                         _switchSprite->getSliderXPosition(), target));
        } else {
            _switchSprite->setSliderXPosition(target);
        }
    }
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSwitch::setEnabled(bool enabled) {
    _enabled = enabled;
    if (_switchSprite) _switchSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) { return getTouchLocation(touch); }

bool ControlSwitch::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !_switchSprite) return false;
    _moved = false;
    const Vec2 location = locationFromTouch(touch);
    // Keeps the thumb from jumping to the finger: with the slider at 0, a touch at x 70 stores 70,
    // and a move to x 40 then gives slider -30.
    _initialTouchXPosition = location.x - _switchSprite->getSliderXPosition();
    if (Sprite* thumb = _switchSprite->getThumbSprite()) thumb->setColor(Color3B::GRAY);
    _switchSprite->needsLayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*) {
    if (!_switchSprite) return;
    _moved = true;
    const Vec2 location = locationFromTouch(touch);
    _switchSprite->setSliderXPosition(location.x - _initialTouchXPosition);
}

void ControlSwitch::onTouchEnded(Touch* touch, Event*) {
    if (!_switchSprite) return;
    const Vec2 location = locationFromTouch(touch);
    if (Sprite* thumb = _switchSprite->getThumbSprite()) thumb->setColor(Color3B::WHITE);
    // After a drag the finger's place decides, not the thumb's: on a switch 100 wide, a release at
    // x 50 means on and at x 49 off. Without a move the flag flips.
    if (_moved)
        setOn(location.x >= _switchSprite->getContentSize().width / 2, true);
    else
        setOn(!_on, true);
}

// A cancelled touch is settled like a release, so the grey tint goes and the thumb is sent to one
// end.
void ControlSwitch::onTouchCancelled(Touch* touch, Event* event) { onTouchEnded(touch, event); }

}  // namespace stage::extension
