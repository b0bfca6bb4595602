/*
 * Plays animations on a skeleton node by driving an spAnimationState alongside the inherited
 * skeleton. Callers start or queue animations by name, and update then advances the state, applies
 * it to the bones and slots and recomputes world transforms for the next draw. Notices from the
 * state travel through callback to the node's virtual onAnimationStateEvent, which passes them to
 * the registered target. When loading fails, _state stays null along with _skeleton.
 */
#include "stage/spine/SkeletonAnimation.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Ref.h"

namespace spine {

// The state knows its node only through rendererObject, set in the constructor; without one the
// notice is dropped.
void callback(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount) {
    if (auto* node = static_cast<SkeletonAnimation*>(state->rendererObject))
        node->onAnimationStateEvent(trackIndex, type, event, loopCount);
}

SkeletonAnimation* SkeletonAnimation::createWithFile(const char* skeletonDataFile, const char* atlasFile, float scale) {
    auto* node = new SkeletonAnimation(skeletonDataFile, atlasFile, scale);
    if (!node->isLoaded()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

SkeletonAnimation::SkeletonAnimation(const char* skeletonDataFile, const char* atlasFile, float scale)
    : Skeleton(skeletonDataFile, atlasFile, scale) {
    if (_skeleton == nullptr) return;
    _ownsAnimationStateData = true;
    // The skeleton data is shared between nodes, but the state data is made per node, so a mix set
    // on one node leaves the others alone.
    _state = spAnimationState_create(spAnimationStateData_create(_skeleton->data));
    _state->rendererObject = this;
    _state->listener = callback;
}

// Runs before the base destructor, so the shared animations are still held while the state is
// taken down.
SkeletonAnimation::~SkeletonAnimation() {
    if (_state == nullptr) return;
    if (_ownsAnimationStateData) spAnimationStateData_dispose(_state->data);
    spAnimationState_dispose(_state);
}

// The order matters: applying writes local poses from the state's new time, and world transforms
// are derived from those. Skipping the last step would draw the bones where they were before. A dt
// of 0.02 at time scale 0.5 moves both clocks by 0.01.
void SkeletonAnimation::update(float dt) {
    if (_skeleton == nullptr || _state == nullptr) return;
    const float delta = dt * _timeScale;
    spSkeleton_update(_skeleton, delta);
    spAnimationState_update(_state, delta);
    spAnimationState_apply(_state, _skeleton);
    spSkeleton_updateWorldTransform(_skeleton);
}

void SkeletonAnimation::setMix(const char* fromAnimation, const char* toAnimation, float duration) {
    if (_state) spAnimationStateData_setMixByName(_state->data, fromAnimation, toAnimation, duration);
}

// One target is kept, replacing the one before; a null target or listener turns forwarding off.
void SkeletonAnimation::setAnimationListener(stage::Ref* target, SEL_AnimationStateEvent listener) {
    _listenerTarget = target;
    _listener = listener;
}

spAnimation* SkeletonAnimation::findAnimation(const char* name) const {
    if (_skeleton == nullptr || _state == nullptr) return nullptr;
    spAnimation* animation = spSkeletonData_findAnimation(_skeleton->data, name);
    if (animation == nullptr) stage::log("Spine: Animation not found: %s", name ? name : "");
    return animation;
}

// With an unknown name the state is not touched, so whatever the track was playing goes on.
spTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const char* name, bool loop) {
    spAnimation* animation = findAnimation(name);
    return animation ? spAnimationState_setAnimation(_state, trackIndex, animation, loop) : nullptr;
}

spTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const char* name, bool loop, float delay) {
    spAnimation* animation = findAnimation(name);
    return animation ? spAnimationState_addAnimation(_state, trackIndex, animation, loop, delay) : nullptr;
}

void SkeletonAnimation::clearTracks() {
    spAnimationState_clearTracks(_state);
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    spAnimationState_clearTrack(_state, trackIndex);
}

// Virtual, so a subclass can take the notices itself. The node is passed along, which lets one
// target serve several nodes.
void SkeletonAnimation::onAnimationStateEvent(int trackIndex, spEventType type, spEvent* event, int loopCount) {
    if (_listenerTarget && _listener) (_listenerTarget->*_listener)(this, trackIndex, type, event, loopCount);
}

}  // namespace spine
