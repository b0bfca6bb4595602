#include "stage/actions/CardinalSpline.h"

#include "stage/actions/ActionSupport.h"
#include "stage/renderer/DrawPrimitives.h"
#include "stage/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace stage {

Vec2 stCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t) {
    return DrawPrimitives::cardinalSplineAt(p0, p1, p2, p3, tension, t);
}

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension) {
    auto* action = new (std::nothrow) CardinalSplineTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, points, tension));
}

CardinalSplineTo::~CardinalSplineTo() {
    if (_points) _points->release();
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension) {
    // One point has no segment (its share of the duration would divide by zero).
    // A duration that is not a number would never end.
    if (points == nullptr || points->count() < 2 || !std::isfinite(tension) || std::isnan(duration)) return false;
    ActionInterval::initWithDuration(duration);
    setRetained(_points, points);
    _tension = tension;
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const {
    return _points ? create(_duration, _points->clone(), _tension) : nullptr;
}

CardinalSplineTo* CardinalSplineTo::reverse() const {
    return _points ? create(_duration, _points->reverse(), _tension) : nullptr;
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The shared points may have lost some since the creation: then the action stands still.
    const ssize_t count = _points ? _points->count() : 0;
    _deltaT = count < 2 ? 0 : 1.0f / static_cast<float>(count - 1);
    if (target) _previousPosition = target->getPosition();
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float t) {
    if (_target == nullptr || !(_deltaT > 0) || std::isnan(t)) return;
    // Eased times overshoot 0 … 1 a little; far beyond it the curve runs off to infinity,
    // and the segment index must stay within what an integer holds.
    t = std::clamp(t, -1.0f, 2.0f);
    int64_t index;
    float lt;
    if (t == 1) {
        index = _points->count() - 1;
        lt = 1;
    } else {
        index = static_cast<int64_t>(t / _deltaT);
        lt = (t - _deltaT * static_cast<float>(index)) / _deltaT;
    }
    const Vec2 p0 = _points->getControlPointAtIndex(index - 1);
    const Vec2 p1 = _points->getControlPointAtIndex(index);
    const Vec2 p2 = _points->getControlPointAtIndex(index + 1);
    const Vec2 p3 = _points->getControlPointAtIndex(index + 2);
    Vec2 newPos = stCardinalSplineAt(p0, p1, p2, p3, _tension, lt);

    // Another mover's offset is kept on every update, not only in those that see it made.
    const Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff.x != 0 || diff.y != 0) _accumulatedDiff = _accumulatedDiff + diff;
    newPos = newPos + _accumulatedDiff;
    updatePosition(newPos);
}

void CardinalSplineTo::updatePosition(const Vec2& newPos) {
    _target->setPosition(newPos);
    _previousPosition = newPos;
}

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension) {
    auto* action = new (std::nothrow) CardinalSplineBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, points, tension));
}

CardinalSplineBy* CardinalSplineBy::clone() const {
    return _points ? create(_duration, _points->clone(), _tension) : nullptr;
}

CardinalSplineBy* CardinalSplineBy::reverse() const {
    return create(_duration, pointsOfTheWayBack(_points), _tension);
}

PointArray* CardinalSplineBy::pointsOfTheWayBack(const PointArray* points) {
    PointArray* copy = points ? points->clone() : nullptr;
    const ssize_t count = copy ? copy->count() : 0;
    if (count == 0) return nullptr;

    // Absolute to steps: each point becomes its step from the one before (the first stays).
    Vec2 p = copy->getControlPointAtIndex(0);
    for (ssize_t i = 1; i < count; ++i) {
        Vec2 current = copy->getControlPointAtIndex(i);
        Vec2 step = current - p;
        copy->replaceControlPoint(step, i);
        p = current;
    }

    // The steps backwards, led by the negated last one, then summed back into positions.
    PointArray* rev = copy->reverse();
    p = rev->getControlPointAtIndex(count - 1);
    rev->removeControlPointAtIndex(count - 1);
    p = -p;
    rev->insertControlPoint(p, 0);
    for (ssize_t i = 1; i < count; ++i) {
        const Vec2 current = -rev->getControlPointAtIndex(i);
        Vec2 position = current + p;
        rev->replaceControlPoint(position, i);
        p = position;
    }
    return rev;
}

void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    if (target) _startPosition = target->getPosition();
}

void CardinalSplineBy::updatePosition(const Vec2& newPos) {
    const Vec2 p = newPos + _startPosition;
    _target->setPosition(p);
    _previousPosition = p;
}

}  // namespace stage
