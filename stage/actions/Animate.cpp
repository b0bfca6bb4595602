#include "stage/actions/Animate.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/Animation.h"
#include "stage/scene/Director.h"
#include "stage/foundation/EventCustom.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrame.h"

#include <climits>
#include <cmath>
#include <new>

namespace stage {

const char* const AnimationFrameDisplayedNotification = "STAnimationFrameDisplayedNotification";

namespace {

// The loop a scaled time falls in, without the undefined conversion of values beyond
// the unsigned range (eased times can be negative or large).
unsigned int loopOf(float scaled) {
    if (!(scaled > 0)) return 0;
    if (scaled >= static_cast<float>(UINT_MAX)) return UINT_MAX;
    return static_cast<unsigned int>(scaled);
}

}  // namespace

Animate* Animate::create(Animation* animation) {
    auto* animate = new (std::nothrow) Animate();
    return autoreleaseOrDelete(animate, animate && animate->initWithAnimation(animation));
}

Animate::~Animate() {
    if (_animation) _animation->release();
    if (_origFrame) _origFrame->release();
    if (_frameDisplayedEvent) _frameDisplayedEvent->release();
}

bool Animate::initWithAnimation(Animation* animation) {
    if (animation == nullptr) return false;
    const float singleDuration = animation->getDuration();
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    if (_origFrame) _origFrame->release();
    _origFrame = nullptr;
    _executedLoops = 0;

    _splitTimes.clear();
    _splitTimes.reserve(static_cast<size_t>(animation->getFrames().size()));
    // Split point of frame i: the delay units before it over the total, in this order.
    const float newUnitOfTimeValue = singleDuration / animation->getTotalDelayUnits();
    float accumUnitsOfTime = 0;
    for (AnimationFrame* frame : animation->getFrames()) {
        _splitTimes.push_back((accumUnitsOfTime * newUnitOfTimeValue) / singleDuration);
        accumUnitsOfTime += frame->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation) { setRetained(_animation, animation); }

Animate* Animate::clone() const { return create(_animation->clone()); }

Animate* Animate::reverse() const {
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> newArray(frames.size());
    for (ssize_t i = frames.size() - 1; i >= 0; --i) {
        AnimationFrame* frame = frames.at(i);
        if (frame == nullptr) break;
        newArray.pushBack(frame->clone());
    }
    Animation* newAnim = Animation::create(newArray, _animation->getDelayPerUnit(), _animation->getLoops());
    newAnim->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(newAnim);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_origFrame) _origFrame->release();
    _origFrame = nullptr;
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (sprite && _animation->getRestoreOriginalFrame()) {
        _origFrame = sprite->getSpriteFrame();
        if (_origFrame) _origFrame->retain();
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    // No original frame is held when the restore flag was switched on after the start.
    if (sprite && _animation->getRestoreOriginalFrame() && _origFrame) sprite->setSpriteFrame(_origFrame);
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite) return;
    // At t = 1 the last loop shows all its remaining frames.
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());
        const unsigned int loopNumber = loopOf(t);
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            _executedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    // Frames added after initialisation have no split point and are never shown. The
    // bound is read again after each event: listeners run in between.
    for (int i = _nextFrame; i < frames.size() && static_cast<size_t>(i) < _splitTimes.size(); i++) {
        // Written so that a split point that is not a number stops the walk.
        if (!(_splitTimes[static_cast<size_t>(i)] <= t)) break;
        AnimationFrame* frame = frames.at(i);
        if (SpriteFrame* spriteFrame = frame->getSpriteFrame()) sprite->setSpriteFrame(spriteFrame);
        _nextFrame = i + 1;
        if (frame->getUserInfo().empty()) continue;
        postFrameDisplayed(frame->getUserInfo());
        // A listener that stopped or restarted this action ends this walk.
        if (_target != sprite || _nextFrame != i + 1) break;
    }
}

void Animate::postFrameDisplayed(const ValueMap& userInfo) {
    if (!_frameDisplayedEvent) _frameDisplayedEvent = new (std::nothrow) EventCustom(AnimationFrameDisplayedNotification);
    if (!_frameDisplayedEvent) return;
    _frameDisplayedEventInfo.target = _target;
    _frameDisplayedEventInfo.userInfo = &userInfo;
    _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
}

}  // namespace stage
