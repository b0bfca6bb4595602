/*
 * Slides a full-screen child in or out by animating its host and moving the child the opposite way
 * within it. The public methods only choose a direction; enter and exit do the work, and both
 * bring the host back to where it started.
 */
#include "ComPlatfrom/view/ScreenSlide.h"

#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/View.h"

#include <memory>

namespace stage::account {

namespace {
void shiftCenter(View* view, double dx, double dy) {
    const Point c = view->center();
    view->setCenter(Point(c.x + dx, c.y + dy));
}
}  // namespace

void ScreenSlide::enterFromRight(View* host, View* child) {
    enter(host, child, CommonFunc::getScreenSize().width, 0);
}
void ScreenSlide::exitToRight(View* host, View* child) { exit(host, child, CommonFunc::getScreenSize().width, 0); }
void ScreenSlide::enterFromTop(View* host, View* child) {
    enter(host, child, 0, -CommonFunc::getScreenSize().height);
}
void ScreenSlide::exitToTop(View* host, View* child) { exit(host, child, 0, -CommonFunc::getScreenSize().height); }

void ScreenSlide::enter(View* host, View* child, double dx, double dy) {
    if (!host || !child) return;
    // Parks the child one screen away from its final place, so it must already be at that place
    // when this is called.
    shiftCenter(child, dx, dy);
    // Weak, as either view may be gone when the animation ends.
    std::weak_ptr<View> weakHost = host->shared_from_this(), weakChild = child->shared_from_this();
    View::animate(
        kDuration, [host, dx, dy]() { shiftCenter(host, -dx, -dy); },
        [weakHost, weakChild, dx, dy](bool) {
            std::shared_ptr<View> h = weakHost.lock();
            std::shared_ptr<View> c = weakChild.lock();
            if (h) shiftCenter(h.get(), dx, dy);
            if (c) shiftCenter(c.get(), -dx, -dy);
        });
}

void ScreenSlide::exit(View* host, View* child, double dx, double dy) {
    if (!host || !child) return;
    // The child stays where it is on the screen while the host is moved under it.
    shiftCenter(host, -dx, -dy);
    // With a width of 375 the host jumps by -375 and the child by +375 inside it, so the child's
    // place on the screen does not change before the animation starts.
    shiftCenter(child, dx, dy);
    std::weak_ptr<View> weakChild = child->shared_from_this();
    View::animate(
        kDuration, [host, dx, dy]() { shiftCenter(host, dx, dy); },
        [weakChild](bool) {
            if (std::shared_ptr<View> c = weakChild.lock()) {
                c->removeAllAnimations();
                c->removeFromSuperview();
            }
        });
}

}  // namespace stage::account
