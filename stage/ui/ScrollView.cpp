/*
 * Shows a window onto an inner container, which the size methods keep at least as large as the
 * view, and scrolls by moving that container. Drags, inertia and timed scrolls go through
 * scrollChildren, which clamps the step at the edges and then moves; jumps set the position
 * directly. update drives two kinds of motion, auto-scroll and bounce, each with its own flag,
 * direction and speed, and a press stops both. On release a bounce is tried first, and inertia
 * starts only if none is needed. Child calls are forwarded to the inner container, so users see
 * its children as the view's own.
 */
#include "stage/ui/ScrollView.h"

#include "stage/foundation/Touch.h"

#include <algorithm>
#include <cmath>

namespace stage::ui {

namespace {

const Vec2 SCROLLDIR_UP(0.0f, 1.0f);
const Vec2 SCROLLDIR_DOWN(0.0f, -1.0f);
const Vec2 SCROLLDIR_LEFT(-1.0f, 0.0f);
const Vec2 SCROLLDIR_RIGHT(1.0f, 0.0f);

// A bounce covers its distance in this many seconds, at constant speed.
constexpr float kBounceTime = 0.2f;
// Presses this long or shorter start no inertia.
constexpr float kInertiaMinPressTime = 0.016f;
// Together with the deceleration below this bounds a slide: from 1000 units per second it stops
// after 1 second and 500 units.
constexpr double kInertiaMaxSpeed = 1000.0;
constexpr float kInertiaAcceleration = -1000.0f;

using Ev = ScrollView::EventType;

bool finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// A zero vector stays zero instead of dividing by its length, which would put NaN into the
// container's position.
Vec2 normalisedOrZero(const Vec2& v) {
    const float length = v.length();
    return length > 0 ? Vec2(v.x / length, v.y / length) : Vec2::ZERO;
}

}  // namespace

// Constructed during static initialisation; it gives the factory the type name and the function
// that makes an instance.
ObjectFactory::TInfo ScrollView::__Type("ScrollView", &ScrollView::createInstance);

ScrollView* ScrollView::create() {
    auto* view = new ScrollView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* ScrollView::createInstance() { return ScrollView::create(); }

ScrollView::ScrollView() { setTouchEnabled(true); }

ScrollView::~ScrollView() { _eventCallback = nullptr; }

bool ScrollView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    // Layout::init must have led to initRenderer by now, since the container is used here without
    // a test. With its own touch handling off, the container does not compete with the view for
    // touches.
    _innerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::initRenderer() {
    // The container goes in as a protected child because this class's addChild forwards to the
    // container itself.
    _innerContainer = Layout::create();
    addProtectedChild(_innerContainer, 1, 1);
}

void ScrollView::onEnter() {
    Layout::onEnter();
    // Without the scheduled update, auto-scroll and bounce would not advance and the press time
    // would stay 0, which also rules out inertia.
    scheduleUpdate();
}

// --- sizes

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    if (!_innerContainer) return;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    // The plain boundaries are where content rests; the bounce boundaries are how far an edge may
    // be dragged into the view, a third of its size. In a view 300 high the top edge may sink to
    // 200 and the bottom edge may rise to 100.
    _topBoundary = h;
    _rightBoundary = w;
    _bounceTopBoundary = h - h / 3.0f;
    _bounceBottomBoundary = h / 3.0f;
    _bounceLeftBoundary = w / 3.0f;
    _bounceRightBoundary = w - w / 3.0f;
    const Size inner = _innerContainer->getContentSize();
    _innerContainer->setContentSize(Size(std::max(inner.width, w), std::max(inner.height, h)));
    // Lines up the top edges, so a resize also resets the scroll position: a view 300 high with a
    // container 800 high puts it at y -500.
    _innerContainer->setPosition(Vec2(0.0f, h - _innerContainer->getContentSize().height));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    if (!_innerContainer) return;
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    const Size old = _innerContainer->getContentSize();
    // A size below the view's is raised to it on each axis; otherwise the container could not
    // cover the view.
    const Size next(size.width < w ? w : size.width, size.height < h ? h : size.height);
    _innerContainer->setContentSize(next);

    // Read after the resize, so it tells whether the new right edge lies at or inside the view's.
    // In a view 300 wide, a container at x -500 shrunk from 800 to 600 has its right edge at 100
    // and is moved right by 200. One that grows past the view keeps its left edge.
    const bool rightEdgeInView = _innerContainer->getRightBoundary() <= w;
    switch (_direction) {
        // The container grows upwards from its position, so it moves down by the growth to keep
        // its top edge in place. In a view 300 high, going from 500 at y -200 to 800 scrolls by
        // -300 to y -500, and the top edge is at 300 again.
        case Direction::VERTICAL: scrollChildren(0.0f, old.height - next.height); break;
        case Direction::HORIZONTAL:
            if (rightEdgeInView) scrollChildren(old.width - next.width, 0.0f);
            break;
        case Direction::BOTH:
            scrollChildren(rightEdgeInView ? old.width - next.width : 0.0f, old.height - next.height);
            break;
        case Direction::NONE: break;
    }

    // With bounce on, the scroll above may leave an edge inside the view, so any gap is closed
    // here without animation. An edge lies at the position less the anchor's share of the size. As
    // the container is at least as large as the view, closing the gap on one side cannot open one
    // on the other.
    const Vec2 anchor = _innerContainer->getAnchorPoint();
    if (_innerContainer->getLeftBoundary() > 0.0f)
        _innerContainer->setPosition(Vec2(anchor.x * next.width, _innerContainer->getPosition().y));
    if (_innerContainer->getRightBoundary() < w)
        _innerContainer->setPosition(Vec2(w - (1.0f - anchor.x) * next.width, _innerContainer->getPosition().y));
    if (_innerContainer->getBottomBoundary() > 0.0f)
        _innerContainer->setPosition(Vec2(_innerContainer->getPosition().x, anchor.y * next.height));
    if (_innerContainer->getTopBoundary() < h)
        _innerContainer->setPosition(Vec2(_innerContainer->getPosition().x, h - (1.0f - anchor.y) * next.height));
}

const Size& ScrollView::getInnerContainerSize() const { return _innerContainer ? _innerContainer->getContentSize() : Size::ZERO; }

// --- children

void ScrollView::addChild(Node* child) { addChild(child, child->getLocalZOrder(), child->getTag()); }

void ScrollView::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child->getTag()); }

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (_innerContainer) _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!_innerContainer) return;
    _innerContainer->addChild(child, localZOrder, name);
}

