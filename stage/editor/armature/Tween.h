#pragma once

#include "stage/editor/armature/FrameData.h"
#include "stage/editor/armature/MovementBoneData.h"
#include "stage/editor/armature/ProcessBase.h"

namespace editor {

class ArmatureAnimation;
class Bone;

// A bone's interpolator: turns the bone's track of the playing movement into the bone's
// tween data frame by frame. It blends from the current pose into the track during the
// movement's blending phase, then walks the key spans, switching the bone's display, z
// order and blend function at each keyframe and raising the keyframes' frame events.
class Tween : public ProcessBase {
public:
    // No tweening: a keyframe of this easing holds the values its arrival set.
    static constexpr int kNoTween = 10000;

    static Tween* create(Bone* bone);

    Tween() = default;
    ~Tween() override;

    virtual bool init(Bone* bone);
    // The track must hold at least one keyframe.
    virtual void play(MovementBoneData* track, int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual void setMovementBoneData(MovementBoneData* data) { movementBoneData = data; }
    virtual MovementBoneData* getMovementBoneData() const { return movementBoneData; }
    // The eased percent of the key span that holds the played time.
    virtual float updateFrameData(float percent);
    virtual void setBetween(FrameData* fromFrame, FrameData* toFrame, bool limit = true);
    virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
    virtual void tweenColorTo(float percent, FrameData* node);
    virtual void arriveKeyFrame(FrameData* keyFrame);

    void setAnimation(ArmatureAnimation* controller) { animation = controller; }
    ArmatureAnimation* getAnimation() const { return animation; }
    const FrameData* getFrom() const { return from; }
    const FrameData* getBetween() const { return between; }

    using ProcessBase::play;

protected:
    void updateHandler() override;

private:
    void restartSpanSearch();

    MovementBoneData* movementBoneData = nullptr;
    FrameData* tweenData = nullptr;
    FrameData* from = nullptr;
    FrameData* between = nullptr;
    Bone* bone = nullptr;
    int frameTweenEasing = 0;
    int betweenDuration = 0;
    int totalDuration = 0;
    int fromIndex = 0;
    int toIndex = 0;
    ArmatureAnimation* animation = nullptr;
    bool passLastFrame = false;
};

}  // namespace editor
