/*
 * Places the four sprites of the square in a target node and translates between a point in that
 * node and a saturation and brightness pair. Touches pass through checkSliderPosition, which turns
 * away points outside the disc, then updateSliderPosition, which moves the handle and stores both
 * numbers before the event goes out. updateDraggerWithHSV comes from the other side: it computes
 * the point for a colour and uses the same updateSliderPosition, without an event. All positions
 * are offset by the start position given at init.
 */
#include "stage/extension/ControlSaturationBrightnessPicker.h"

#include "stage/extension/ControlCreation.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Sprite.h"

#include <algorithm>
#include <cmath>

namespace stage::extension {

namespace {

// Where the box starts inside the square's picture.
constexpr int kSaturationBoxPos = 35;

uint8_t channelOf(double value) {
    const double scaled = value * 255.0;
    // Written as a negated test so that NaN also gives 0; casting NaN or an out-of-range number to
    // uint8_t is undefined. A channel of 0.5 scales to 127.5 and becomes 127.
    if (!(scaled > 0)) return 0;
    return scaled >= 255.0 ? 255 : static_cast<uint8_t>(scaled);
}

}  // namespace

Color3B colourOfRGBA(const RGBA& rgba) { return Color3B(channelOf(rgba.r), channelOf(rgba.g), channelOf(rgba.b)); }

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, const Vec2& pos) {
    return createKeepingHalfMade<ControlSaturationBrightnessPicker>(
        [&](ControlSaturationBrightnessPicker* p) { return p->initWithTargetAndPos(target, pos); });
}

ControlSaturationBrightnessPicker::ControlSaturationBrightnessPicker() = default;

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() {
    removeAllChildrenWithCleanup(true);
    // The sprites belong to the target, so the pointers are dropped without a release.
    _background = _overlay = _shadow = _slider = nullptr;
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, const Vec2& pos) {
    if (!Control::init()) return false;
    _background = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerBackground.png", target, pos, Vec2::ZERO);
    _overlay = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerOverlay.png", target, pos, Vec2::ZERO);
    _shadow = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerShadow.png", target, pos, Vec2::ZERO);
    _slider = ControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, Vec2(0.5f, 0.5f));
    _startPos = pos;
    _boxPos = kSaturationBoxPos;
    // Half the picture's width: 200 gives a box of 100. It stays 0 without a background, which
    // makes updateSliderPosition return before dividing by it.
    _boxSize = _background ? static_cast<int>(_background->getContentSize().width * 0.5f) : 0;
    if (!_background || !_overlay || !_shadow || !_slider) {
        log("ControlSaturationBrightnessPicker: the square's frames are not cached");
        return false;
    }
    return true;
}

void ControlSaturationBrightnessPicker::updateWithHSV(const HSV& hsv) {
    if (_background) _background->setColor(colourOfRGBA(ControlUtils::RGBfromHSV(HSV{hsv.h, 1, 1})));
}

void ControlSaturationBrightnessPicker::updateDraggerWithHSV(const HSV& hsv) {
    // The inverse of the sums in updateSliderPosition. With the start at (0, 0), box offset 35 and
    // box size 100, saturation 0.25 and value 0.5 give (110, 85), which reads back as 0.25 and
    // 0.5.
    const float x = _startPos.x + _boxPos + _boxSize * (1.0f - static_cast<float>(hsv.s));
    const float y = _startPos.y + _boxPos + _boxSize * static_cast<float>(hsv.v);
    updateSliderPosition(Vec2(x, y));
}

void ControlSaturationBrightnessPicker::updateSliderPosition(Vec2 p) {
    if (!_background || !_slider || _boxSize <= 0 || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float limit = box.size.width * 0.5f;
    const float dx = p.x - centre.x;
    const float dy = p.y - centre.y;
    // Pulls an outside point back to the rim along its line to the centre. Touches out there were
    // already refused, so this serves points computed from a colour.
    if (std::sqrt(dx * dx + dy * dy) > limit) {
        const float angle = std::atan2(dy, dx);
        p = Vec2(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle));
    }
    _slider->setPosition(p);

    const float left = _startPos.x + _boxPos;
    const float bottom = _startPos.y + _boxPos;
    // The handle may stand in the disc but outside the box; only the copy used for the numbers is
    // clamped, after the handle has been placed.
    p.x = std::min(std::max(p.x, left), left + _boxSize - 1);
    p.y = std::min(std::max(p.y, bottom), bottom + _boxSize);
    _saturation = 1.0f - std::fabs((left - p.x) / _boxSize);
    _brightness = std::fabs((bottom - p.y) / _boxSize);
}

bool ControlSaturationBrightnessPicker::checkSliderPosition(const Vec2& location) {
    if (!_background) return false;
    const Rect box = _background->getBoundingBox();
    const Vec2 centre(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    // The negated comparison refuses a NaN distance too, while a point exactly on the rim is
    // accepted.
    if (!(std::sqrt(dx * dx + dy * dy) <= box.size.width * 0.5f)) return false;
    updateSliderPosition(location);
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    return true;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !isVisible()) return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event*) {
    // A move outside the disc changes nothing and sends nothing; the handle waits at its last
    // place until the touch comes back.
    checkSliderPosition(getTouchLocation(touch));
}

}  // namespace stage::extension
