/*
 * Turns a track of keyframes into the bone's current pose. play prepares a blend towards the
 * track, and after each advance updateHandler changes phase when one ends, asks updateFrameData
 * for the position in the key span and has tweenNodeTo write the pose. A span is held as a start
 * pose in from and a difference in between, both filled by setBetween, which also applies the
 * keyframe's display, z order and blend function through arriveKeyFrame. play must precede
 * updates, since it supplies the track and resets the span search.
 */
#include "stage/editor/armature/Tween.h"

#include <cmath>
#include <cstdint>

#include "stage/actions/TweenFunction.h"
#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/ArmatureAnimation.h"
#include "stage/editor/armature/Bone.h"
#include "stage/editor/armature/DisplayManager.h"
#include "stage/editor/armature/FrameCount.h"

namespace editor {

namespace {

// The custom curve reads eight parameters; with fewer the span stays linear.
constexpr int kCustomEasingParams = 8;

// to - from in frames, saturated: frame indexes come from files.
int spanFrames(int fromFrame, int toFrame) {
    // Subtracting in 64 bits keeps extreme indexes of opposite sign from overflowing before the
    // result is saturated.
    return saturatedFrames(double(int64_t(toFrame) - int64_t(fromFrame)));
}

// A colour channel stepped from its span start, truncated toward zero.
int tweenedChannel(int start, int change, float percent) {
    return saturatedFrames(double(float(start) + percent * float(change)));
}

}  // namespace

Tween* Tween::create(Bone* bone) {
    auto* tween = new Tween();
    if (!tween->init(bone)) {
        delete tween;
        return nullptr;
    }
    tween->autorelease();
    return tween;
}

Tween::~Tween() {
    // These two are owned by the tween and made with plain new in init; tweenData comes from the
    // bone and is not deleted here.
    delete from;
    delete between;
}

bool Tween::init(Bone* owner) {
    if (from == nullptr) from = new FrameData();
    if (between == nullptr) between = new FrameData();
    // No change until a span is set: a default frame minus itself.
    between->subtract(from, from, false);
    bone = owner;
    tweenData = bone != nullptr ? bone->getTweenData() : nullptr;
    if (tweenData != nullptr) tweenData->displayIndex = -1;
    animation = bone != nullptr && bone->getArmature() != nullptr ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

// Empties the cached span: with start and length both 0, no played time lies inside it, so the
// next updateFrameData searches again from the first keyframe.
void Tween::restartSpanSearch() {
    totalDuration = 0;
    betweenDuration = 0;
    fromIndex = 0;
    toIndex = 0;
}

void Tween::play(MovementBoneData* track, int durationTo, int durationTweenFrames, int loop, int easing) {
    if (track == nullptr || track->frames.empty() || tweenData == nullptr) return;
    ProcessBase::play(durationTo, durationTweenFrames, loop, easing);
    loopType = loop != 0 ? LoopBlending : OnceBlending;
    restartSpanSearch();

    const bool sameTrack = track == movementBoneData;
    movementBoneData = track;
    rawDuration = saturatedFrames(track->duration);

    FrameData* first = track->frames.at(0);
    // Set before any setBetween call. When the blend starts from tweenData, that record is treated
    // as the arriving keyframe, so its display index must already be the first keyframe's; equal
    // indexes also let the pose interpolate instead of snapping.
    tweenData->displayIndex = first->displayIndex;
    // The tween data stays relative to the bone's description (the bone adds it into its
    // world info), so nothing is taken off here whatever the data version.

    if (rawDuration == 0) {
        // SingleFrame is negative, so updates up to the end use the blending path, and
        // updateHandler then completes instead of entering a playing phase.
        loopType = SingleFrame;
        if (durationTo == 0) setBetween(first, first);
        else setBetween(tweenData, first);
        // Clears a kNoTween left by an earlier track, which would keep updateHandler from writing
        // the pose.
        frameTweenEasing = 0;
    } else if (track->frames.size() > 1) {
        // The track's scale stretches its playing time: 30 frames at scale 2 play over 60.
        durationTween = saturatedFrames(double(float(durationTweenFrames) * track->scale));
        if (loop != 0 && track->delay != 0.0f) {
            // A delayed loop starts part-way, so the blend must aim at that pose: delay 0.25
            // samples the track at 0.75, where updateHandler later starts the loop. between is
            // scratch space here; the next call turns the sampled pose into a difference from the
            // current one.
            tweenNodeTo(updateFrameData(1.0f - track->delay), between);
            setBetween(tweenData, between);
        } else if (sameTrack || durationTo == 0) {
            setBetween(first, first);
        } else {
            setBetween(tweenData, first);
        }
    }
    // Writes the start pose at once, so the bone does not wait for the first update.
    tweenNodeTo(0.0f);
}

void Tween::gotoAndPlay(int frameIndex) {
    gotoFrame(frameIndex);
    // Searching from the first keyframe lets a jump backwards find its span without first wrapping
    // round the end.
    restartSpanSearch();
    isPlayingFlag = true;
    isCompleteFlag = false;
    isPauseFlag = false;
    currentPercent = frameFraction(curFrameIndex, rawDuration);
    currentFrame = float(nextFrameIndex) * currentPercent;
}

void Tween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::updateHandler() {
    float p = currentPercent;
    bool complete = false;
    if (p >= 1.0f) {
        switch (loopType) {
            case OnceBlending:
                loopType = PlayingOnce;
                if (durationTween <= 0) {
                    complete = true;
                    break;
                }
                // Carries the blend's overshoot into playback. With a 10-frame blend ending at
                // 1.2, 2 frames are left over, which is 0.05 of a 40-frame movement; an overshoot
                // longer than the movement completes it.
                currentPercent = (p - 1.0f) * float(nextFrameIndex) / float(durationTween);
                if (currentPercent >= 1.0f) {
                    complete = true;
                    break;
                }
                nextFrameIndex = durationTween;
                currentFrame = currentPercent * float(durationTween);
                restartSpanSearch();
                p = currentPercent;
                break;
            case LoopBlending: {
                loopType = Looping;
                // At least one frame, because the length is a divisor below.
                nextFrameIndex = durationTween < 1 ? 1 : durationTween;
                const float delay = movementBoneData != nullptr ? movementBoneData->delay : 0.0f;
                if (delay != 0.0f) {
                    // Starts the loop where play aimed the blend: delay 0.25 over 40 frames gives
                    // frame 30, percent 0.75. Unlike playing once, the blend's overshoot is
                    // dropped.
                    currentFrame = (1.0f - delay) * float(nextFrameIndex);
                    currentPercent = currentFrame / float(nextFrameIndex);
                } else {
                    currentFrame = 0.0f;
                    currentPercent = 0.0f;
                }
                restartSpanSearch();
                p = currentPercent;
                break;
            }
            case SingleFrame:
            case PlayingOnce:
                complete = true;
                break;
            default:
                // Only the frame counter wraps, for example 42 of 40 becomes 2. For this update p
                // keeps its value above 1, which lets updateFrameData reach the last keyframe.
                if (nextFrameIndex > 0) currentFrame = std::fmod(currentFrame, float(nextFrameIndex));
                break;
        }
    }
    if (complete) {
        // Pins the percent to exactly 1, so an overshoot does not carry the pose beyond the end.
        currentPercent = 1.0f;
        isCompleteFlag = true;
        isPlayingFlag = false;
        p = 1.0f;
    }

    float percent = p;
    if (p < 1.0f && loopType < 0) {
        // The blend eases out.
        currentPercent = static_cast<float>(std::sin(double(p) * 1.5707963267948966));
        percent = currentPercent;
    } else if (loopType >= 0) {
        percent = updateFrameData(p);
    }
    if (frameTweenEasing != kNoTween) tweenNodeTo(percent);
}

float Tween::updateFrameData(float percent) {
    if (movementBoneData == nullptr || movementBoneData->frames.empty()) return currentPercent;
    if (percent > 1.0f && movementBoneData->delay != 0.0f) percent = std::fmod(percent, 1.0f);

    // Frames count from 0, so the last is rawDuration - 1: a track of 41 frames at 0.5 is at frame
    // 20.
    const float played = float(double(rawDuration) - 1.0) * percent;
    const stage::Vector<FrameData*>& frames = movementBoneData->frames;
    const int count = int(frames.size());

    // The search runs only when the played time leaves the cached span; otherwise the keyframe is
    // not applied again and its event is not repeated.
    if (played < float(totalDuration) || played >= float(double(totalDuration) + double(betweenDuration))) {
        FrameData* first = frames.at(0);
        FrameData* last = frames.at(count - 1);
        if (played < float(first->frameIndex)) {
            setBetween(first, first);
            // The span is one keyframe minus itself, so whatever percent is returned gives the
            // same pose.
            return currentPercent;
        }
        if (played >= float(last->frameIndex)) {
            // The first time past the last keyframe the walk below still runs, so that keyframe
            // arrives and raises its event; later updates just hold its pose. The flag clears once
            // the time is back between the first and last keyframes.
            if (passLastFrame) {
                setBetween(last, last);
                return currentPercent;
            }
            passLastFrame = true;
        } else {
            passLastFrame = false;
        }

        // setMovementBoneData can install a shorter track without resetting the index.
        if (toIndex < 0 || toIndex >= count) toIndex = 0;
        FrameData* fromFrame = nullptr;
        FrameData* toFrame = nullptr;
        const bool raiseEvents = animation != nullptr && !animation->isIgnoreFrameEvent();
        // Keyframes out of frame order would send the walk round forever: each is visited
        // at most once.
        for (int visited = 0; visited < count; ++visited) {
            // The walk resumes at the end of the old span, so skipped keyframes still raise
            // events. With keys at 0, 10, 20 and 30, going from the first span to time 25 visits
            // 10 and 20 and stops in the span from 20 to 30.
            fromIndex = toIndex;
            fromFrame = frames.at(fromIndex);
            totalDuration = fromFrame->frameIndex;
            toIndex = fromIndex + 1 >= count ? 0 : fromIndex + 1;
            toFrame = frames.at(toIndex);
            if (raiseEvents && !fromFrame->eventName.empty())
                animation->frameEvent(bone, fromFrame->eventName, fromFrame->frameIndex, saturatedFrames(played));
            // An exact hit stops the walk even if the next keyframe has the same or a lower index,
            // where the range test could not succeed.
            if (played == float(fromFrame->frameIndex) || (passLastFrame && fromIndex == count - 1)) break;
            if (!(played < float(fromFrame->frameIndex) || played >= float(toFrame->frameIndex))) break;
        }
        betweenDuration = spanFrames(fromFrame->frameIndex, toFrame->frameIndex);
        frameTweenEasing = fromFrame->easing;
        setBetween(fromFrame, toFrame, false);
    }

    percent = betweenDuration != 0
                  ? static_cast<float>((double(played) - double(totalDuration)) / double(betweenDuration))
                  : 0.0f;

    // The keyframe's own easing wins; 0 falls back to the easing given to play.
    const int easing = frameTweenEasing != 0 ? frameTweenEasing : tweenEasing;
    if (easing != 0 && easing != kNoTween && !passLastFrame) {
        if (easing != stage::tweenfunc::CUSTOM_EASING || from->easingParamCount >= kCustomEasingParams)
            percent = stage::tweenfunc::tweenTo(percent, static_cast<stage::tweenfunc::TweenType>(easing),
                                                from->easingValues);
    }
    return percent;
}

void Tween::setBetween(FrameData* fromFrame, FrameData* toFrame, bool limit) {
    if (fromFrame == nullptr || toFrame == nullptr) return;
    // An end without a display has no useful pose, so the visible end's pose is held for the whole
    // span with zero change.
    if (fromFrame->displayIndex < 0 && toFrame->displayIndex >= 0) {
        from->copy(toFrame);
        between->subtract(toFrame, toFrame, limit);
    } else if (toFrame->displayIndex < 0 && fromFrame->displayIndex >= 0) {
        from->copy(fromFrame);
        between->subtract(toFrame, toFrame, limit);
    } else {
        from->copy(fromFrame);
        between->subtract(fromFrame, toFrame, limit);
    }
    if (!fromFrame->tweened && tweenData != nullptr) {
        tweenData->copy(fromFrame);
        // The copy brought in a false flag. If it stayed, a later blend starting from tweenData
        // would copy it into from, and tweenNodeTo would hold that blend at percent 0.
        tweenData->tweened = true;
    }
    arriveKeyFrame(fromFrame);
}

void Tween::arriveKeyFrame(FrameData* keyFrame) {
    if (keyFrame == nullptr || bone == nullptr || tweenData == nullptr) return;
    DisplayManager* displays = bone->getDisplayManager();
    // A forced display stays in place; the keyframe still sets z order and blend function.
    if (!displays->isForceChangeDisplay()) displays->changeDisplayWithIndex(keyFrame->displayIndex, false);
    tweenData->zOrder = keyFrame->zOrder;
    bone->updateZOrder();
    bone->setBlendFunc(keyFrame->blendFunc);
    Armature* child = bone->getChildArmature();
    if (child != nullptr && displays->getDisplayRenderNodeType() == DISPLAY_ARMATURE &&
        !keyFrame->movementName.empty() && child->getAnimation() != nullptr)
        child->getAnimation()->play(keyFrame->movementName, -1, -1);
}

FrameData* Tween::tweenNodeTo(float percent, FrameData* node) {
    if (node == nullptr) node = tweenData;
    if (node == nullptr) return nullptr;
    // An untweened start keyframe holds its pose for the whole span.
    if (!from->tweened) percent = 0.0f;
    node->x = from->x + percent * between->x;
    node->y = from->y + percent * between->y;
    node->scaleX = from->scaleX + percent * between->scaleX;
    node->scaleY = from->scaleY + percent * between->scaleY;
    node->skewX = from->skewX + percent * between->skewX;
    node->skewY = from->skewY + percent * between->skewY;
    if (bone != nullptr) bone->setTransformDirty(true);
    if (between->hasColor) tweenColorTo(percent, node);
    return node;
}

void Tween::tweenColorTo(float percent, FrameData* node) {
    if (node == nullptr) return;
    node->a = tweenedChannel(from->a, between->a, percent);
    node->r = tweenedChannel(from->r, between->r, percent);
    node->g = tweenedChannel(from->g, between->g, percent);
    node->b = tweenedChannel(from->b, between->b, percent);
    if (bone != nullptr) bone->updateColor();
}

}  // namespace editor
