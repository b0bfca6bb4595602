/*
 * Builds and runs an instant action that keeps its own reference to a sprite frame, so the frame
 * is still there when the timeline reaches it.
 */
#include "stage/builder/SBSetSpriteFrame.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrame.h"

#include <new>

namespace builder {

SBSetSpriteFrame* SBSetSpriteFrame::create(stage::SpriteFrame* frame) {
    auto* action = new (std::nothrow) SBSetSpriteFrame();
    if (action) stage::setRetained(action->_spriteFrame, frame);
    return stage::autoreleaseOrDelete(action, action != nullptr);
}

SBSetSpriteFrame::~SBSetSpriteFrame() {
    // Gives back the reference taken in create; a null frame has none.
    if (_spriteFrame) _spriteFrame->release();
}

void SBSetSpriteFrame::update(float) {
    // A document can name a frame on any node: only sprites show one.
    auto* sprite = dynamic_cast<stage::Sprite*>(_target);
    if (sprite && _spriteFrame) sprite->setSpriteFrame(_spriteFrame);
}

SBSetSpriteFrame* SBSetSpriteFrame::clone() const { return create(_spriteFrame); }

// The frame shown before is not recorded, so the reverse shows this same one again.
SBSetSpriteFrame* SBSetSpriteFrame::reverse() const { return create(_spriteFrame); }

}  // namespace builder
