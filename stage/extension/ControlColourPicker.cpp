/*
 * Builds a colour panel from a background and two sub-pickers, with one HSV value as the state
 * they share. When a sub-picker reports VALUE_CHANGED, its handler copies the changed components
 * into _hsv, stores the resulting RGB as the node colour and sends this control's own event. A
 * colour set through setColor runs the other way, from RGB to _hsv and then out to both
 * sub-pickers. The sub-picker pointers are null until init fills them, so the methods check them
 * first.
 */
#include "stage/extension/ControlColourPicker.h"

#include "stage/extension/ControlCreation.h"
#include "stage/extension/ControlHuePicker.h"
#include "stage/extension/ControlSaturationBrightnessPicker.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteBatchNode.h"
#include "stage/scene/SpriteFrameCache.h"

#include <new>

namespace stage::extension {

namespace {

// Every sprite of the panel fits the batch.
constexpr ssize_t kColourSheetCapacity = 29;
// Where the two pickers start from the panel's lower-left corner.
constexpr float kHuePickerOffset = 8;
constexpr float kSquarePickerOffset = 28;

}  // namespace

ControlColourPicker* ControlColourPicker::create() {
    // The result of init is dropped here, so callers can receive a control whose sub-pickers are
    // null.
    return createKeepingHalfMade<ControlColourPicker>([](ControlColourPicker* p) { return p->init(); });
}

ControlColourPicker::ControlColourPicker() = default;

ControlColourPicker::~ControlColourPicker() {
    // A picker kept alive elsewhere must not call back into this control.
    if (_huePicker) _huePicker->removeTargetWithActionForControlEvents(this, nullptr, EventType::VALUE_CHANGED);
    if (_colourPicker) _colourPicker->removeTargetWithActionForControlEvents(this, nullptr, EventType::VALUE_CHANGED);
    STAGE_SAFE_RELEASE(_background);
    STAGE_SAFE_RELEASE(_huePicker);
    STAGE_SAFE_RELEASE(_colourPicker);
}

bool ControlColourPicker::init() {
    if (!Control::init()) return false;
    // The frames must be cached before the sprites below are looked up by frame name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheetPlist);
    SpriteBatchNode* sheet = SpriteBatchNode::create(kSheetImage, kColourSheetCapacity);
    if (!sheet) {
        log("ControlColourPicker: no sprite sheet '%s'", kSheetImage);
        return false;
    }
    addChild(sheet);
    _hsv = HSV{0, 0, 0};
    setBackground(ControlUtils::addSpriteToTargetWithPosAndAnchor("menuColourPanelBackground.png", sheet, Vec2::ZERO,
                                                                  Vec2(0.5f, 0.5f)));
    if (!_background) {
        log("ControlColourPicker: the sheet has no panel frame");
        return false;
    }
    const Size panel = _background->getContentSize();
    // The background is anchored at its centre, so half its size is taken off to reach the
    // lower-left corner. With the sprite at (0, 0) and a 200 by 200 panel, the corner is (-100,
    // -100), the hue picker starts at (-92, -92) and the square at (-72, -72).
    const Vec2 corner = _background->getPosition() - Vec2(panel.width / 2, panel.height / 2);

    // Each kept with the one reference it is made with.
    _huePicker = new (std::nothrow) ControlHuePicker();
    // The sprites go into the batch node, while the picker itself becomes a child of this control
    // further down.
    if (_huePicker) _huePicker->initWithTargetAndPos(sheet, corner + Vec2(kHuePickerOffset, kHuePickerOffset));
    _colourPicker = new (std::nothrow) ControlSaturationBrightnessPicker();
    if (_colourPicker)
        _colourPicker->initWithTargetAndPos(sheet, corner + Vec2(kSquarePickerOffset, kSquarePickerOffset));
    if (!_huePicker || !_colourPicker) return false;

    _huePicker->addTargetWithActionForControlEvents(
        this, STAGE_CONTROL_SELECTOR(ControlColourPicker::hueSliderValueChanged), EventType::VALUE_CHANGED);
    _colourPicker->addTargetWithActionForControlEvents(
        this, STAGE_CONTROL_SELECTOR(ControlColourPicker::colourSliderValueChanged), EventType::VALUE_CHANGED);
    updateHueAndControlPicker();
    addChild(_huePicker);
    addChild(_colourPicker);
    setContentSize(panel);
    return true;
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker) {
    assignRetained(_colourPicker, picker);
}
void ControlColourPicker::setHuePicker(ControlHuePicker* picker) { assignRetained(_huePicker, picker); }
void ControlColourPicker::setBackground(Sprite* sprite) { assignRetained(_background, sprite); }

void ControlColourPicker::setColor(const Color3B& colour) {
    Node::setColor(colour);
    // Bytes are scaled to the 0 to 1 range first, so 51 becomes 0.2. All three HSV components are
    // replaced, including a hue picked earlier.
    _hsv = ControlUtils::HSVfromRGB(RGBA{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1.0});
    updateHueAndControlPicker();
}

void ControlColourPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_huePicker) _huePicker->setEnabled(enabled);
    if (_colourPicker) _colourPicker->setEnabled(enabled);
}

bool ControlColourPicker::onTouchBegan(Touch*, Event*) { return false; }

void ControlColourPicker::hueSliderValueChanged(Ref* sender, EventType) {
    auto* picker = dynamic_cast<ControlHuePicker*>(sender);
    if (!picker) return;
    _hsv.h = picker->getHue();
    // Calls the base setter because this class's own setColor would derive _hsv again from the
    // rounded RGB bytes, and a grey or black would lose the hue just picked.
    Node::setColor(colourOfRGBA(ControlUtils::RGBfromHSV(_hsv)));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    // Listeners have already run and may have called setColor, so _hsv is read afresh here. setHue
    // sends no event, so this does not call the handler again.
    if (_huePicker) _huePicker->setHue(static_cast<float>(_hsv.h));
    if (_colourPicker) _colourPicker->updateWithHSV(_hsv);
}

void ControlColourPicker::colourSliderValueChanged(Ref* sender, EventType) {
    auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!picker) return;
    _hsv.s = picker->getSaturation();
    _hsv.v = picker->getBrightness();
    // The hue is unchanged, so the ring needs no update; the base setter keeps _hsv exact here
    // too.
    Node::setColor(colourOfRGBA(ControlUtils::RGBfromHSV(_hsv)));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

void ControlColourPicker::updateHueAndControlPicker() {
    if (_huePicker) _huePicker->setHue(static_cast<float>(_hsv.h));
    if (_colourPicker) {
        _colourPicker->updateWithHSV(_hsv);
        _colourPicker->updateDraggerWithHSV(_hsv);
    }
}

}  // namespace stage::extension
