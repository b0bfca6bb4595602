/*
 * Builds, extends and copies frame lists while keeping a running total of delay units beside them.
 * The factories allocate, initialise and autorelease; the add functions all end in
 * addSpriteFrame(), which wraps a sprite frame in an AnimationFrame of one unit. The total matters
 * because the length of a loop is computed from it, not from the frames themselves.
 */
#include "stage/actions/Animation.h"

#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/SpriteFrame.h"

#include <new>

namespace stage {

Animation* Animation::create() {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) return nullptr;
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) return nullptr;
    animation->initWithSpriteFrames(frames, delay, loops);
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) return nullptr;
    animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* frame : frames) {
        _frames.pushBack(AnimationFrame::create(frame, 1, ValueMap()));
        // Raised by the same one unit the frame was created with, so total and frames stay in
        // step. Four frames at a delay of 0.25 make a loop of one second.
        _totalDelayUnits++;
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    setFrames(frames);
    // Setting the frames leaves the total alone, so it is summed here. The sum is added to what is
    // already there, which relies on a new object whose total is 0. Units 1, 2 and 1 at 0.5
    // seconds a unit give a loop of 2 seconds.
    for (AnimationFrame* frame : _frames) _totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    _frames.pushBack(AnimationFrame::create(frame, 1, ValueMap()));
    _totalDelayUnits++;
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
    Texture2D* texture = addImageToCurrentCache(filename);
    // An image that cannot be loaded adds no frame.
    if (texture == nullptr) return;
    Rect rect;
    rect.size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) return nullptr;
    // The clone sums the units its frames have now, so its total can differ from this one's if a
    // shared frame's delay units were changed after it was added.
    animation->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    animation->setRestoreOriginalFrame(_restoreOriginalFrame);
    animation->autorelease();
    return animation;
}

}  // namespace stage
