#pragma once

// A skeleton node played by an animation state: tracks, mixes, queued animations and a
// listener told of starts, ends, completions and keyed events during update.
#include "stage/spine/Skeleton.h"

namespace stage {
class Ref;
}

namespace spine {

class SkeletonAnimation;
using SEL_AnimationStateEvent = void (stage::Ref::*)(SkeletonAnimation* node, int trackIndex, spEventType type,
                                                     spEvent* event, int loopCount);

// The state's listener: hands the notice to the node in the state's context pointer.
void callback(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount);

class SkeletonAnimation : public Skeleton {
public:
    // Autoreleased; null when the atlas or the skeleton cannot be read.
    static SkeletonAnimation* createWithFile(const char* skeletonDataFile, const char* atlasFile, float scale = 0);

    SkeletonAnimation(const char* skeletonDataFile, const char* atlasFile, float scale = 0);
    ~SkeletonAnimation() override;

    // Skeleton time, state time and events (listeners run here), then world transforms.
    void update(float dt) override;

    spAnimationState* getState() const { return _state; }
    void setMix(const char* fromAnimation, const char* toAnimation, float duration);
    // Not retained: the target must outlive the node or be cleared.
    void setAnimationListener(stage::Ref* target, SEL_AnimationStateEvent listener);
    // Null (with "Spine: Animation not found: <name>") when the skeleton has no such animation.
    spTrackEntry* setAnimation(int trackIndex, const char* name, bool loop);
    spTrackEntry* addAnimation(int trackIndex, const char* name, bool loop, float delay = 0);
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    virtual void onAnimationStateEvent(int trackIndex, spEventType type, spEvent* event, int loopCount);

protected:
    spAnimation* findAnimation(const char* name) const;

    spAnimationState* _state = nullptr;
    stage::Ref* _listenerTarget = nullptr;
    SEL_AnimationStateEvent _listener = nullptr;
    bool _ownsAnimationStateData = false;
};

}  // namespace spine
