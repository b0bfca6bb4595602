/*
 * Draws a switch as a strip of on part, off part and thumb that slides behind a mask-shaped
 * stencil. One number, the slider position, determines where the strip lies: setSliderXPosition
 * clamps and stores it, then needsLayout derives the part positions from it. Drags and tweens both
 * arrive through that setter. The parts are children of the clipping node and are also retained
 * here, so that the layout can reach them directly.
 */
#include "stage/extension/ControlSwitchSprite.h"

#include "stage/extension/ControlCreation.h"
#include "stage/foundation/Log.h"
#include "stage/renderer/Texture2D.h"
#include "stage/scene/ClippingNode.h"
#include "stage/text/Label.h"

#include <algorithm>

namespace stage::extension {

namespace {

// Where the stencil keeps a pixel of the mask.
constexpr float kSwitchMaskAlphaThreshold = 0.1f;

}  // namespace

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    return createKeepingHalfMade<ControlSwitchSprite>([&](ControlSwitchSprite* s) {
        return s->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

ControlSwitchSprite::ControlSwitchSprite() = default;

// Drops this object's own references; the labels may be null, as may everything after a failed
// init.
ControlSwitchSprite::~ControlSwitchSprite() {
    STAGE_SAFE_RELEASE(_onSprite);
    STAGE_SAFE_RELEASE(_offSprite);
    STAGE_SAFE_RELEASE(_thumbSprite);
    STAGE_SAFE_RELEASE(_onLabel);
    STAGE_SAFE_RELEASE(_offLabel);
    STAGE_SAFE_RELEASE(_maskTexture);
    STAGE_SAFE_RELEASE(_clipperStencil);
}

bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite || !maskSprite->getTexture()) {
        log("ControlSwitchSprite: a sprite is missing (mask %p, on %p, off %p, thumb %p)",
            static_cast<void*>(maskSprite), static_cast<void*>(onSprite), static_cast<void*>(offSprite),
            static_cast<void*>(thumbSprite));
        // An empty sprite: it draws nothing and every operation stays harmless.
        Sprite::init();
        return false;
    }
    if (!Sprite::initWithTexture(maskSprite->getTexture())) return false;
    _onPosition = 0;
    // The off position is where the thumb's left edge meets x 0. With an on part 80 wide and a
    // thumb 40 wide it is 20 - 80 = -60, and the thumb's centre then lies at 80 - 60 = 20.
    _offPosition = thumbSprite->getContentSize().width / 2 - onSprite->getContentSize().width;
    _sliderXPosition = _onPosition;
    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);

    auto* clipper = ClippingNode::create();
    clipper->setAlphaThreshold(kSwitchMaskAlphaThreshold);
    // A second sprite on the mask's texture serves as the stencil, so the caller's mask sprite is
    // not put into the tree.
    assignRetained(_clipperStencil, Sprite::createWithTexture(maskSprite->getTexture()));
    clipper->setStencil(_clipperStencil);
    clipper->addChild(onSprite);
    clipper->addChild(offSprite);
    if (onLabel) clipper->addChild(onLabel);
    if (offLabel) clipper->addChild(offLabel);
    // Added last so that the thumb is drawn over both parts and their labels.
    clipper->addChild(thumbSprite);
    addChild(clipper);

    // Has to come before needsLayout, which returns without placing anything while the mask
    // texture is null.
    setMaskTexture(maskSprite->getTexture());
    setContentSize(_maskTexture->getContentSize());
    needsLayout();
    return true;
}

void ControlSwitchSprite::updateTweenAction(float value, const std::string&) { setSliderXPosition(value); }

void ControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
    // With a range of -60 to 0, a value of -75 becomes -60 and 12 becomes 0, so a drag past either
    // end stops there.
    if (sliderXPosition <= _offPosition) {
        sliderXPosition = _offPosition;
    } else if (sliderXPosition >= _onPosition) {
        sliderXPosition = _onPosition;
    }
    // Not a number stays where it was.
    if (sliderXPosition != sliderXPosition) return;
    _sliderXPosition = sliderXPosition;
    needsLayout();
}

void ControlSwitchSprite::needsLayout() {
    // After a failed init these pointers are null, and the layout becomes a no-op.
    if (!_onSprite || !_offSprite || !_thumbSprite || !_maskTexture || !_clipperStencil) return;
    const float s = _sliderXPosition;
    const Size on = _onSprite->getContentSize();
    const Size off = _offSprite->getContentSize();
    const Size mask = _maskTexture->getContentSize();
    const float thumbWidth = _thumbSprite->getContentSize().width;
    // The on part's right edge, the off part's left edge and the thumb's centre share x = on.width
    // + s, so the thumb covers the seam at every slider position. For on and off parts 80 wide and
    // s = -60, the centres are -20 for on, 60 for off and 20 for the thumb.
    _onSprite->setPosition(Vec2(on.width / 2 + s, on.height / 2));
    _offSprite->setPosition(Vec2(on.width + off.width / 2 + s, off.height / 2));
    _thumbSprite->setPosition(Vec2(on.width + s, mask.height / 2));
    _clipperStencil->setPosition(Vec2(mask.width / 2, mask.height / 2));
    if (_onLabel) {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Each label is shifted a sixth of the thumb's width away from the seam, on to the left
        // and off to the right: 7 for a thumb 42 wide.
        _onLabel->setPosition(Vec2(_onSprite->getPositionX() - thumbWidth / 6, on.height / 2));
    }
    if (_offLabel) {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(Vec2(_offSprite->getPositionX() + thumbWidth / 6, off.height / 2));
    }
    setFlippedY(true);
}

// These setters only swap the retained reference. They neither change the clipping node's children
// nor place the new part, so a caller replacing one has to do both.
void ControlSwitchSprite::setMaskTexture(Texture2D* texture) { assignRetained(_maskTexture, texture); }
void ControlSwitchSprite::setOnSprite(Sprite* sprite) { assignRetained(_onSprite, sprite); }
void ControlSwitchSprite::setOffSprite(Sprite* sprite) { assignRetained(_offSprite, sprite); }
void ControlSwitchSprite::setThumbSprite(Sprite* sprite) { assignRetained(_thumbSprite, sprite); }
void ControlSwitchSprite::setOnLabel(Label* label) { assignRetained(_onLabel, label); }
void ControlSwitchSprite::setOffLabel(Label* label) { assignRetained(_offLabel, label); }

}  // namespace stage::extension
