#pragma once

#include <cstdint>

#include "stage/editor/timeline/Frame.h"
#include "stage/foundation/Vector.h"

namespace editor::timeline {

class ActionTimeline;

// The keyframes of one kind for the node of one action tag. Playing on walks forward
// from the current span; a jump bisects. Both expect keyframes in non-decreasing frame
// order (sortFrames makes it so); out of order, the walk still ends after visiting every
// keyframe once.
class Timeline : public stage::Ref {
public:
    static Timeline* create();
    // Public so that scripts can make one with new (autoreleased, as create).
    Timeline() = default;
    ~Timeline() override;

    // A jump: enters the keyframe of the frame only when it changes, or when the keyframe
    // was entered ahead of its frame and the frame is now reached.
    virtual void gotoFrame(int frameIndex);
    // Playing on: enters the keyframe of each new span once, when play reaches it; steps
    // that stay on the last keyframe (or on the same frame) enter nothing again.
    virtual void stepToFrame(int frameIndex);
    // A play begins or a loop starts over: the next move enters its keyframe even when it
    // is the current one.
    void startOver() { _currentKeyFrame = nullptr; }

    virtual const stage::Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    // An index outside 0 to the count appends.
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);
    // Orders the keyframes by frame index, keeping the order of equal ones.
    void sortFrames();

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    // Gives the node to every keyframe. Held, as the keyframes hold it.
    virtual void setNode(stage::Node* node);
    virtual stage::Node* getNode() const { return _node; }
    virtual void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    // Autoreleased; the same tag and clones of the keyframes.
    virtual Timeline* clone() const;

    Frame* getCurrentKeyFrame() const { return _currentKeyFrame; }

protected:
    virtual void apply(int frameIndex);
    virtual void binarySearchKeyFrame(int frameIndex);
    virtual void updateCurrentKeyFrame(int frameIndex);

    // Frame numbers as keyframes see them (unsigned), widened so no sum overflows.
    static int64_t framePosition(int frameIndex) { return int64_t(uint32_t(frameIndex)); }
    int64_t keyIndexAt(ssize_t i) const { return int64_t(_frames.at(i)->getFrameIndex()); }
    // Makes `from` current and enters it, at `position`. Ahead of its frame (the first
    // keyframe shows its values from frame 0 on) an event keyframe raises nothing.
    void enter(Frame* from, Frame* to, int64_t position);

    stage::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;  // not retained
    int64_t _currentKeyFrameIndex = 0;
    ssize_t _fromIndex = 0;
    ssize_t _toIndex = 0;
    int64_t _betweenDuration = 0;
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr;  // not retained
    stage::Node* _node = nullptr;               // retained
};

}  // namespace editor::timeline
