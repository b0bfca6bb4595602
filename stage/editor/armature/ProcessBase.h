#pragma once

#include "stage/foundation/Ref.h"

namespace editor {

// Loop states of a movement or a track; negative ones are the blending phase.
enum AnimationType {
    SingleFrame = -4,  // a movement of 0 frames: one pose
    OnceBlending = -3,
    LoopBlending = -2,
    LoopBackBlending = -1,  // never set; handled like the looping states
    Looping = 0,
    LoopingBack = 1,
    PlayingOnce = 2,
};

// The frame counter shared by the animation controller and the bones' tweens: it advances
// a phase of a given length in frames at a fixed 60 frames per second, times a speed.
class ProcessBase : public stage::Ref {
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // A frame over one second (or not a time at all) passes no time.
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();
    virtual void setProcessScale(float scale) { processScale = scale; }
    virtual float getProcessScale() const { return processScale; }
    virtual void setIsPause(bool pause) { isPauseFlag = pause; }
    virtual bool isPause() const { return isPauseFlag; }
    virtual void setIsComplete(bool complete) { isCompleteFlag = complete; }
    virtual bool isComplete() const { return isCompleteFlag; }
    virtual void setIsPlaying(bool playing) { isPlayingFlag = playing; }
    virtual bool isPlaying() const { return isPlayingFlag; }
    virtual float getCurrentPercent() const { return currentPercent; }
    virtual int getRawDuration() const { return rawDuration; }
    // Skips the blending phase and jumps to the frame.
    virtual void gotoFrame(int frameIndex);

    void setAnimationInternal(float) {}
    float getAnimationInternal() const { return animationInternal; }
    int getLoopType() const { return loopType; }
    float getCurrentFrame() const { return currentFrame; }
    int getNextFrameIndex() const { return nextFrameIndex; }

protected:
    // Runs after every advance; the subclasses change phases here.
    virtual void updateHandler() {}

    float processScale = 1.0f;
    bool isPauseFlag = true;
    bool isCompleteFlag = true;
    bool isPlayingFlag = false;
    float currentPercent = 0.0f;
    int rawDuration = 0;
    int loopType = LoopingBack;
    int tweenEasing = 0;
    float animationInternal = 1.0f / 60.0f;
    int durationTween = 0;
    float currentFrame = 0.0f;
    int curFrameIndex = 0;
    int nextFrameIndex = 0;
};

}  // namespace editor
