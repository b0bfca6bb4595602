/*
 * Advances a playback clock and hands each step to updateHandler. play resets the clock, update
 * turns seconds into a frame position and a fraction, and getCurrentFrameIndex derives the frame
 * from that fraction.
 */
#include "stage/editor/armature/ProcessBase.h"

#include <cmath>

#include "stage/editor/armature/FrameCount.h"

namespace editor {

void ProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int easing) {
    isCompleteFlag = false;
    isPauseFlag = false;
    isPlayingFlag = true;
    currentFrame = 0.0f;
    nextFrameIndex = durationTo;
    tweenEasing = easing;
}

void ProcessBase::pause() {
    isPauseFlag = true;
    isPlayingFlag = false;
}

void ProcessBase::resume() {
    isPauseFlag = false;
    isPlayingFlag = true;
}

void ProcessBase::stop() {
    isCompleteFlag = true;
    isPlayingFlag = false;
}

void ProcessBase::update(float dt) {
    if (isCompleteFlag || isPauseFlag) return;
    // Also NaN and negative steps: time only moves forward.
    if (rawDuration <= 0 || !(dt >= 0.0f && dt <= 1.0f)) return;
    if (nextFrameIndex <= 0) {
        currentPercent = 1.0f;
        currentFrame = 0.0f;
    } else {
        currentFrame += processScale * (dt / animationInternal);
        // Taken before the wrap, so the handler can see an overrun: frame 10.5 of 10 gives 1.05,
        // and the frame then wraps to 0.5.
        currentPercent = currentFrame / float(nextFrameIndex);
        currentFrame = std::fmod(currentFrame, float(nextFrameIndex));
    }
    updateHandler();
}

void ProcessBase::gotoFrame(int frameIndex) {
    // A jump skips the blend-in, so the blending state moves on to its playing state.
    if (loopType == OnceBlending) loopType = PlayingOnce;
    else if (loopType == LoopBlending) loopType = Looping;
    curFrameIndex = frameIndex;
    nextFrameIndex = durationTween;
}

int ProcessBase::getCurrentFrameIndex() {
    // With rawDuration 21 and 0.5 done, 20 * 0.5 gives frame 10.
    curFrameIndex = saturatedFrames(float(double(rawDuration) - 1.0) * currentPercent);
    return curFrameIndex;
}

}  // namespace editor
