/*
 * Turns touches in screen points into state changes reported to one action per recogniser. A touch
 * must begin before its moves or end count, since unknown ids are ignored there. setState tells
 * the action, while direct assignments to state_ return to Possible silently, ready for the next
 * gesture.
 */
#include "ComPlatfrom/kit/GestureRecognizer.h"

#include "ComPlatfrom/kit/View.h"

#include <cmath>

namespace stage::account {

namespace {
// In screen points. A tap still counts at exactly 10, and a pan begins at exactly 10.
constexpr double kGestureSlop = 10;
double gestureDistance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

// A null view gives the point in screen coordinates.
Point GestureRecognizer::locationInView(const View* view) const {
    return view ? view->convertPointFrom(last_, nullptr) : last_;
}

void GestureRecognizer::setState(State state) {
    state_ = state;
    // A cancelled gesture is reported too: its target may have to put things back.
    if (state == State::Possible) return;
    // Called through a copy, so an action that calls addTarget does not destroy the function while
    // it is running.
    Action action = action_;
    if (action) action(*this);
}

void GestureRecognizer::touchCancelled(intptr_t id) {
    touches_.erase(id);
    if (state_ == State::Began || state_ == State::Changed) setState(State::Cancelled);
    if (touches_.empty()) state_ = State::Possible;
}

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::create(Action action) {
    auto r = std::make_shared<TapGestureRecognizer>();
    r->addTarget(std::move(action));
    return r;
}
void TapGestureRecognizer::touchBegan(intptr_t id, Point screen) {
    touches_[id] = screen;
    start_ = last_ = screen;
    moved_ = false;
}
void TapGestureRecognizer::touchMoved(intptr_t id, Point screen) {
    if (!touches_.count(id)) return;
    last_ = screen;
    // Stays set until the next touch begins: a finger that strays 15 points and comes back is no
    // tap.
    if (gestureDistance(screen, start_) > kGestureSlop) moved_ = true;
}
void TapGestureRecognizer::touchEnded(intptr_t id, Point screen) {
    if (!touches_.erase(id)) return;
    last_ = screen;
    // The end point is checked too, as it may lie farther out than the last reported move.
    if (!moved_ && gestureDistance(screen, start_) <= kGestureSlop) setState(State::Recognized);
    state_ = State::Possible;
}

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::create(Action action) {
    auto r = std::make_shared<PanGestureRecognizer>();
    r->addTarget(std::move(action));
    return r;
}
Point PanGestureRecognizer::translationInView(const View*) const {
    return Point(last_.x - start_.x, last_.y - start_.y);
}
void PanGestureRecognizer::setTranslation(Point translation, const View*) {
    // Shifts the start so that the translation reads as given. With the finger at (50, 40),
    // setting (0, 0) moves the start there, and a move to (55, 40) then reads (5, 0).
    start_ = Point(last_.x - translation.x, last_.y - translation.y);
}
void PanGestureRecognizer::touchBegan(intptr_t id, Point screen) {
    // One finger drives the pan; others are not recorded, so their moves and ends are ignored.
    if (!touches_.empty()) return;
    touches_[id] = screen;
    start_ = last_ = screen;
    state_ = State::Possible;
}
void PanGestureRecognizer::touchMoved(intptr_t id, Point screen) {
    if (!touches_.count(id)) return;
    last_ = screen;
    if (state_ == State::Possible) {
        // The start is not moved once the slop is passed, so a pan that begins after 12 points
        // reports all 12.
        if (gestureDistance(screen, start_) < kGestureSlop) return;
        setState(State::Began);
    } else {
        setState(State::Changed);
    }
}
void PanGestureRecognizer::touchEnded(intptr_t id, Point screen) {
    if (!touches_.erase(id)) return;
    last_ = screen;
    // A touch that never passed the slop ends without a report.
    if (state_ == State::Began || state_ == State::Changed) setState(State::Ended);
    state_ = State::Possible;
}

std::shared_ptr<PinchGestureRecognizer> PinchGestureRecognizer::create(Action action) {
    auto r = std::make_shared<PinchGestureRecognizer>();
    r->addTarget(std::move(action));
    return r;
}
double PinchGestureRecognizer::distance() const {
    if (touches_.size() < 2) return 0;
    auto it = touches_.begin();
    const Point a = it->second;
    return gestureDistance(a, (++it)->second);
}
void PinchGestureRecognizer::setScale(double scale) {
    base_ = scale;
    scale_ = scale;
    // Later moves are measured from here: after setScale(1) at distance 150, spreading to 300
    // gives 2.
    startDistance_ = distance();
}
void PinchGestureRecognizer::touchBegan(intptr_t id, Point screen) {
    touches_[id] = screen;
    // Measuring starts with the second finger; a third does not restart it.
    if (touches_.size() == 2) {
        startDistance_ = distance();
        base_ = scale_ = 1;
    }
}
void PinchGestureRecognizer::touchMoved(intptr_t id, Point screen) {
    if (!touches_.count(id)) return;
    touches_[id] = screen;
    // Two fingers that began on the same spot have distance 0, which must not become the divisor.
    if (touches_.size() < 2 || startDistance_ <= 0) return;
    scale_ = base_ * distance() / startDistance_;
    setState(state_ == State::Possible ? State::Began : State::Changed);
}
void PinchGestureRecognizer::touchEnded(intptr_t id, Point screen) {
    (void)screen;
    if (!touches_.erase(id)) return;
    if (state_ == State::Began || state_ == State::Changed) setState(State::Ended);
    if (touches_.size() < 2) state_ = State::Possible;
}

}  // namespace stage::account
