/*
 * Scrolls a target so that a followed node stays at the middle of the window. Initialisation
 * retains the node, reads the window size and turns the world rectangle into limits for the
 * target's position; each step then places the target from the node's current position, held
 * within those limits if there are any.
 */
#include "stage/actions/Follow.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Director.h"
#include "stage/scene/Node.h"

#include <algorithm>
#include <new>

namespace stage {

namespace {

// Between two limits given in either order.
float clampBetween(float value, float a, float b) {
    // std::clamp needs its lower limit first, hence the min and max.
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

}  // namespace

Follow* Follow::create(Node* followedNode, const Rect& rect) {
    auto* follow = new (std::nothrow) Follow();
    return autoreleaseOrDelete(follow, follow && follow->initWithTarget(followedNode, rect));
}

Follow::~Follow() {
    // Null here when initWithTarget refused the node, as nothing was retained then.
    if (_followedNode) _followedNode->release();
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect) {
    if (followedNode == nullptr) return false;
    setRetained(_followedNode, followedNode);
    _worldRect = rect;
    _boundarySet = !rect.equals(Rect::ZERO);
    _boundaryFullyCovered = false;

    const Size winSize = Director::getInstance()->getWinSize();
    _fullScreenSize = Vec2(winSize.width, winSize.height);
    _halfScreenSize = _fullScreenSize * 0.5f;
    if (!_boundarySet) return true;

    // The limits are target positions, so they are negated: a world from x 0 to 1000 in a window
    // 480 wide lets the target's x run from -520 to 0.
    _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
    _rightBoundary = -rect.origin.x;
    _topBoundary = -rect.origin.y;
    _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);
    // A world narrower (or lower) than the window is centred on that axis.
    if (_rightBoundary < _leftBoundary) _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2;
    // With a world 200 high from y 0 and a window 320 high, bottom is 120 and top 0, so both
    // become 60.
    if (_topBoundary < _bottomBoundary) _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2;
    // Neither axis has room to scroll, and step then leaves the target's position alone.
    if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary) _boundaryFullyCovered = true;
    return true;
}

// The boundary flag is worked out again from the rectangle, so a value given to setBoudarySet is
// not carried over.
Follow* Follow::clone() const { return create(_followedNode, _worldRect); }

Follow* Follow::reverse() const { return clone(); }

void Follow::step(float) {
    if (!_target) return;
    // A node at x 400 with a half width of 240 puts the target at x -160.
    const Vec2 centred = _halfScreenSize - _followedNode->getPosition();
    if (!_boundarySet) {
        _target->setPosition(centred);
        return;
    }
    if (_boundaryFullyCovered) return;
    _target->setPosition(Vec2(clampBetween(centred.x, _leftBoundary, _rightBoundary),
                              clampBetween(centred.y, _bottomBoundary, _topBoundary)));
}

bool Follow::isDone() const { return !_followedNode->isRunning(); }

void Follow::stop() { Action::stop(); }

}  // namespace stage
