/*
 * Turns one finger's drag into a moving bounds origin, which is the scroll position itself. The
 * start of a touch records the finger and the offset, each move recomputes the offset from that
 * start, and the end or cancellation settles it back within the content. A touch that never
 * becomes a drag is passed on as a tap.
 */
#include "ComPlatfrom/kit/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace stage::account {

namespace {
constexpr double kDragSlop = 10;
}  // namespace

std::shared_ptr<ScrollView> ScrollView::create(const Rect& frame) {
    return std::shared_ptr<ScrollView>(new ScrollView(frame));
}

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    setNeedsDisplay();
}

Point ScrollView::clampedOffset(Point offset) const {
    // Content smaller than the view gives a limit of 0, not a negative one, which std::clamp does
    // not allow below its lower bound.
    const double maxX = std::max(0.0, contentSize_.width - bounds().size.width);
    const double maxY = std::max(0.0, contentSize_.height - bounds().size.height);
    return Point(std::clamp(offset.x, 0.0, maxX), std::clamp(offset.y, 0.0, maxY));
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    const Rect target(offset, bounds().size);
    if (!animated) {
        setBounds(target);
        return;
    }
    std::shared_ptr<View> self = shared_from_this();
    View::animate(0.3, [self, target]() { self->setBounds(target); });
}

void ScrollView::touchBegan(intptr_t id, Point point) {
    if (tracking_) return;
    tracking_ = true;
    dragging_ = false;
    touch_ = id;
    // Not kept in the view's own coordinates, which shift under the finger as the bounds scroll.
    startScreen_ = convertPoint(point, nullptr);
    startOffset_ = contentOffset();
    lockedAxis_ = -1;
}

void ScrollView::touchMoved(intptr_t id, Point point) {
    if (!tracking_ || id != touch_) return;
    const Point screen = convertPoint(point, nullptr);
    double dx = screen.x - startScreen_.x, dy = screen.y - startScreen_.y;
    if (!dragging_) {
        // A move of (6, 7) is about 9.2 and stays a possible tap; (6, 8) is exactly 10 and starts
        // the drag.
        if (std::hypot(dx, dy) < kDragSlop) return;
        dragging_ = true;
        // Chosen once per drag; equal distances lock to vertical.
        if (directionalLock_) lockedAxis_ = std::fabs(dx) > std::fabs(dy) ? 0 : 1;
    }
    if (lockedAxis_ == 0) dy = 0;
    if (lockedAxis_ == 1) dx = 0;
    // Content follows the finger: from offset 100, moving up 30 gives dy = -30 and offset 130.
    Point offset(startOffset_.x - dx, startOffset_.y - dy);
    if (!bounces_) offset = clampedOffset(offset);
    setContentOffset(offset, false);
}

void ScrollView::touchEnded(intptr_t id, Point point) {
    if (!tracking_ || id != touch_) return;
    // Read first, since endDrag() clears it. The drag state is then already reset when tappedAt()
    // runs.
    const bool dragged = dragging_;
    endDrag();
    if (!dragged) tappedAt(point);
}

void ScrollView::touchCancelled(intptr_t id) {
    if (tracking_ && id == touch_) endDrag();
}

void ScrollView::endDrag() {
    tracking_ = false;
    dragging_ = false;
    // Pulled past an edge: back into place.
    const Point clamped = clampedOffset(contentOffset());
    if (clamped != contentOffset()) setContentOffset(clamped, true);
}

}  // namespace stage::account
