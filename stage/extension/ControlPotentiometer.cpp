/*
 * Turns circular drags around a progress timer into a value between two bounds. An accepted touch
 * only stores where it began; each move then measures the angle swept around the timer's centre
 * since the stored location, adds that share of the range to the value and stores the new
 * location. Drags, bound changes and outside callers all go through setValue, which clamps, turns
 * the timer and thumb to match and sends the event. The timer's position serves as the dial's
 * centre for both the hit test and the angles, so touches are refused until a timer is set.
 */
#include "stage/extension/ControlPotentiometer.h"

#include "stage/extension/ControlCreation.h"
#include "stage/foundation/Log.h"
#include "stage/scene/ProgressTimer.h"
#include "stage/scene/Sprite.h"

#include <algorithm>
#include <cmath>

namespace stage::extension {

ControlPotentiometer* ControlPotentiometer::create(const std::string& backgroundFile, const std::string& progressFile,
                                                   const std::string& thumbFile) {
    return createOrNull<ControlPotentiometer>([&](ControlPotentiometer* p) {
        Sprite* track = Sprite::create(backgroundFile);
        Sprite* thumb = Sprite::create(thumbFile);
        Sprite* progress = Sprite::create(progressFile);
        // A progress image that did not load leaves the timer null, and the initialiser then
        // refuses the set, so the caller gets null.
        ProgressTimer* timer = progress ? ProgressTimer::create(progress) : nullptr;
        return p->initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb);
    });
}

ControlPotentiometer::ControlPotentiometer() = default;

ControlPotentiometer::~ControlPotentiometer() {
    STAGE_SAFE_RELEASE(_thumbSprite);
    STAGE_SAFE_RELEASE(_progressTimer);
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite) {
    if (!Control::init()) return false;
    if (!trackSprite || !progressTimer || !thumbSprite) {
        log("ControlPotentiometer: a part is missing (track %p, progress timer %p, thumb %p)",
            static_cast<void*>(trackSprite), static_cast<void*>(progressTimer), static_cast<void*>(thumbSprite));
        return false;
    }
    // The members are filled before setValue(0) below, which skips a null timer or thumb and would
    // leave them unplaced.
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    thumbSprite->setPosition(progressTimer->getPosition());
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    setContentSize(trackSprite->getContentSize());
    // Written straight to the fields because each bound setter would send its own VALUE_CHANGED;
    // the setValue(0) below sends the only one.
    _minimumValue = 0;
    _maximumValue = 1;
    setValue(0);
    return true;
}

void ControlPotentiometer::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlPotentiometer::setValue(float value) {
    if (!acceptedNumber(value, "ControlPotentiometer", "value")) return;
    _value = std::min(std::max(value, _minimumValue), _maximumValue);
    const float range = _maximumValue - _minimumValue;
    // With bounds 10 to 30, a value of 15 gives 0.25: 25 percent on the timer and 90 degrees on
    // the thumb. The range is 0 before initialisation, and also when a bound is so large that
    // adding 1 to it is lost in a float, hence the guard on the division.
    const float fraction = range > 0 ? (_value - _minimumValue) / range : 0;
    if (_progressTimer) _progressTimer->setPercentage(fraction * 100.0f);
    if (_thumbSprite) _thumbSprite->setRotation(fraction * 360.0f);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlPotentiometer::setMinimumValue(float minimumValue) {
    if (!acceptedNumber(minimumValue, "ControlPotentiometer", "minimum", true)) return;
    _minimumValue = minimumValue;
    // From bounds 0 to 1, a minimum of 3 gives 3 to 4, and the value becomes 4.
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1;
    setValue(_maximumValue);
}

void ControlPotentiometer::setMaximumValue(float maximumValue) {
    if (!acceptedNumber(maximumValue, "ControlPotentiometer", "maximum", true)) return;
    _maximumValue = maximumValue;
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1;
    setValue(_minimumValue);
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite) { assignRetained(_thumbSprite, sprite); }

void ControlPotentiometer::setProgressTimer(ProgressTimer* timer) { assignRetained(_progressTimer, timer); }

bool ControlPotentiometer::isTouchInside(Touch* touch) {
    if (!_progressTimer || !touch) return false;
    const float distance = distanceBetweenPointAndPoint(_progressTimer->getPosition(), getTouchLocation(touch));
    // A 100 by 80 dial accepts touches less than 40 from the timer's position; the corners are
    // outside.
    return distance < std::min(_contentSize.width / 2, _contentSize.height / 2);
}

float ControlPotentiometer::distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2) const {
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    const Vec2& beginLineA, const Vec2& endLineA, const Vec2& beginLineB, const Vec2& endLineB) const {
    // Passing x before y to atan2 measures from the y axis, so a point straight to the right gives
    // 90. The difference is not folded and can reach 360 either way; potentiometerMoved folds it.
    const double a = std::atan2(endLineA.x - beginLineA.x, endLineA.y - beginLineA.y);
    const double b = std::atan2(endLineB.x - beginLineB.x, endLineB.y - beginLineB.y);
    return static_cast<float>((a - b) * 180.0 / M_PI);
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*) { potentiometerMoved(getTouchLocation(touch)); }

void ControlPotentiometer::onTouchEnded(Touch* touch, Event*) { potentiometerEnded(getTouchLocation(touch)); }

void ControlPotentiometer::onTouchCancelled(Touch* touch, Event* event) { onTouchEnded(touch, event); }

void ControlPotentiometer::potentiometerBegan(const Vec2&) {
    setSelected(true);
    if (_thumbSprite) _thumbSprite->setColor(Color3B::GRAY);
}

void ControlPotentiometer::potentiometerMoved(const Vec2& location) {
    if (!_progressTimer) return;
    const Vec2 centre = _progressTimer->getPosition();
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(centre, location, centre,
                                                                                     _previousLocation);
    // Takes the short way round when a move crosses the downward direction: from 170 to 190
    // degrees atan2 yields 170 and -170, a difference of -340, which becomes 20.
    if (angle > 180) angle -= 360;
    if (angle < -180) angle += 360;
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    // Stored even when setValue clamped the result, so turning back from an end moves the value at
    // once instead of first undoing the overshoot.
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(const Vec2&) {
    if (_thumbSprite) _thumbSprite->setColor(Color3B::WHITE);
    setSelected(false);
}

}  // namespace stage::extension