// A scroll view built without init (a script's "new") has no inner container: its
// children are then its own (none), and scrolling does nothing.
Node* ScrollView::getChildByTag(int tag) const {
    return _innerContainer ? _innerContainer->getChildByTag(tag) : Layout::getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const {
    return _innerContainer ? _innerContainer->getChildByName(name) : Layout::getChildByName(name);
}

Vector<Node*>& ScrollView::getChildren() { return _innerContainer ? _innerContainer->getChildren() : Layout::getChildren(); }

const Vector<Node*>& ScrollView::getChildren() const {
    return _innerContainer ? _innerContainer->getChildren() : Layout::getChildren();
}

ssize_t ScrollView::getChildrenCount() const {
    return _innerContainer ? _innerContainer->getChildrenCount() : Layout::getChildrenCount();
}

// Acts on the content alone; the inner container is a protected child and stays.
void ScrollView::removeChild(Node* child, bool cleanup) {
    if (_innerContainer) _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (_innerContainer) _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::setLayoutType(Type type) {
    if (_innerContainer) _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const { return _innerContainer ? _innerContainer->getLayoutType() : Type::ABSOLUTE; }

// Just clears the flag: the layout type is kept by the inner container, which holds the children
// to arrange.
void ScrollView::doLayout() { _doLayoutDirty = false; }

// --- moving

void ScrollView::moveChildren(float dx, float dy) {
    if (!_innerContainer) return;
    _moveChildPoint = _innerContainer->getPosition() + Vec2(dx, dy);
    _innerContainer->setPosition(_moveChildPoint);
}

bool ScrollView::scrollChildren(float dx, float dy) {
    // Sent before the container moves, so a handler reading the position gets the old one. It is
    // also sent for a step of 0.
    emitEvent(EventType::SCROLLING);
    switch (_direction) {
        case Direction::VERTICAL: return scrollChildrenVertical(0.0f, dy);
        case Direction::HORIZONTAL: return scrollChildrenHorizontal(dx, 0.0f);
        case Direction::BOTH: return scrollChildrenBoth(dx, dy);
        case Direction::NONE: break;
    }
    // True means that no edge stopped the step, so a view without a direction does not end an
    // auto-scroll here.
    return true;
}

bool ScrollView::clampEdge(float edge, float step, float limit, bool rising, EventType event, float* real) {
    // Rising means that the edge moves towards larger coordinates. Landing exactly on the limit
    // counts as reaching it: a bottom edge at -4 with step 4 and limit 0 sends the event and
    // returns true. Short of the limit, *real keeps the caller's step; at -4 with step 10 it
    // becomes 4.
    if (rising ? edge + step < limit : edge + step > limit) return false;
    *real = limit - edge;
    emitEvent(event);
    return true;
}

bool ScrollView::scrollChildrenVertical(float, float dy) {
    if (!_innerContainer) return false;
    // With bounce on, a drag can pull an edge past its resting place up to the bounce limit, and
    // checkNeedBounce brings it back later. With bounce off, the edge stops at the resting place.
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    float realY = dy;
    // Both edges are tested with the unclamped step.
    bool clamped = clampEdge(_innerContainer->getBottomBoundary(), dy, bottomLimit, true, Ev::SCROLL_TO_BOTTOM, &realY);
    clamped |= clampEdge(_innerContainer->getTopBoundary(), dy, topLimit, false, Ev::SCROLL_TO_TOP, &realY);
    moveChildren(0.0f, realY);
    return !clamped;
}

bool ScrollView::scrollChildrenHorizontal(float dx, float) {
    if (!_innerContainer) return false;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    float realX = dx;
    bool clamped = clampEdge(_innerContainer->getRightBoundary(), dx, rightLimit, false, Ev::SCROLL_TO_RIGHT, &realX);
    clamped |= clampEdge(_innerContainer->getLeftBoundary(), dx, leftLimit, true, Ev::SCROLL_TO_LEFT, &realX);
    moveChildren(realX, 0.0f);
    return !clamped;
}

// Only the edges facing the step are tested, the x edge first.
bool ScrollView::scrollChildrenBoth(float dx, float dy) {
    if (!_innerContainer) return false;
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    float realX = dx;
    float realY = dy;
    bool clamped = false;
    // Moving right can bring the left edge into view, and moving left the right edge, so the
    // opposite edge needs no test. An axis with no step sends no edge event, unlike in the
    // single-axis methods.
    if (dx > 0) {
        clamped |= clampEdge(_innerContainer->getLeftBoundary(), dx, leftLimit, true, Ev::SCROLL_TO_LEFT, &realX);
    } else if (dx < 0) {
        clamped |= clampEdge(_innerContainer->getRightBoundary(), dx, rightLimit, false, Ev::SCROLL_TO_RIGHT, &realX);
    }
    if (dy > 0) {
        clamped |= clampEdge(_innerContainer->getBottomBoundary(), dy, bottomLimit, true, Ev::SCROLL_TO_BOTTOM, &realY);
    } else if (dy < 0) {
        clamped |= clampEdge(_innerContainer->getTopBoundary(), dy, topLimit, false, Ev::SCROLL_TO_TOP, &realY);
    }
    moveChildren(realX, realY);
    return !clamped;
}

// --- bounce

void ScrollView::checkBounceBoundary() {
    if (!_innerContainer) return;
    // Compares strictly with the resting boundaries, so an edge exactly in place needs no bounce.
    // Each state is measured before its event and stored after it, so a handler that stops the
    // bounce does not clear the flag being set.
    const bool bottom = _innerContainer->getBottomBoundary() > _bottomBoundary;
    if (bottom) emitEvent(EventType::SCROLL_TO_BOTTOM);
    _bottomBounceNeeded = bottom;
    const bool top = _innerContainer->getTopBoundary() < _topBoundary;
    if (top) emitEvent(EventType::SCROLL_TO_TOP);
    _topBounceNeeded = top;
    const bool right = _innerContainer->getRightBoundary() < _rightBoundary;
    if (right) emitEvent(EventType::SCROLL_TO_RIGHT);
    _rightBounceNeeded = right;
    const bool left = _innerContainer->getLeftBoundary() > _leftBoundary;
    if (left) emitEvent(EventType::SCROLL_TO_LEFT);
    _leftBounceNeeded = left;
}

bool ScrollView::checkNeedBounce() {
    if (!_innerContainer) return false;
    if (!_bounceEnabled) return false;
    checkBounceBoundary();
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    const float top = _innerContainer->getTopBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    Vec2 v;
    // Pairs are tested before single edges, so that a corner returns on both axes in one straight
    // line. In a 300 by 300 view with the left edge at 80 and the top edge at 240, v is (-80, 60),
    // 100 long: the direction is (-0.8, 0.6) and the speed 100 / 0.2 = 500.
    if (_topBounceNeeded && _leftBounceNeeded) {
        v = Vec2(0.0f, h) - Vec2(left, top);
    } else if (_topBounceNeeded && _rightBounceNeeded) {
        v = Vec2(w, h) - Vec2(right, top);
    } else if (_bottomBounceNeeded && _leftBounceNeeded) {
        v = Vec2::ZERO - Vec2(left, bottom);
    } else if (_bottomBounceNeeded && _rightBounceNeeded) {
        v = Vec2(w, 0.0f) - Vec2(right, bottom);
    } else if (_topBounceNeeded) {
        v = Vec2(0.0f, h) - Vec2(0.0f, top);
    } else if (_bottomBounceNeeded) {
        v = Vec2::ZERO - Vec2(0.0f, bottom);
    } else if (_leftBounceNeeded) {
        v = Vec2::ZERO - Vec2(left, 0.0f);
    } else if (_rightBounceNeeded) {
        v = Vec2(w, 0.0f) - Vec2(right, 0.0f);
    } else {
        return false;
    }
    _bounceDir = normalisedOrZero(v);
    _bounceOriginalSpeed = v.length() / kBounceTime;
    // From here on update moves the container. The true result tells the release code not to start
    // inertia as well.
    _bouncing = true;
    return true;
}

void ScrollView::stopBounceChildren() {
    _bouncing = false;
    _bounceOriginalSpeed = 0.0f;
    _leftBounceNeeded = _rightBounceNeeded = _topBounceNeeded = _bottomBounceNeeded = false;
}

void ScrollView::bounceChildren(float dt) {
    if (_bounceOriginalSpeed <= 0.0f) stopBounceChildren();
    const float step = dt * _bounceOriginalSpeed;
    // False means that an edge has reached its resting place, or that there is no container;
    // either way the bounce is over.
    if (!bounceScrollChildren(_bounceDir.x * step, _bounceDir.y * step)) stopBounceChildren();
}

// Back towards the plain boundaries: only the edges facing the step, the x edge first.
bool ScrollView::bounceScrollChildren(float dx, float dy) {
    if (!_innerContainer) return false;
    emitEvent(EventType::SCROLLING);
    float realX = dx;
    float realY = dy;
    bool clamped = false;
    // The reverse of scrolling: moving right closes a gap on the right, so the right edge is
    // tested. Clamping keeps a long frame from overshooting: a top edge at 296 in a view 300 high,
    // with a step of 8, moves by 4.
    if (dx > 0) {
        clamped |= clampEdge(_innerContainer->getRightBoundary(), dx, _rightBoundary, true, Ev::BOUNCE_RIGHT, &realX);
    } else if (dx < 0) {
        clamped |= clampEdge(_innerContainer->getLeftBoundary(), dx, _leftBoundary, false, Ev::BOUNCE_LEFT, &realX);
    }
    if (dy > 0) {
        clamped |= clampEdge(_innerContainer->getTopBoundary(), dy, _topBoundary, true, Ev::BOUNCE_TOP, &realY);
    } else if (dy < 0) {
        const float bottom = _innerContainer->getBottomBoundary();
        clamped |= clampEdge(bottom, dy, _bottomBoundary, false, Ev::BOUNCE_BOTTOM, &realY);
    }
    moveChildren(realX, realY);
    return !clamped;
}

// --- auto-scroll

void ScrollView::stopAutoScrollChildren() {
    _autoScroll = false;
    _autoScrollOriginalSpeed = 0.0f;
    _autoScrollAddUpTime = 0.0f;
}

void ScrollView::startAutoScrollChildrenWithDirection(const Vec2& dir, float v, bool attenuated, float acceleration) {
    // Has to come first: it zeroes the speed and the elapsed time of the previous scroll, and the
    // new speed is set afterwards.
    stopAutoScrollChildren();
    _autoScrollDir = dir;
    _isAutoScrollSpeedAttenuated = attenuated;
    _autoScrollOriginalSpeed = v;
    _autoScroll = true;
    _autoScrollAcceleration = acceleration;
}

void ScrollView::startAutoScrollChildrenWithDestination(const Vec2& destination, float time, bool attenuated) {
    if (!_innerContainer) return;
    // A time of 0 or less (or not a number) would divide by zero: go there at once.
    if (!(time > 0.0f) || !std::isfinite(time)) {
        jumpToDestination(destination);
        return;
    }
    _needCheckAutoScrollDestination = false;
    _autoScrollDestination = destination;
    const Vec2 offset = destination - _innerContainer->getPosition();
    const Vec2 dir = normalisedOrZero(offset);
    const float distance = offset.length();
    _autoScrollDuration = time;
    if (attenuated) {
        // Starts at twice the average speed and slows evenly to 0 at the given time. For 500 units
        // in 2 seconds the speed is 500 and the acceleration -250, which covers 500 * 2 - 250 * 4
        // / 2 = 500.
        startAutoScrollChildrenWithDirection(dir, 2.0f * distance / time, true, -(2.0f * distance) / (time * time));
    } else {
        // At constant speed nothing slows the scroll to a halt, so each frame must test for
        // arrival. The acceleration passed below is not read in this mode.
        _needCheckAutoScrollDestination = true;
        startAutoScrollChildrenWithDirection(dir, distance / time, false, -1000.0f);
    }
}

void ScrollView::autoScrollChildren(float dt) {
    const float lastTime = _autoScrollAddUpTime;
    _autoScrollAddUpTime += dt;
    bool ended = false;
    if (_isAutoScrollSpeedAttenuated) {
        const float nowSpeed = _autoScrollOriginalSpeed + _autoScrollAcceleration * _autoScrollAddUpTime;
        // The frame in which the speed runs out adds no step.
        if (nowSpeed <= 0.0f) {
            ended = true;
        } else {
            // Takes the average of the speeds at the start and end of the frame, times dt, which
            // is exact for even deceleration, so the distance does not depend on the frame rate.
            // With speed 500, acceleration -250, 1 second elapsed and dt 0.5 the step is 187.5 *
            // 0.5 = 93.75.
            const float step =
                (_autoScrollOriginalSpeed + _autoScrollAcceleration * (2.0f * lastTime + dt) * 0.5f) * dt;
            ended = !scrollChildren(step * _autoScrollDir.x, step * _autoScrollDir.y);
        }
    } else if (_needCheckAutoScrollDestination) {
        float dx = _autoScrollDir.x * dt * _autoScrollOriginalSpeed;
        float dy = _autoScrollDir.y * dt * _autoScrollOriginalSpeed;
        // Must run before the scroll, since it shortens dx and dy on the last step to land on the
        // destination.
        const bool notArrived = checkCustomScrollDestination(&dx, &dy);
        const bool scrolled = scrollChildren(dx, dy);
        // Nothing can move without a direction: end once the time is up instead of never.
        const bool timeUp = _direction == Direction::NONE && _autoScrollAddUpTime >= _autoScrollDuration;
        ended = !notArrived || !scrolled || timeUp;
    } else {
        const float step = dt * _autoScrollOriginalSpeed;
        ended = !scrollChildren(_autoScrollDir.x * step, _autoScrollDir.y * step);
    }
    if (ended) {
        // Stopped before the bounce check, because a scroll that ran past a resting boundary now
        // hands over to the bounce.
        stopAutoScrollChildren();
        checkNeedBounce();
    }
}

bool ScrollView::checkCustomScrollDestination(float* dx, float* dy) {
    if (!_innerContainer) return false;
    const Vec2& d = _autoScrollDestination;
    // The destination is a container position but is compared with the left and bottom edges; the
    // two agree while the container's anchor is its lower left corner.
    const float left = _innerContainer->getLeftBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    bool notArrived = true;
    // With two axes, a step of 0 must not count as arrival: a purely vertical scroll has dx 0 from
    // the start and would end at once. The single-axis cases below do accept a zero direction,
    // which ends a scroll to the present position.
    auto testX = [&] {
        if ((*dx > 0 && d.x <= left + *dx) || (*dx < 0 && d.x >= left + *dx)) {
            *dx = d.x - left;
            notArrived = false;
        }
    };
    auto testY = [&] {
        if ((*dy > 0 && d.y <= bottom + *dy) || (*dy < 0 && d.y >= bottom + *dy)) {
            *dy = d.y - bottom;
            notArrived = false;
        }
    };
    switch (_direction) {
        case Direction::VERTICAL:
            // With the bottom edge at -4, the destination at 0 and a step of 8, the sum 4 passes
            // the destination, so the step becomes 4 and the scroll ends.
            if ((_autoScrollDir.y > 0 && d.y <= bottom + *dy) || (_autoScrollDir.y <= 0 && d.y >= bottom + *dy)) {
                *dy = d.y - bottom;
                notArrived = false;
            }
            break;
        case Direction::HORIZONTAL:
            if ((_autoScrollDir.x > 0 && d.x <= left + *dx) || (_autoScrollDir.x <= 0 && d.x >= left + *dx)) {
                *dx = d.x - left;
                notArrived = false;
            }
            break;
        case Direction::BOTH:
            testX();
            testY();
            // A scroll to where the container already stands has no step to test.
            if (*dx == 0 && *dy == 0 && d.x == left && d.y == bottom) notArrived = false;
            break;
        case Direction::NONE: break;
    }
    return notArrived;
}

// --- destinations

void ScrollView::jumpToDestination(const Vec2& destination) {
    if (!_innerContainer) return;
    // The lowest position at which the far edge still reaches the view's edge: a view 300 and a
    // container 800 give -500, so a destination of -600 becomes -500. Values above 0 are used as
    // given. An axis the direction excludes keeps its position, and no event is sent.
    const float minX = _contentSize.width - _innerContainer->getContentSize().width;
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    float x = _innerContainer->getPosition().x;
    float y = _innerContainer->getPosition().y;
    const bool moveX = _direction == Direction::HORIZONTAL || _direction == Direction::BOTH;
    const bool moveY = _direction == Direction::VERTICAL || _direction == Direction::BOTH;
    if (moveX) x = destination.x <= 0.0f ? std::max(destination.x, minX) : destination.x;
    if (moveY) y = destination.y <= 0.0f ? std::max(destination.y, minY) : destination.y;
    _innerContainer->setPosition(Vec2(x, y));
}

Vec2 ScrollView::destination(Target target, const Vec2& percent) const {
    // Results are positions for a container anchored at its lower left corner: y 0 shows the
    // bottom and h - H shows the top. Targets on one axis keep the current value of the other.
    if (!_innerContainer) return Vec2::ZERO;
    const float w = _contentSize.width;
    const float h = _contentSize.height;
    const float W = _innerContainer->getContentSize().width;
    const float H = _innerContainer->getContentSize().height;
    const Vec2 at = _innerContainer->getPosition();
    switch (target) {
        case Target::BOTTOM: return Vec2(at.x, 0.0f);
        case Target::TOP: return Vec2(at.x, h - H);
        case Target::LEFT: return Vec2(0.0f, at.y);
        case Target::RIGHT: return Vec2(w - W, at.y);
        case Target::TOP_LEFT: return Vec2(0.0f, h - H);
        case Target::TOP_RIGHT: return Vec2(w - W, h - H);
        case Target::BOTTOM_LEFT: return Vec2::ZERO;
        case Target::BOTTOM_RIGHT: return Vec2(w - W, 0.0f);
        // 0 percent is the top and 100 the bottom. With h 300 and H 800, 25 percent gives -500 +
        // 125 = -375.
        case Target::PERCENT_VERTICAL: return Vec2(at.x, (h - H) + (h - H) * percent.y / -100.0f);
        // 0 percent is the left edge and 100 the right: with w 300 and W 800, 25 percent gives
        // -125.
        case Target::PERCENT_HORIZONTAL: return Vec2((W - w) * percent.x / -100.0f, at.y);
        case Target::PERCENT_BOTH: return Vec2(-(percent.x * (W - w) / 100.0f), (h - H) - (h - H) * percent.y / 100.0f);
    }
    return at;
}

// The corner and two-axis targets need both axes.
bool ScrollView::targetAllowed(Target target, const Vec2& percent) const {
    // A NaN or infinite percentage would end up in the container's position.
    if (!finite(percent)) return false;
    switch (target) {
        case Target::TOP_LEFT:
        case Target::TOP_RIGHT:
        case Target::BOTTOM_LEFT:
        case Target::BOTTOM_RIGHT:
        case Target::PERCENT_BOTH: return _direction == Direction::BOTH;
        // Single-axis targets pass whatever the direction; jumpToDestination leaves an excluded
        // axis alone.
        default: return true;
    }
}

void ScrollView::scrollTo(Target target, const Vec2& percent, float time, bool attenuated) {
    // Refused requests are dropped silently and leave a running scroll untouched. NaN is stopped
    // here, while a time of 0, below 0 or infinite goes on and becomes a jump.
    if (!targetAllowed(target, percent) || std::isnan(time)) return;
    startAutoScrollChildrenWithDestination(destination(target, percent), time, attenuated);
}

void ScrollView::jumpTo(Target target, const Vec2& percent) {
    if (!targetAllowed(target, percent)) return;
    jumpToDestination(destination(target, percent));
}

// The edge and corner targets ignore the percentage, so these wrappers pass zero.
void ScrollView::scrollToBottom(float time, bool attenuated) { scrollTo(Target::BOTTOM, Vec2::ZERO, time, attenuated); }
void ScrollView::scrollToTop(float time, bool attenuated) { scrollTo(Target::TOP, Vec2::ZERO, time, attenuated); }
void ScrollView::scrollToLeft(float time, bool attenuated) { scrollTo(Target::LEFT, Vec2::ZERO, time, attenuated); }
void ScrollView::scrollToRight(float time, bool attenuated) { scrollTo(Target::RIGHT, Vec2::ZERO, time, attenuated); }
void ScrollView::scrollToTopLeft(float time, bool attenuated) {
    scrollTo(Target::TOP_LEFT, Vec2::ZERO, time, attenuated);
}
void ScrollView::scrollToTopRight(float time, bool attenuated) {
    scrollTo(Target::TOP_RIGHT, Vec2::ZERO, time, attenuated);
}
void ScrollView::scrollToBottomLeft(float time, bool attenuated) {
    scrollTo(Target::BOTTOM_LEFT, Vec2::ZERO, time, attenuated);
}
void ScrollView::scrollToBottomRight(float time, bool attenuated) {
    scrollTo(Target::BOTTOM_RIGHT, Vec2::ZERO, time, attenuated);
}
// The percentage travels in the component of its own axis; destination reads y for vertical and x
// for horizontal.
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    scrollTo(Target::PERCENT_VERTICAL, Vec2(0.0f, percent), time, attenuated);
}
void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    scrollTo(Target::PERCENT_HORIZONTAL, Vec2(percent, 0.0f), time, attenuated);
}
void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated) {
    scrollTo(Target::PERCENT_BOTH, percent, time, attenuated);
}

