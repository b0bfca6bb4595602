/*
 * Steps a value down or up from two halves lying side by side. A touch chooses a half by its x,
 * and while it is held a scheduled update repeats the step, slowly at first and then on every
 * tick; lifting the touch inside makes a step of its own. The chosen half is kept in _touchedPart,
 * which is how the touch handlers steer update. Steps and setters that change the value end in
 * setValueWithSendingEvent, which clamps or wraps it and recolours the labels.
 */
#include "stage/extension/ControlStepper.h"

#include "stage/extension/ControlCreation.h"
#include "stage/extension/ControlUtils.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Sprite.h"
#include "stage/text/Label.h"

#include <cmath>

namespace stage::extension {

namespace {

const Color3B kStepperLabelDim(147, 147, 147);
const Color3B kStepperLabelDark(55, 55, 55);
// Seconds from the touch to the first tick, then between ticks.
constexpr float kAutorepeatDelay = 0.45f;
constexpr float kAutorepeatInterval = 0.15f;
// Ticks before the auto-repeat steps on every tick; until then every third tick steps.
constexpr int kAutorepeatSlowTicks = 12;

}  // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite) {
    return createOrNull<ControlStepper>(
        [&](ControlStepper* s) { return s->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite); });
}

ControlStepper::ControlStepper() = default;

