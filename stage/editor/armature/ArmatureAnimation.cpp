/*
 * Plays an armature's movements and reports their events. play looks a movement up by name, sets
 * the common timing and starts the tween of each bone that has a track; the methods taking an
 * index or a list end up in it. update advances the controller and its tweens, then delivers the
 * queued events. updateHandler moves loopType on when currentPercent reaches 1, and on completion
 * starts the next entry of a playlist.
 */
#include "stage/editor/armature/ArmatureAnimation.h"

#include <cmath>

#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/Bone.h"
#include "stage/editor/armature/DisplayManager.h"
#include "stage/editor/armature/FrameCount.h"
#include "stage/editor/armature/MovementData.h"
#include "stage/foundation/Log.h"

namespace editor {

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    auto* animation = new ArmatureAnimation();
    if (!animation->init(armature)) {
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

ArmatureAnimation::~ArmatureAnimation() {
    clearQueues();
    tweenList.clear();
    if (animationData != nullptr) animationData->release();
    if (userObject != nullptr) userObject->release();
}

// A queued frame event owns a reference to its bone, which must be given back here; a movement
// event holds a plain armature pointer and has nothing to release.
void ArmatureAnimation::clearQueues() {
    for (FrameEvent& event : frameEventQueue) event.bone->release();
    frameEventQueue.clear();
    movementEventQueue.clear();
}

bool ArmatureAnimation::init(Armature* owner) {
    armature = owner;
    tweenList.clear();
    return true;
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
    if (data == animationData) return;
    // The new data is retained before the old is released, which might hold the last other
    // reference to it.
    if (data != nullptr) data->retain();
    if (animationData != nullptr) animationData->release();
    animationData = data;
}

void ArmatureAnimation::setUserObject(stage::Ref* object) {
    if (object == userObject) return;
    if (object != nullptr) object->retain();
    if (userObject != nullptr) userObject->release();
    userObject = object;
}

void ArmatureAnimation::pause() {
    for (Tween* tween : tweenList) tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : tweenList) tween->resume();
    ProcessBase::resume();
}

void ArmatureAnimation::stop() {
    for (Tween* tween : tweenList) tween->stop();
    // The list holds only the tweens of the current movement; play fills it again.
    tweenList.clear();
    ProcessBase::stop();
}

// Passes the speed to the bone's tween and, only while the bone is showing a nested armature, to
// that armature's controller.
void ArmatureAnimation::giveProcessScale(Bone* bone) {
    if (bone->getTween() != nullptr) bone->getTween()->setProcessScale(processScale);
    Armature* child = bone->getChildArmature();
    if (child == nullptr || child->getAnimation() == nullptr ||
        bone->getDisplayRenderNodeType() != DISPLAY_ARMATURE)
        return;
    child->getAnimation()->setProcessScale(processScale);
}

void ArmatureAnimation::setSpeedScale(float scale) {
    if (scale == speedScale) return;
    speedScale = scale;
    // The movement's own scale multiplies the speed: a speed of 2 and a scale of 0.5 play at 1.
    // play makes the same product when the movement changes.
    processScale = movementData != nullptr ? speedScale * movementData->scale : speedScale;
    if (armature == nullptr) return;
    for (const auto& entry : armature->getBoneDic()) {
        giveProcessScale(entry.second);
    }
}

void ArmatureAnimation::play(const std::string& name, int durationTo, int loop) {
    MovementData* movement = animationData != nullptr ? animationData->getMovement(name) : nullptr;
    if (movement == nullptr || armature == nullptr) {
        stage::log("ArmatureAnimation: no movement named \"%s\"", name.c_str());
        return;
    }
    movementData = movement;
    rawDuration = movement->duration;
    movementID = name;
    processScale = speedScale * movement->scale;

    // -1 takes the lead-in length from the movement, and a negative loop below takes its loop
    // setting. A movement with tweenFrames 0 runs for its raw duration.
    if (durationTo == -1) durationTo = movement->transitionFrames;
    const int durationTweenFrames = movement->tweenFrames == 0 ? rawDuration : movement->tweenFrames;
    const int easing = movement->easing;
    if (loop < 0) loop = movement->loop ? 1 : 0;

    // A direct play ends a running playlist; updateMovementList sets the flag again after its own
    // call.
    onMovementList = false;
    ProcessBase::play(durationTo, durationTweenFrames, loop, easing);
    // loopType is chosen after ProcessBase::play, so the values here stand. Movements with frames
    // start in a blending state, which updateHandler ends with MovementStart; one with no duration
    // is a single frame and goes straight to completion.
    if (rawDuration == 0) {
        loopType = SingleFrame;
    } else {
        loopType = loop != 0 ? LoopBlending : OnceBlending;
        durationTween = durationTweenFrames;
    }

    tweenList.clear();
    for (const auto& entry : armature->getBoneDic()) {
        Bone* bone = entry.second;
        MovementBoneData* track = movement->getMovementBoneData(bone->getName());
        Tween* tween = bone->getTween();
        if (tween == nullptr) continue;
        if (track != nullptr && !track->frames.empty()) {
            tweenList.pushBack(tween);
            track->duration = float(movement->duration);
            tween->play(track, durationTo, durationTweenFrames, loop, easing);
            giveProcessScale(bone);
        } else if (!bone->isIgnoreMovementBoneData()) {
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // Poses the bones now instead of at the next frame. If this is the armature's own controller,
    // the call also runs update, so queued events may reach their listeners before play returns.
    armature->update(0.0f);
}

void ArmatureAnimation::playByIndex(int index, int durationTo, int loop) { playWithIndex(index, durationTo, loop); }

void ArmatureAnimation::playWithIndex(int index, int durationTo, int loop) {
    if (animationData == nullptr || index < 0 || size_t(index) >= animationData->movementOrder.size()) {
        stage::log("ArmatureAnimation: no movement at index %d", index);
        return;
    }
    play(animationData->movementOrder[size_t(index)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& names, int durationTo, bool loop) {
    if (names.empty()) return;
    movementList = names;
    movementListLoop = loop;
    movementListDurationTo = durationTo;
    // Set before the first entry is played, because updateMovementList does nothing without it.
    onMovementList = true;
    movementIndex = 0;
    updateMovementList();
}

// One bad index abandons the whole call before any state changes, so the current movement goes on.
void ArmatureAnimation::playWithIndexes(const std::vector<int>& indexes, int durationTo, bool loop) {
    std::vector<std::string> names;
    for (int index : indexes) {
        if (animationData == nullptr || index < 0 || size_t(index) >= animationData->movementOrder.size()) {
            stage::log("ArmatureAnimation: no movement at index %d", index);
            return;
        }
        names.push_back(animationData->movementOrder[size_t(index)]);
    }
    playWithNames(names, durationTo, loop);
}

void ArmatureAnimation::updateMovementList() {
    if (!onMovementList || movementList.empty()) return;
    if (movementListLoop) {
        if (movementIndex >= movementList.size()) movementIndex = 0;
        // Entries play with loop 0, so that each one completes and updateHandler can call back
        // here for the next. In a looping list of three, the index goes 0, 1, 2 and back to 0;
        // otherwise it stops at 3 and nothing more is played.
        play(movementList[movementIndex], movementListDurationTo, 0);
        movementIndex++;
        if (movementIndex >= movementList.size()) movementIndex = 0;
    } else if (movementIndex < movementList.size()) {
        play(movementList[movementIndex], movementListDurationTo, 0);
        movementIndex++;
    }
    // play has cleared the flag, so it is set again or the list would end after one entry.
    onMovementList = true;
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    // Valid frames run from 0 to duration - 1; others leave playback untouched.
    if (movementData == nullptr || frameIndex < 0 || frameIndex >= movementData->duration) return;
    const bool ignoreBefore = ignoreFrameEvent;
    // Frame events are held off while jumping, and the earlier setting is put back at the end.
    ignoreFrameEvent = true;
    isPlayingFlag = true;
    isCompleteFlag = false;
    isPauseFlag = false;
    gotoFrame(frameIndex);
    currentPercent = frameFraction(curFrameIndex, movementData->duration);
    currentFrame = float(nextFrameIndex) * currentPercent;
    for (Tween* tween : tweenList) tween->gotoAndPlay(frameIndex);
    if (armature != nullptr) armature->update(0.0f);
    ignoreFrameEvent = ignoreBefore;
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    // Pausing comes after the jump, which clears the pause flag. It also applies when the frame
    // was refused.
    pause();
}

ssize_t ArmatureAnimation::getMovementCount() const {
    return animationData != nullptr ? animationData->getMovementCount() : 0;
}

std::string ArmatureAnimation::getCurrentMovementID() const { return isCompleteFlag ? std::string() : movementID; }

void ArmatureAnimation::movementEvent(Armature* owner, MovementEventType type, const std::string& id) {
    // Nothing is queued without a listener, so one set later does not hear of earlier events.
    if (!movementEventListener) return;
    movementEventQueue.push_back(MovementEvent{owner, type, id});
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& name, int originFrameIndex, int currentFrameIndex) {
    if (!frameEventListener || bone == nullptr) return;
    // Keeps the bone alive until update has delivered the event or clearQueues drops it.
    bone->retain();
    frameEventQueue.push_back(FrameEvent{bone, name, originFrameIndex, currentFrameIndex});
}

void ArmatureAnimation::updateHandler() {
    if (currentPercent < 1.0f) return;
    switch (loopType) {
        // The lead-in is over and its overrun carries into the movement. With nextFrameIndex 5,
        // durationTween 20 and currentPercent 1.2, the overrun is 1 frame and the new percent
        // 0.05. If the percent is still 1 or more, no start is reported, and as loopType has
        // already changed, the next call completes the movement.
        case OnceBlending:
            loopType = PlayingOnce;
            currentFrame = (currentPercent - 1.0f) * float(nextFrameIndex);
            currentPercent = durationTween != 0 ? currentFrame / float(durationTween) : 1.0f;
            if (currentPercent >= 1.0f) break;
            nextFrameIndex = durationTween;
            movementEvent(armature, MovementStart, movementID);
            break;
        case PlayingOnce:
        case SingleFrame:
            currentPercent = 1.0f;
            isCompleteFlag = true;
            isPlayingFlag = false;
            // Queued before updateMovementList, since playing the next entry overwrites
            // movementID.
            movementEvent(armature, MovementComplete, movementID);
            updateMovementList();
            break;
        case LoopBlending:
            loopType = Looping;
            currentPercent = std::fmod(currentPercent, 1.0f);
            // The remainder keeps the overrun: frame 6 of 5 becomes 1. A length of 0 is tested
            // first because it has no remainder.
            currentFrame = nextFrameIndex != 0 ? std::fmod(currentFrame, float(nextFrameIndex)) : 0.0f;
            nextFrameIndex = durationTween > 0 ? durationTween : 1;
            movementEvent(armature, MovementStart, movementID);
            break;
        default:
            if (nextFrameIndex != 0) currentFrame = std::fmod(currentFrame, float(nextFrameIndex));
            movementEvent(armature, MovementLoopComplete, movementID);
            break;
    }
}

void ArmatureAnimation::update(float dt) {
    // A callback may drop the armature, and with it this controller: both live to the end.
    retain();
    ProcessBase::update(dt);
    // Only this controller's play and stop change the list, and callbacks run after the walk.
    for (ssize_t i = 0; i < tweenList.size(); ++i) tweenList.at(i)->update(dt);

    // Needed only when listeners are about to run. The autorelease puts off the matching release
    // until the pool is drained, after the callbacks are over.
    if ((!frameEventQueue.empty() || !movementEventQueue.empty()) && armature != nullptr) {
        armature->retain();
        armature->autorelease();
    }
    while (!frameEventQueue.empty()) {
        // Taken off the queue before the listener runs, so an update made from inside the callback
        // does not deliver it twice. Events queued by a listener are picked up by the same loop.
        FrameEvent event = frameEventQueue.front();
        frameEventQueue.pop_front();
        ignoreFrameEvent = true;
        if (frameEventListener)
            frameEventListener(event.bone, event.frameEventName, event.originFrameIndex, event.currentFrameIndex);
        ignoreFrameEvent = false;
        // Gives back the reference taken in frameEvent, also when the listener has been removed in
        // the meantime.
        event.bone->release();
    }
    // Movement events go out after the frame events, so a completion is heard after the frames
    // queued before it.
    while (!movementEventQueue.empty()) {
        MovementEvent event = movementEventQueue.front();
        movementEventQueue.pop_front();
        if (movementEventListener) movementEventListener(event.armature, event.movementType, event.movementID);
    }
    release();
}

}  // namespace editor
