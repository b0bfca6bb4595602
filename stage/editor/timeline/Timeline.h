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

    // A jump: enters the keyframe of the frame only when it changes.
    virtual void gotoFrame(int frameIndex);
    // Playing on: enters the keyframe of each new span once, and the last keyframe at
    // every step at or after it.
    virtual void stepToFrame(int frameIndex);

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
    void enter(Frame* from, Frame* to);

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