void ScrollView::jumpToBottom() { jumpTo(Target::BOTTOM, Vec2::ZERO); }
void ScrollView::jumpToTop() { jumpTo(Target::TOP, Vec2::ZERO); }
void ScrollView::jumpToLeft() { jumpTo(Target::LEFT, Vec2::ZERO); }
void ScrollView::jumpToRight() { jumpTo(Target::RIGHT, Vec2::ZERO); }
void ScrollView::jumpToTopLeft() { jumpTo(Target::TOP_LEFT, Vec2::ZERO); }
void ScrollView::jumpToTopRight() { jumpTo(Target::TOP_RIGHT, Vec2::ZERO); }
void ScrollView::jumpToBottomLeft() { jumpTo(Target::BOTTOM_LEFT, Vec2::ZERO); }
void ScrollView::jumpToBottomRight() { jumpTo(Target::BOTTOM_RIGHT, Vec2::ZERO); }
void ScrollView::jumpToPercentVertical(float percent) { jumpTo(Target::PERCENT_VERTICAL, Vec2(0.0f, percent)); }
void ScrollView::jumpToPercentHorizontal(float percent) { jumpTo(Target::PERCENT_HORIZONTAL, Vec2(percent, 0.0f)); }
void ScrollView::jumpToPercentBothDirection(const Vec2& percent) { jumpTo(Target::PERCENT_BOTH, percent); }

