#pragma once

#include <functional>
#include <map>

#include "stage/actions/Action.h"
#include "stage/editor/timeline/ActionTimelineData.h"
#include "stage/editor/timeline/Timeline.h"
#include "stage/foundation/Vector.h"

namespace editor::timeline {

// The animation of a node tree from the editor: timelines bound, when the action starts
// on the tree's root, to the nodes whose ActionTimelineData carries their action tag, and
// stepped at 60 frames a second (times the speed) over a range played once or looped.
// Never done: it stays with its target until stopped or removed.
class ActionTimeline : public stage::Action {
public:
    static ActionTimeline* create();
    // Public so that scripts can make one with new; init has nothing to set up.
    ActionTimeline() = default;
    ~ActionTimeline() override;

    virtual bool init() { return true; }

    // From `startIndex`, looping, to the duration.
    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);

    virtual void pause() { _playing = false; }
    virtual void resume() { _playing = true; }
    virtual bool isPlaying() const { return _playing; }

    // A speed that is not a finite number is ignored.
    virtual void setTimeSpeed(float speed);
    virtual float getTimeSpeed() const { return _timeSpeed; }
    // A negative duration is taken as 0: the action then never steps.
    virtual void setDuration(int duration) { _duration = duration < 0 ? 0 : duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    // Only inside the played range; no keyframe is applied until the next step.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    // A timeline already held is not added again.
    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const stage::Vector<Timeline*>& getTimelines() const { return _timelineList; }

    void setFrameEventCallFunc(std::function<void(Frame*)> listener) { _frameEventListener = std::move(listener); }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    virtual void emitFrameEvent(Frame* frame);

    // The same duration, speed and cloned timelines; not playing, no callback.
    ActionTimeline* clone() const override;
    stage::Action* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    void startWithTarget(stage::Node* target) override;
    void step(float delta) override;

    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);

protected:
    // Moves every timeline of the list, in order, to the frame.
    void forEachTimeline(void (Timeline::*move)(int), int frameIndex);

    std::map<int, stage::Vector<Timeline*>> _timelineMap;
    stage::Vector<Timeline*> _timelineList;
    int _duration = 0;
    double _time = 0;
    float _timeSpeed = 1;
    const float _frameInterval = 1.0f / 60;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    std::function<void(Frame*)> _frameEventListener;
};

// Calls `callback` on `node` and then on every descendant, depth first, over copies of
// the children lists.
void foreachNodeDescendant(stage::Node* node, const std::function<void(stage::Node*)>& callback);

}  // namespace editor::timeline
