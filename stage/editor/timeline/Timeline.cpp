/*
 * Plays a run of keyframes on one node by turning a frame number into the span it falls in and a
 * percentage through that span. A jump and a step differ only in how they find the span; both then
 * hand over to apply(), which measures from the start and length the search has just stored, so
 * the search must come first. The two searches share that state, so a step carries on from where a
 * jump ended.
 */
#include "stage/editor/timeline/Timeline.h"

#include <algorithm>

#include "stage/editor/timeline/Frame.h"
#include "stage/scene/Node.h"

namespace editor::timeline {

Timeline* Timeline::create() {
    auto* timeline = new Timeline();
    timeline->autorelease();
    return timeline;
}

Timeline::~Timeline() {
    // Keyframes are reference counted and may outlive the timeline, so their pointer back is
    // cleared.
    for (Frame* frame : _frames) frame->setTimeline(nullptr);
    if (_node != nullptr) _node->release();
}

void Timeline::addFrame(Frame* frame) {
    if (frame == nullptr) return;
    _frames.pushBack(frame);
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index) {
    if (frame == nullptr) return;
    if (index < 0 || index > _frames.size()) return addFrame(frame);
    _frames.insert(index, frame);
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame) {
    // The membership test keeps a keyframe of another timeline from losing its pointer back.
    if (frame == nullptr || !_frames.contains(frame)) return;
    if (_currentKeyFrame == frame) _currentKeyFrame = nullptr;
    // Comes before the erase, which may drop the last reference.
    frame->setTimeline(nullptr);
    _frames.eraseObject(frame);
}

void Timeline::sortFrames() {
    std::stable_sort(_frames.begin(), _frames.end(),
                     [](const Frame* a, const Frame* b) { return a->getFrameIndex() < b->getFrameIndex(); });
}

void Timeline::setNode(stage::Node* node) {
    // Retained before the old one is released, so setting the same node again cannot free it.
    if (node != nullptr) node->retain();
    if (_node != nullptr) _node->release();
    _node = node;
    for (Frame* frame : _frames) frame->setNode(node);
}

// The copy starts with no node, no action timeline and no current keyframe.
Timeline* Timeline::clone() const {
    Timeline* timeline = create();
    timeline->setActionTag(_actionTag);
    for (const Frame* frame : _frames) timeline->addFrame(frame->clone());
    return timeline;
}

void Timeline::gotoFrame(int frameIndex) {
    if (_frames.empty()) return;
    binarySearchKeyFrame(frameIndex);
    apply(frameIndex);
}

void Timeline::stepToFrame(int frameIndex) {
    if (_frames.empty()) return;
    updateCurrentKeyFrame(frameIndex);
    apply(frameIndex);
}

void Timeline::apply(int frameIndex) {
    // Null here when the event callback run by enter() removed its own keyframe.
    if (_currentKeyFrame == nullptr) return;
    // With keyframes at 10 and 20, frame 15 gives (15 - 10) / 10 = 0.5; a span of no length gives
    // 0.
    const float percent =
        _betweenDuration != 0 ? float(framePosition(frameIndex) - _currentKeyFrameIndex) / float(_betweenDuration) : 0.0f;
    _currentKeyFrame->apply(percent);
}

void Timeline::enter(Frame* from, Frame* to, int64_t position) {
    _currentKeyFrame = from;
    if (position < int64_t(from->getFrameIndex()) && dynamic_cast<EventFrame*>(from) != nullptr) return;
    // An event callback may take the keyframe out of its timeline.
    from->retain();
    from->onEnter(to);
    from->release();
}

void Timeline::binarySearchKeyFrame(int frameIndex) {
    const int64_t position = framePosition(frameIndex);
    const ssize_t count = _frames.size();
    bool enterAgain = false;
    ssize_t target = 0;
    ssize_t next = 0;
    // Ahead of the first keyframe the span runs from 0 to it, with that keyframe as both ends.
    if (position < keyIndexAt(0)) {
        enterAgain = _currentKeyFrameIndex >= keyIndexAt(0);
        _currentKeyFrameIndex = 0;
        _betweenDuration = keyIndexAt(0);
    } else if (position >= keyIndexAt(count - 1)) {
        target = next = count - 1;
        // Entered ahead of its frame before (a timeline of one keyframe): reached now.
        enterAgain = _currentKeyFrameIndex < keyIndexAt(target);
        _currentKeyFrameIndex = keyIndexAt(target);
        _betweenDuration = 0;
    } else {
        ssize_t low = 0;
        ssize_t high = count - 2;  // the last keyframe was handled above
        target = -1;
        while (low <= high) {
            const ssize_t mid = (low + high) / 2;
            // Of keyframes sharing an index the last is found: with 0, 10, 10, 20 and frame 10,
            // mid 1 fails as 10 < 10 is false, then mid 2 matches.
            if (keyIndexAt(mid) <= position && position < keyIndexAt(mid + 1)) {
                target = mid;
                break;
            }
            if (keyIndexAt(mid) > position) {
                high = mid - 1;
            } else {
                low = mid + 1;
            }
        }
        if (target < 0) {
            // Keyframes out of order: the last one at or before the frame.
            target = 0;
            for (ssize_t i = 0; i < count - 1; ++i) {
                if (keyIndexAt(i) <= position) target = i;
            }
        }
        next = target + 1;
        // The first keyframe may already be current from the span ahead of it, whose stored start
        // of 0 is below its index.
        enterAgain = target == 0 && _currentKeyFrameIndex < keyIndexAt(target);
        _currentKeyFrameIndex = keyIndexAt(target);
        _betweenDuration = std::max<int64_t>(0, keyIndexAt(next) - keyIndexAt(target));
    }
    _fromIndex = target;
    _toIndex = next;
    Frame* from = _frames.at(target);
    if (enterAgain || from != _currentKeyFrame) enter(from, _frames.at(next), position);
}

void Timeline::updateCurrentKeyFrame(int frameIndex) {
    const int64_t position = framePosition(frameIndex);
    // Still inside the current span, so there is nothing to enter; a span of no length never
    // passes this test.
    if (_currentKeyFrame != nullptr && position >= _currentKeyFrameIndex &&
        position < _currentKeyFrameIndex + _betweenDuration) {
        return;
    }
    const ssize_t count = _frames.size();
    Frame* const wasCurrent = _currentKeyFrame;
    const int64_t wasIndex = _currentKeyFrameIndex;
    const int64_t wasDuration = _betweenDuration;
    Frame* from = nullptr;
    Frame* to = nullptr;
    if (position < keyIndexAt(0)) {
        from = to = _frames.at(0);
        _currentKeyFrameIndex = 0;
        _betweenDuration = keyIndexAt(0);
    } else if (position >= keyIndexAt(count - 1)) {
        from = to = _frames.at(count - 1);
        _currentKeyFrameIndex = keyIndexAt(count - 1);
        _betweenDuration = 0;
    } else {
        // Forward from the last span, wrapping; at most one visit per keyframe so that
        // keyframes out of order cannot keep the walk going.
        if (_toIndex < 0 || _toIndex >= count) _toIndex = 0;
        // With keyframes 0, 10, 20 and the span 10 to 20 current, going back to frame 3 tries 20,
        // wraps to 0 and stops there, as 0 < 3 < 10.
        for (ssize_t visited = 0; visited < count; ++visited) {
            _fromIndex = _toIndex;
            from = _frames.at(_fromIndex);
            _currentKeyFrameIndex = keyIndexAt(_fromIndex);
            _toIndex = _fromIndex + 1 == count ? 0 : _fromIndex + 1;
            to = _frames.at(_toIndex);
            if (position == _currentKeyFrameIndex ||
                (position > _currentKeyFrameIndex && position < keyIndexAt(_toIndex))) {
                break;
            }
        }
        _betweenDuration = std::max<int64_t>(0, keyIndexAt(_toIndex) - _currentKeyFrameIndex);
    }
    // A span of no length (the last keyframe's, or between keyframes of one frame index)
    // holds the play on every step at or past it: its keyframe was entered when play
    // reached it, and an event keyframe is raised once.
    if (from == wasCurrent && _currentKeyFrameIndex == wasIndex && _betweenDuration == wasDuration) return;
    enter(from, to, position);
}

}  // namespace editor::timeline
