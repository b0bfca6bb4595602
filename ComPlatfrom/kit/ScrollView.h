#pragma once
// A scroll view: content of a given size seen through the bounds, whose origin is the
// content offset (animatable); dragging scrolls it, with optional bounce and a lock to
// the direction the drag starts in.
#include "ComPlatfrom/kit/View.h"

namespace stage::account {

class ScrollView : public View {
public:
    static std::shared_ptr<ScrollView> create(const Rect& frame);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Animated: 0.3 seconds, ease in and out.
    void setContentOffset(Point offset, bool animated);
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool isDirectionalLockEnabled() const { return directionalLock_; }
    void setDirectionalLockEnabled(bool enabled) { directionalLock_ = enabled; }
    bool showsVerticalScrollIndicator() const { return verticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { verticalIndicator_ = shows; }
    bool isDragging() const { return dragging_; }
    // The offset nearest to `offset` that keeps the content in view.
    Point clampedOffset(Point offset) const;

    void touchBegan(intptr_t id, Point point) override;
    void touchMoved(intptr_t id, Point point) override;
    void touchEnded(intptr_t id, Point point) override;
    void touchCancelled(intptr_t id) override;

protected:
    explicit ScrollView(const Rect& frame) : View(frame) {}
    // A touch that ended without dragging (table views select their row).
    virtual void tappedAt(Point point) { (void)point; }

private:
    void endDrag();
    Size contentSize_;
    bool bounces_ = true;
    bool directionalLock_ = false;
    bool verticalIndicator_ = true;
    bool tracking_ = false;
    bool dragging_ = false;
    intptr_t touch_ = 0;
    Point startScreen_;
    Point startOffset_;
    int lockedAxis_ = -1;  // 0 horizontal, 1 vertical
};

}  // namespace stage::account