// --- per frame

void ScrollView::update(float dt) {
    // Auto-scroll goes first, so a bounce it starts on ending already moves in the same frame.
    if (_autoScroll) autoScrollChildren(dt);
    if (_bouncing) bounceChildren(dt);
    // Times the press, which endRecordSlidAction needs to work out the speed.
    if (_bePressed) _slidTime += dt;
}

// --- touch

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    const bool pass = Layout::onTouchBegan(touch, event);
    // Read after the base call has handled the touch; a touch that did not hit the view leaves
    // running motion alone.
    if (_hitted) handlePressLogic(touch);
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    // The base call goes first, because the release logic reads the end position, which this path
    // does not store itself.
    Layout::onTouchEnded(touch, event);
    handleReleaseLogic(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    // A cancelled touch is treated like a release: the content still bounces back or slides on.
    handleReleaseLogic(touch);
}

void ScrollView::handlePressLogic(Touch*) {
    // A finger put down catches moving content where it is, even past a boundary; the release then
    // starts the bounce again.
    stopAutoScrollChildren();
    stopBounceChildren();
    _slidTime = 0.0f;
    _bePressed = true;
}

void ScrollView::handleMoveLogic(Touch* touch) {
    // The movement since the last touch event, not since the press, so the content follows the
    // finger step by step.
    const Vec2 delta = touch->getLocation() - touch->getPreviousLocation();
    switch (_direction) {
        case Direction::VERTICAL: scrollChildren(0.0f, delta.y); break;
        case Direction::HORIZONTAL: scrollChildren(delta.x, 0.0f); break;
        case Direction::BOTH: scrollChildren(delta.x, delta.y); break;
        case Direction::NONE: break;
    }
}

