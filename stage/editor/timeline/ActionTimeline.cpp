/*
 * Plays a set of timelines on a node tree. startWithTarget binds them to nodes by action tag, a
 * gotoFrameAndPlay call sets the range and starts play, and step then advances the time and moves
 * the timelines; starting the action alone does not play it. While playing, _time in seconds leads
 * and _currentFrame is derived from it, so code that sets the frame has to set both. The map and
 * the list hold the same timelines, the map for finding them by tag and the list for the order of
 * stepping.
 */
#include "stage/editor/timeline/ActionTimeline.h"

#include <climits>
#include <cmath>

#include "stage/scene/Node.h"

namespace editor::timeline {

ActionTimeline* ActionTimeline::create() {
    auto* action = new ActionTimeline();
    action->init();
    action->autorelease();
    return action;
}

ActionTimeline::~ActionTimeline() {
    // A timeline held elsewhere can outlive the action, so its pointer back is cleared.
    for (Timeline* timeline : _timelineList) timeline->setActionTimeline(nullptr);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

// The end is the duration at the time of the call; a later setDuration does not move it.
void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    // Time follows the frame: frame 30 gives about 0.5 seconds.
    _time = double(_currentFrame) * _frameInterval;
    // Playing is switched on before any keyframe is applied, so a frame event callback that pauses
    // the action in gotoFrame below is not overruled.
    resume();
    // Every play, and every pass of a loop, enters the keyframes it starts in afresh.
    for (Timeline* timeline : _timelineList) timeline->startOver();
    gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
    // The start of the range moves as well while the end stays, so a later resume plays from here
    // to the old end.
    _startFrame = _currentFrame = startIndex;
    _time = double(_currentFrame) * _frameInterval;
    pause();
    gotoFrame(_currentFrame);
}

void ActionTimeline::setTimeSpeed(float speed) {
    if (std::isfinite(speed)) _timeSpeed = speed;
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
    // Until a range has been set both ends are 0, so frame 0 alone is accepted.
    if (frameIndex < _startFrame || frameIndex > _endFrame) return;
    _currentFrame = frameIndex;
    _time = double(_currentFrame) * _frameInterval;
}

void ActionTimeline::addTimeline(Timeline* timeline) {
    if (timeline == nullptr) return;
    // The tag is read now and becomes the key. Set it before adding: after a later change
    // removeTimeline would look under the new tag and not find the timeline.
    stage::Vector<Timeline*>& entry = _timelineMap[timeline->getActionTag()];
    if (entry.contains(timeline)) return;
    _timelineList.pushBack(timeline);
    entry.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (timeline == nullptr) return;
    auto found = _timelineMap.find(timeline->getActionTag());
    if (found == _timelineMap.end() || !found->second.contains(timeline)) return;
    // Held across both erases, as the lists may own the last references. The tag's map entry stays
    // even when its vector becomes empty.
    timeline->retain();
    timeline->setActionTimeline(nullptr);
    found->second.eraseObject(timeline);
    _timelineList.eraseObject(timeline);
    timeline->release();
}

void ActionTimeline::emitFrameEvent(Frame* frame) {
    if (_frameEventListener) _frameEventListener(frame);
}

ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* action = create();
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    // The copy is filled in ascending tag order, not in the order of adding: timelines added with
    // tags 5 and 2 are stepped as 2, 5 in the clone.
    for (const auto& entry : _timelineMap) {
        for (const Timeline* timeline : entry.second) action->addTimeline(timeline->clone());
    }
    return action;
}

void ActionTimeline::startWithTarget(stage::Node* target) {
    Action::startWithTarget(target);
    foreachNodeDescendant(target, [this](stage::Node* node) {
        auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject());
        if (data == nullptr) return;
        // Nodes without timeline data, or with a tag no timeline has, are left alone.
        auto found = _timelineMap.find(data->getActionTag());
        if (found == _timelineMap.end()) return;
        for (Timeline* timeline : found->second) timeline->setNode(node);
    });
}

void ActionTimeline::step(float delta) {
    if (!_playing || _timelineMap.empty() || _duration == 0) return;
    // An event callback may stop and release this action.
    retain();
    _time += double(delta) * _timeSpeed;
    // Backwards play stops at frame 0; frame numbers stay inside an int.
    if (!(_time > 0)) _time = 0;
    const double frames = _time / _frameInterval;
    // The fraction is cut off: 0.055 seconds at speed 2 from time 0 gives 0.11 seconds, 6.6
    // frames, so frame 6.
    _currentFrame = frames >= double(INT_MAX) ? INT_MAX : int(frames);
    stepToFrame(_currentFrame);
    // The end is tested after stepping, so keyframes up to it are applied before a loop restarts.
    // The test is strict: time exactly on the end frame does not yet end the pass. A new pass
    // begins at _startFrame and drops the time that ran over.
    if (_time > double(_endFrame) * _frameInterval) {
        _playing = _loop;
        if (_playing) {
            gotoFrameAndPlay(_startFrame, _endFrame, true);
        } else {
            _time = double(_endFrame) * _frameInterval;
        }
    }
    release();
}

void ActionTimeline::gotoFrame(int frameIndex) { forEachTimeline(&Timeline::gotoFrame, frameIndex); }

void ActionTimeline::stepToFrame(int frameIndex) { forEachTimeline(&Timeline::stepToFrame, frameIndex); }

void ActionTimeline::forEachTimeline(void (Timeline::*move)(int), int frameIndex) {
    // By index, each timeline held meanwhile: an event callback may change the list.
    for (ssize_t i = 0; i < _timelineList.size(); ++i) {
        Timeline* timeline = _timelineList.at(i);
        timeline->retain();
        (timeline->*move)(frameIndex);
        timeline->release();
    }
}

void foreachNodeDescendant(stage::Node* node, const std::function<void(stage::Node*)>& callback) {
    if (node == nullptr) return;
    callback(node);
    // A copy, so a callback that adds or removes children does not disturb this loop.
    const stage::Vector<stage::Node*> children = node->getChildren();
    for (stage::Node* child : children) foreachNodeDescendant(child, callback);
}

}  // namespace editor::timeline
