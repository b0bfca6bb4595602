/*
 * Turns a horizontal touch position into a value, and the value back into the place of the thumb
 * and the length of the progress image. A touch is clamped to the background's width by
 * locationFromTouch, scaled and held to the allowed values by valueForLocation, then handed to
 * setValue, which clamps to the bounds, lays out the sprites and sends the event. The allowed
 * values restrict touches only; a direct setValue call answers to the bounds alone. Two thumbs
 * move together and take turns being visible, the selected one during a drag.
 */
#include "stage/extension/ControlSlider.h"

#include "stage/extension/ControlCreation.h"
#include "stage/extension/ControlUtils.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Sprite.h"

#include <algorithm>
#include <cmath>

namespace stage::extension {

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile) {
    return create(Sprite::create(backgroundFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile, const std::string& selectedThumbFile) {
    return create(Sprite::create(backgroundFile), Sprite::create(progressFile), Sprite::create(thumbFile),
                  Sprite::create(selectedThumbFile));
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb) {
    return createKeepingHalfMade<ControlSlider>([&](ControlSlider* s) { return s->initWithSprites(background, progress, thumb); });
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb) {
    return createKeepingHalfMade<ControlSlider>(
        [&](ControlSlider* s) { return s->initWithSprites(background, progress, thumb, selectedThumb); });
}

ControlSlider::ControlSlider() = default;

ControlSlider::~ControlSlider() {
    STAGE_SAFE_RELEASE(_thumbSprite);
    STAGE_SAFE_RELEASE(_selectedThumbSprite);
    STAGE_SAFE_RELEASE(_progressSprite);
    STAGE_SAFE_RELEASE(_backgroundSprite);
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb) {
    Sprite* selected = nullptr;
    if (thumb) {
        // A second sprite over the same part of the texture, because both thumbs are children that
        // show in turn. Without a thumb it stays null, and the overload with four sprites logs and
        // refuses.
        selected = Sprite::createWithTexture(thumb->getTexture(), thumb->getTextureRect());
        if (selected) selected->setColor(Color3B::GRAY);
    }
    return initWithSprites(background, progress, thumb, selected);
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb) {
    if (!Control::init()) return false;
    if (!background || !progress || !thumb || !selectedThumb) {
        log("ControlSlider: a sprite is missing (background %p, progress %p, thumb %p, selected thumb %p)",
            static_cast<void*>(background), static_cast<void*>(progress), static_cast<void*>(thumb),
            static_cast<void*>(selectedThumb));
        return false;
    }
    ignoreAnchorPointForPosition(false);
    // All four members must be set before setValue(0) at the end, since needsLayout does nothing
    // while one is missing.
    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);
    setSelectedThumbSprite(selectedThumb);

    // Measured before the sprites are moved below, as the union depends on their current
    // positions. A 200 by 20 background and a 30 by 40 thumb centred on the same point give 200 by
    // 40, so the middle is at 20.
    setContentSize(ControlUtils::RectUnion(background->getBoundingBox(), thumb->getBoundingBox()).size);
    const float middle = _contentSize.height / 2;
    background->setAnchorPoint(Vec2(0.5f, 0.5f));
    background->setPosition(Vec2(_contentSize.width / 2, middle));
    addChild(background);
    // Anchored at its left edge so that the image grows to the right when needsLayout changes its
    // width.
    progress->setAnchorPoint(Vec2(0, 0.5f));
    progress->setPosition(Vec2(0, middle));
    addChild(progress);
    thumb->setPosition(Vec2(0, middle));
    addChild(thumb);
    selectedThumb->setPosition(Vec2(0, middle));
    selectedThumb->setVisible(false);
    addChild(selectedThumb);

    _minimumValue = 0;
    _maximumValue = 1;
    _minimumAllowedValue = 0;
    _maximumAllowedValue = 1;
    setValue(0);
    return true;
}

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlSlider::setValue(float value) {
    if (!acceptedNumber(value, "ControlSlider", "value")) return;
    _value = std::min(std::max(value, _minimumValue), _maximumValue);
    // The layout comes before the event, so a listener finds the thumb already at the new value.
    // The event goes out even when the value did not change.
    needsLayout();
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float value) {
    if (!acceptedNumber(value, "ControlSlider", "minimum", true)) return;
    _minimumValue = value;
    // Replaces an earlier allowed minimum, so a narrower limit has to be set after the bound, not
    // before it.
    _minimumAllowedValue = value;
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1;
    // Clamps the old value to the new bounds: from 0 to 1 with value 0, a minimum of 5 gives
    // bounds 5 to 6 and value 5.
    setValue(_value);
}

void ControlSlider::setMaximumValue(float value) {
    if (!acceptedNumber(value, "ControlSlider", "maximum", true)) return;
    _maximumValue = value;
    // As with the minimum, an allowed maximum set earlier is lost here.
    _maximumAllowedValue = value;
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1;
    setValue(_value);
}

void ControlSlider::setMinimumAllowedValue(float value) {
    if (!acceptedNumber(value, "ControlSlider", "minimum allowed value")) return;
    // The current value is left alone and no event is sent; the limit takes effect the next time a
    // touch chooses a value.
    _minimumAllowedValue = value;
}

void ControlSlider::setMaximumAllowedValue(float value) {
    if (!acceptedNumber(value, "ControlSlider", "maximum allowed value")) return;
    _maximumAllowedValue = value;
}

void ControlSlider::setThumbSprite(Sprite* sprite) { assignRetained(_thumbSprite, sprite); }
void ControlSlider::setSelectedThumbSprite(Sprite* sprite) { assignRetained(_selectedThumbSprite, sprite); }
void ControlSlider::setProgressSprite(Sprite* sprite) { assignRetained(_progressSprite, sprite); }
void ControlSlider::setBackgroundSprite(Sprite* sprite) { assignRetained(_backgroundSprite, sprite); }

bool ControlSlider::isTouchInside(Touch* touch) {
    if (!_parent || !touch) return false;
    // Tested in the parent's space, where the bounding box is expressed; a slider without a parent
    // accepts no touch.
    const Vec2 location = _parent->convertToNodeSpace(touch->getLocation());
    Rect box = getBoundingBox();
    if (_thumbSprite) {
        const float thumbWidth = _thumbSprite->getContentSize().width;
        // The thumb is centred on the ends of the bar and sticks out by half its width. A box from
        // 100 to 300 with a 30 wide thumb accepts 85 to 315.
        box.size.width += thumbWidth;
        box.origin.x -= thumbWidth / 2;
    }
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
    Vec2 location = getTouchLocation(touch);
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0;
    location.x = std::min(std::max(location.x, 0.0f), width);
    return location;
}

float ControlSlider::valueForLocation(const Vec2& location) const {
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0;
    // On a 200 wide background with bounds 0 to 10, x 150 gives 7.5; an allowed maximum of 6 then
    // makes it 6. The width test avoids dividing by zero and yields the minimum.
    const float fraction = width > 0 ? location.x / width : 0;
    float value = _minimumValue + fraction * (_maximumValue - _minimumValue);
    value = std::min(value, _maximumAllowedValue);
    return std::max(value, _minimumAllowedValue);
}

bool ControlSlider::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event*) { sliderMoved(locationFromTouch(touch)); }

