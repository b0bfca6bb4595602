/*
 * Holds one reference to a sprite frame and its own copy of the user information; creation,
 * initialisation and cloning all pass through setSpriteFrame(), which keeps the reference count
 * right.
 */
#include "stage/actions/AnimationFrame.h"

#include "stage/scene/SpriteFrame.h"

#include <new>

namespace stage {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    auto* frame = new (std::nothrow) AnimationFrame();
    if (frame == nullptr) return nullptr;
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frame->autorelease();
    return frame;
}

AnimationFrame::~AnimationFrame() {
    if (_spriteFrame != nullptr) _spriteFrame->release();
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    // The argument may be this frame's own map, as getUserInfo() returns it; there is nothing to
    // copy then.
    if (&userInfo != &_userInfo) _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    // Retained before the old one is released: if both are the same object and this is its last
    // reference, the other order would destroy it.
    if (frame != nullptr) frame->retain();
    if (_spriteFrame != nullptr) _spriteFrame->release();
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const {
    // A frame without a sprite frame clones into one without.
    SpriteFrame* copy = _spriteFrame != nullptr ? _spriteFrame->clone() : nullptr;
    return create(copy, _delayUnits, _userInfo);
}

}  // namespace stage