ControlStepper::~ControlStepper() {
    // Comes first so that no tick can reach a stepper whose labels and sprites have been released.
    unscheduleAllSelectors();
    STAGE_SAFE_RELEASE(_minusSprite);
    STAGE_SAFE_RELEASE(_plusSprite);
    STAGE_SAFE_RELEASE(_minusLabel);
    STAGE_SAFE_RELEASE(_plusLabel);
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite) {
    if (!Control::init()) return false;
    if (!minusSprite || !plusSprite) {
        log("ControlStepper: a sprite is missing (minus %p, plus %p)", static_cast<void*>(minusSprite),
            static_cast<void*>(plusSprite));
        return false;
    }
    _autorepeat = true;
    _continuous = true;
    _minimumValue = 0;
    _maximumValue = 100;
    _value = 0;
    _stepValue = 1;
    _wraps = false;
    ignoreAnchorPointForPosition(false);

    const Size minus = minusSprite->getContentSize();
    const Size plus = plusSprite->getContentSize();
    setMinusSprite(minusSprite);
    minusSprite->setPosition(Vec2(minus.width / 2, minus.height / 2));
    addChild(minusSprite);
    setMinusLabel(Label::createWithSystemFont("-", "CourierNewPSMT", 40));
    if (_minusLabel) {
        // The value starts at the minimum, so minus begins dim and plus dark, as
        // setValueWithSendingEvent would colour them; it is not called here, and no event is sent.
        _minusLabel->setColor(kStepperLabelDim);
        _minusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _minusLabel->setPosition(Vec2(minus.width / 2, minus.height / 2));
        // The label is a child of its half, which is why its position is the centre of that sprite
        // and not of the stepper.
        minusSprite->addChild(_minusLabel);
    }

    setPlusSprite(plusSprite);
    // The plus half begins where the minus half ends: with widths 60 and 80 its centre is at x 100
    // and the stepper is 140 wide.
    plusSprite->setPosition(Vec2(minus.width + plus.width / 2, minus.height / 2));
    addChild(plusSprite);
    setPlusLabel(Label::createWithSystemFont("+", "CourierNewPSMT", 40));
    if (_plusLabel) {
        _plusLabel->setColor(kStepperLabelDark);
        _plusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _plusLabel->setPosition(Vec2(plus.width / 2, plus.height / 2));
        plusSprite->addChild(_plusLabel);
    }

    const Rect both = ControlUtils::RectUnion(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    setContentSize(Size(minus.width + plus.width, both.size.height));
    return true;
}

void ControlStepper::setWraps(bool wraps) {
    _wraps = wraps;
    if (_wraps) {
        // While wrapping, both directions stay open at the bounds, so neither label is dim.
        // setValueWithSendingEvent leaves the labels alone in that mode, so they are set here;
        // when wrapping is turned off, the setValue below colours them again.
        if (_minusLabel) _minusLabel->setColor(kStepperLabelDark);
        if (_plusLabel) _plusLabel->setColor(kStepperLabelDark);
    }
    setValue(_value);
}

void ControlStepper::setMinimumValue(double minimum) {
    if (!acceptedNumber(minimum, "ControlStepper", "minimum")) return;
    _minimumValue = minimum;
    // Brings the value into the new range and sends the event even if it stays the same. With
    // value 3 and a new minimum of 5 it becomes 5, or the maximum when wrapping.
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximum) {
    if (!acceptedNumber(maximum, "ControlStepper", "maximum")) return;
    _maximumValue = maximum;
    setValue(_value);
}

void ControlStepper::setStepValue(double step) {
    if (!acceptedNumber(step, "ControlStepper", "step")) return;
    _stepValue = step;
}

void ControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

void ControlStepper::setValueWithSendingEvent(double value, bool send) {
    if (!acceptedNumber(value, "ControlStepper", "value")) return;
    if (value < _minimumValue) {
        // Wrapping lands on the opposite bound and drops the excess: in 0 to 100, going from 98 by
        // a step of 5 gives 0, not 3.
        value = _wraps ? _maximumValue : _minimumValue;
    } else if (value > _maximumValue) {
        value = _wraps ? _minimumValue : _maximumValue;
    }
    _value = value;
    if (!_wraps) {
        // Exact comparison works because a clamped value is a copy of the bound itself.
        if (_minusLabel) _minusLabel->setColor(value == _minimumValue ? kStepperLabelDim : kStepperLabelDark);
        if (_plusLabel) _plusLabel->setColor(value == _maximumValue ? kStepperLabelDim : kStepperLabelDark);
    }
    if (send) sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlStepper::setMinusSprite(Sprite* sprite) { assignRetained(_minusSprite, sprite); }
void ControlStepper::setPlusSprite(Sprite* sprite) { assignRetained(_plusSprite, sprite); }
void ControlStepper::setMinusLabel(Label* label) { assignRetained(_minusLabel, label); }
void ControlStepper::setPlusLabel(Label* label) { assignRetained(_plusLabel, label); }

void ControlStepper::startAutorepeat() {
    // update counts before it tests, so the first tick is number 0 and steps straight away.
    _autorepeatCount = -1;
    schedule(STAGE_SCHEDULE_SELECTOR(ControlStepper::update), kAutorepeatInterval, kRepeatForever, kAutorepeatDelay);
}

void ControlStepper::stopAutorepeat() { unschedule(STAGE_SCHEDULE_SELECTOR(ControlStepper::update)); }

void ControlStepper::update(float) {
    _autorepeatCount++;
    // Steps fall on ticks 0, 3, 6 and 9, which is one every 0.45 seconds, and from tick 12 on
    // every tick, 0.15 seconds apart.
    if (_autorepeatCount < kAutorepeatSlowTicks && _autorepeatCount % 3 != 0) return;
    // A step that does not move forward would only resend the same value.
    if (!(_stepValue > 0)) return;
    // _continuous decides only whether these repeated steps send the event; the step made on
    // release sends it regardless.
    if (_touchedPart == Part::MINUS)
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    else if (_touchedPart == Part::PLUS)
        setValueWithSendingEvent(_value + _stepValue, _continuous);
}

void ControlStepper::updateLayoutUsingTouchLocation(const Vec2& location) {
    const float minusWidth = _minusSprite ? _minusSprite->getContentSize().width : 0;
    Color3B minusColor = Color3B::WHITE;
    Color3B plusColor = Color3B::WHITE;
    // A half is chosen only while the value can still move its way. At 0 in a range of 0 to 100,
    // touching minus gives NONE: no grey tint, and the ticks do nothing. An x equal to the minus
    // width belongs to plus.
    if (location.x < minusWidth && _value > _minimumValue) {
        _touchedPart = Part::MINUS;
        minusColor = Color3B::GRAY;
    } else if (location.x >= minusWidth && _value < _maximumValue) {
        _touchedPart = Part::PLUS;
        plusColor = Color3B::GRAY;
    } else {
        _touchedPart = Part::NONE;
    }
    if (_minusSprite) _minusSprite->setColor(minusColor);
    if (_plusSprite) _plusSprite->setColor(plusColor);
}

void ControlStepper::releaseParts() {
    _touchedPart = Part::NONE;
    if (_minusSprite) _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite) _plusSprite->setColor(Color3B::WHITE);
    if (_autorepeat) stopAutorepeat();
}

bool ControlStepper::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    // The half is chosen before the timer starts, since update reads it. The value itself does not
    // change yet.
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    if (_autorepeat) startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event*) {
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // Starts the repeat only when the touch comes back in. Without the flag each small move
        // would reset the tick count, and the fast phase would not be reached.
        if (!_touchInsideFlag) {
            _touchInsideFlag = true;
            if (_autorepeat) startAutorepeat();
        }
    } else {
        _touchInsideFlag = false;
        releaseParts();
    }
}

void ControlStepper::onTouchEnded(Touch* touch, Event*) {
    if (_minusSprite) _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite) _plusSprite->setColor(Color3B::WHITE);
    if (_autorepeat) stopAutorepeat();
    if (isTouchInside(touch)) {
        const float minusWidth = _minusSprite ? _minusSprite->getContentSize().width : 0;
        // The half is taken from where the touch was lifted, not from _touchedPart, so a wrapping
        // stepper at its minimum still goes round to the maximum. After a long press this adds one
        // step to those already repeated.
        setValue(getTouchLocation(touch).x < minusWidth ? _value - _stepValue : _value + _stepValue);
    }
}

void ControlStepper::onTouchCancelled(Touch*, Event*) {
    _touchInsideFlag = false;
    // Unlike a lifted touch, a cancelled one makes no final step; steps already repeated are kept.
    releaseParts();
}

}  // namespace stage::extension