// The location is not used: sliderEnded reads the value from where the thumb stands.
void ControlSlider::onTouchEnded(Touch*, Event*) { sliderEnded(Vec2::ZERO); }

void ControlSlider::onTouchCancelled(Touch* touch, Event* event) { onTouchEnded(touch, event); }

void ControlSlider::sliderBegan(const Vec2& location) {
    setSelected(true);
    if (_thumbSprite) _thumbSprite->setVisible(false);
    if (_selectedThumbSprite) _selectedThumbSprite->setVisible(true);
    // The value follows the touch from the first contact, so the thumb jumps to it without waiting
    // for a move.
    setValue(valueForLocation(location));
}

void ControlSlider::sliderMoved(const Vec2& location) { setValue(valueForLocation(location)); }

void ControlSlider::sliderEnded(const Vec2&) {
    // Reads the value back from the thumb, so one set by code during the drag is brought within
    // the allowed values. It has to run before setSelected(false), which would make the test fail;
    // listeners thus get this last event while the slider still counts as selected.
    if (isSelected() && _thumbSprite) setValue(valueForLocation(_thumbSprite->getPosition()));
    if (_thumbSprite) _thumbSprite->setVisible(true);
    if (_selectedThumbSprite) _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

void ControlSlider::needsLayout() {
    if (!_thumbSprite || !_selectedThumbSprite || !_progressSprite || !_backgroundSprite) return;
    const float range = _maximumValue - _minimumValue;
    const float fraction = range > 0 ? (_value - _minimumValue) / range : 0;
    const float x = fraction * _backgroundSprite->getContentSize().width;
    _thumbSprite->setPosition(Vec2(x, _thumbSprite->getPositionY()));
    _selectedThumbSprite->setPosition(Vec2(x, _selectedThumbSprite->getPositionY()));
    Rect rect = _progressSprite->getTextureRect();
    // Crops the image instead of stretching it: a fraction of 0.25 over a 200 wide background
    // shows its first 50 units. The length comes from the background, so the progress image should
    // be as wide as that.
    rect.size.width = x;
    _progressSprite->setTextureRect(rect, _progressSprite->isTextureRectRotated(), rect.size);
}

}  // namespace stage::extension
