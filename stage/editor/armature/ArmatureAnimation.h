#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/ProcessBase.h"
#include "stage/editor/armature/Tween.h"
#include "stage/foundation/Vector.h"

namespace editor {

class Armature;
class Bone;
class MovementData;

enum MovementEventType {
    MovementStart = 0,
    MovementComplete = 1,
    MovementLoopComplete = 2,
};

struct MovementEvent {
    Armature* armature = nullptr;
    MovementEventType movementType = MovementStart;
    std::string movementID;
};

// The bone is retained while the event waits for delivery.
struct FrameEvent {
    Bone* bone = nullptr;
    std::string frameEventName;
    int originFrameIndex = 0;
    int currentFrameIndex = 0;
};

// The armature's controller: plays the named movements of the animation description on
// every bone that has a track, counts the movement's frames, and delivers the movement
// events and the tweens' frame events to the callbacks once the update is done.
class ArmatureAnimation : public ProcessBase {
public:
    using MovementListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameListener = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);

    ArmatureAnimation() = default;
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);
    virtual void setAnimationScale(float scale) { setSpeedScale(scale); }
    virtual float getAnimationScale() const { return getSpeedScale(); }
    // Passed on as the process scale to every bone's tween and nested armature.
    virtual void setSpeedScale(float scale);
    virtual float getSpeedScale() const { return speedScale; }
    virtual void setAnimationInternal(float) {}
    // durationTo -1: the movement's own blend length; loop < 0: the movement's own flag.
    // An unknown name changes nothing.
    virtual void play(const std::string& name, int durationTo = -1, int loop = -1);
    virtual void playByIndex(int index, int durationTo = -1, int loop = -1);
    // An index outside the movement list changes nothing.
    virtual void playWithIndex(int index, int durationTo = -1, int loop = -1);
    // Each movement once, the next when it completes; with loop the list starts over.
    virtual void playWithNames(const std::vector<std::string>& names, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& indexes, int durationTo = -1, bool loop = true);
    // Jumps without raising frame events; outside the movement, nothing.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    // Retained.
    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return animationData; }
    virtual stage::Ref* getUserObject() { return userObject; }
    virtual const stage::Ref* getUserObject() const { return userObject; }
    // Retained.
    virtual void setUserObject(stage::Ref* object);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    ssize_t getMovementCount() const;
    // Empty once the movement has completed or was stopped.
    std::string getCurrentMovementID() const;
    void setMovementEventCallFunc(MovementListener listener) { movementEventListener = std::move(listener); }
    void setFrameEventCallFunc(FrameListener listener) { frameEventListener = std::move(listener); }

    // Queued only while a listener of that kind is set.
    void movementEvent(Armature* armature, MovementEventType type, const std::string& movementID);
    void frameEvent(Bone* bone, const std::string& name, int originFrameIndex, int currentFrameIndex);
    bool isIgnoreFrameEvent() const { return ignoreFrameEvent; }
    const stage::Vector<Tween*>& getTweenList() const { return tweenList; }

    using ProcessBase::play;

protected:
    void updateHandler() override;

private:
    void updateMovementList();
    // The bone's tween and a nested armature's controller run at this process scale.
    void giveProcessScale(Bone* bone);
    void clearQueues();

    AnimationData* animationData = nullptr;
    float speedScale = 1.0f;
    MovementData* movementData = nullptr;
    Armature* armature = nullptr;
    std::string movementID;
    stage::Vector<Tween*> tweenList;
    bool ignoreFrameEvent = false;
    std::deque<FrameEvent> frameEventQueue;
    std::deque<MovementEvent> movementEventQueue;
    std::vector<std::string> movementList;
    bool onMovementList = false;
    bool movementListLoop = false;
    unsigned int movementIndex = 0;
    int movementListDurationTo = -1;
    stage::Ref* userObject = nullptr;
    MovementListener movementEventListener;
    FrameListener frameEventListener;
};

}  // namespace editor
