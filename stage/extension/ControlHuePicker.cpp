/*
 * Turns touches on a ring into a hue from 0 to 360 degrees and keeps a handle sprite at the
 * matching angle. A touch is first tested against the ring's band, then converted to an angle
 * around the ring's centre, stored through setHue and announced as VALUE_CHANGED. Setting the hue
 * from code moves the handle in the same way but sends nothing, which lets an owner call setHue
 * from its own event handler.
 */
#include "stage/extension/ControlHuePicker.h"

#include "stage/extension/ControlCreation.h"
#include "stage/extension/ControlUtils.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Sprite.h"

#include <cmath>

namespace stage::extension {

namespace {

// The ring as the sheet draws it, in the picker's space.
constexpr double kRingCentreX = -10;
constexpr double kRingInnerRadius = 59;
constexpr double kRingOuterRadius = 80;
// How far inside the ring's box the handle runs.
constexpr float kHandleInset = 15;

}  // namespace

ControlHuePicker* ControlHuePicker::create(Node* target, const Vec2& pos) {
    return createKeepingHalfMade<ControlHuePicker>([&](ControlHuePicker* p) { return p->initWithTargetAndPos(target, pos); });
}

ControlHuePicker::ControlHuePicker() = default;

ControlHuePicker::~ControlHuePicker() {
    removeAllChildrenWithCleanup(true);
    STAGE_SAFE_RELEASE(_background);
    STAGE_SAFE_RELEASE(_slider);
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, const Vec2& pos) {
    if (!Control::init()) return false;
    setBackground(ControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos, Vec2::ZERO));
    setSlider(ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, Vec2(0.5f, 0.5f)));
    _startPos = pos;
    _hue = 0;
    _huePercentage = 0;
    if (!_background || !_slider) {
        log("ControlHuePicker: the ring's frames are not cached");
        return false;
    }
    // Starts at the middle of the left edge, the side that stands for hue 0; the next setHue
    // brings it kHandleInset inside the box.
    _slider->setPosition(Vec2(pos.x, pos.y + _background->getBoundingBox().size.height * 0.5f));
    return true;
}

void ControlHuePicker::setBackground(Sprite* sprite) { assignRetained(_background, sprite); }
void ControlHuePicker::setSlider(Sprite* sprite) { assignRetained(_slider, sprite); }

void ControlHuePicker::setHue(float hue) {
    _hue = hue;
    // setHuePercentage writes _hue again from the fraction, so the two fields stay in step
    // whichever setter is used.
    setHuePercentage(_hue / 360.0f);
}

bool ControlHuePicker::ringCentre(Vec2& centre) const {
    if (!_background) return false;
    const Rect box = _background->getBoundingBox();
    // The background is anchored at its lower-left corner, so _startPos plus half the box is the
    // middle.
    centre = Vec2(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    return true;
}

void ControlHuePicker::setHuePercentage(float percentage) {
    _huePercentage = percentage;
    _hue = percentage * 360.0f;
    Vec2 centre;
    if (!ringCentre(centre) || !_slider) return;
    const float radius = _background->getBoundingBox().size.width * 0.5f - kHandleInset;
    // Hue 0 lies at the left and grows anticlockwise. A percentage of 0.75 gives 270 - 180 = 90
    // degrees, straight up; with a box 100 wide the radius is 35, so the handle sits 35 above the
    // centre.
    const double angle = (static_cast<double>(percentage) * 360.0 - 180.0) * M_PI / 180.0;
    // A grey's hue is not a number: the handle stays where it was.
    if (!std::isfinite(angle)) return;
    _slider->setPosition(Vec2(centre.x + radius * static_cast<float>(std::cos(angle)),
                              centre.y + radius * static_cast<float>(std::sin(angle))));
}

void ControlHuePicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

bool ControlHuePicker::checkSliderPosition(const Vec2& location) {
    const double dx = static_cast<double>(location.x) - kRingCentreX;
    const double dy = location.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Both bounds are exclusive, and the negated form also rejects a distance that is not a
    // number. A touch at (60, 0) is 70 from the centre and counts; one at (40, 0) is 50 away and
    // does not.
    if (!(distance > kRingInnerRadius && distance < kRingOuterRadius)) return false;
    updateSliderPosition(location);
    return true;
}

void ControlHuePicker::updateSliderPosition(const Vec2& location) {
    Vec2 centre;
    if (!ringCentre(centre)) return;
    const double angle = std::atan2(location.y - centre.y, location.x - centre.x);
    // atan2 gives -180 to 180 degrees, so adding 180 yields 0 to 360, the inverse of the angle in
    // setHuePercentage. A touch straight above the centre gives 90 + 180 = 270.
    setHue(static_cast<float>(angle * 180.0 / M_PI + 180.0));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !isVisible() || !_background) return false;
    return checkSliderPosition(getTouchLocation(touch));
}

// While a drag is off the band, the hue and handle keep their last values and no event is sent;
// they follow again once it returns.
void ControlHuePicker::onTouchMoved(Touch* touch, Event*) { checkSliderPosition(getTouchLocation(touch)); }

}  // namespace stage::extension