void ScrollView::handleReleaseLogic(Touch*) {
    // Must precede clearing the pressed state in spirit of order: it uses the press time gathered
    // so far, and the next press resets that time.
    endRecordSlidAction();
    _bePressed = false;
}

void ScrollView::endRecordSlidAction() {
    // An edge past its boundary has priority; inertia would carry it further or work against the
    // bounce.
    if (checkNeedBounce()) return;
    // The minimum press time also keeps the division below away from 0.
    if (!_inertiaScrollEnabled || _slidTime <= kInertiaMinPressTime) return;
    float distance = 0.0f;
    Vec2 dir;
    const Vec2 began = getTouchBeganPosition();
    const Vec2 end = getTouchEndPosition();
    switch (_direction) {
        case Direction::BOTH:
            distance = (end - began).length();
            dir = normalisedOrZero(end - began);
            break;
        case Direction::HORIZONTAL:
            // The sign only picks the direction; the speed below uses the absolute value.
            distance = end.x - began.x;
            dir = distance < 0 ? SCROLLDIR_LEFT : SCROLLDIR_RIGHT;
            break;
        case Direction::VERTICAL:
            distance = end.y - began.y;
            dir = distance < 0 ? SCROLLDIR_DOWN : SCROLLDIR_UP;
            break;
        case Direction::NONE: break;
    }
    // The average over the whole press, so holding still before a flick slows it. Moving 300 units
    // in 0.5 seconds gives 600 per second, and the slide then covers 600 * 600 / 2000 = 180 units.
    // With no distance or no direction the speed is 0, and the slide ends in the first update.
    double speed = std::fabs(static_cast<double>(distance)) / static_cast<double>(_slidTime);
    if (speed > kInertiaMaxSpeed) speed = kInertiaMaxSpeed;
    startAutoScrollChildrenWithDirection(dir, static_cast<float>(speed), true, kInertiaAcceleration);
    _slidTime = 0.0f;
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const Type type = getLayoutType();
    // In a linear layout the inner container holds the widgets in order, so it does the search;
    // other layout types use the plain widget search.
    if ((type == Type::VERTICAL || type == Type::HORIZONTAL) && _innerContainer)
        return _innerContainer->findNextFocusedWidget(direction, current);
    return Widget::findNextFocusedWidget(direction, current);
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    const Vec2 location = touch->getLocation();
    switch (event) {
        case TouchEventType::BEGAN:
            // The touch belongs to a child, so the view stores the positions itself; the inertia
            // calculation reads them on release.
            _touchBeganPosition = location;
            handlePressLogic(touch);
            break;
        case TouchEventType::MOVED:
            // Small movements leave the child pressed. Beyond the offset the child loses its
            // highlight and the view scrolls. Movement before that is not made up for, as
            // handleMoveLogic uses just the latest step, so the content does not jump.
            if (sender->getTouchBeganPosition().distance(location) > _childFocusCancelOffset) {
                sender->setHighlighted(false);
                _touchMovePosition = location;
                handleMoveLogic(touch);
            }
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            _touchEndPosition = location;
            handleReleaseLogic(touch);
            break;
    }
}

void ScrollView::emitEvent(EventType type) {
    // The handler runs inside the scrolling code, before the caller carries on with its step.
    if (_eventCallback) _eventCallback(this, type);
}

// --- cloning

Widget* ScrollView::createCloneInstance() { return ScrollView::create(); }

void ScrollView::copySpecialProperties(Widget* widget) {
    auto* view = dynamic_cast<ScrollView*>(widget);
    // A source of another type copies nothing, not even the layout properties.
    if (!view) return;
    Layout::copySpecialProperties(widget);
    // The layout type lives on the inner container, which the base copy does not see.
    setLayoutType(view->getLayoutType());
    // The size is raised to this view's own size where it is smaller, as in any call to the
    // setter.
    setInnerContainerSize(view->getInnerContainerSize());
    setDirection(view->_direction);
    _bounceEnabled = view->_bounceEnabled;
    _inertiaScrollEnabled = view->_inertiaScrollEnabled;
    // The copy shares the handler, which receives the copy as its first argument when the copy
    // scrolls.
    _eventCallback = view->_eventCallback;
}

}  // namespace stage::ui
