#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/actions/PointArray.h"

namespace stage {

// The point at t (0 to 1) of the cardinal-spline segment from p1 to p2, with p0 and p3
// its neighbours; tension 1 gives straight lines, 0.5 a Catmull-Rom curve.
Vec2 stCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

// Moves the target along the cardinal spline through absolute control points, each
// segment taking an equal share of the duration. Moves other code makes to the target
// while it runs are kept: the curve is shifted by their sum.
class CardinalSplineTo : public ActionInterval {
public:
    // Null when points is null or holds fewer than 2 points, the tension is not a finite
    // number or the duration is NaN. The points are shared (retained), not copied.
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    // An action with no points (and no duration): it stands still until initWithDuration
    // gives it points; clone and reverse of it give null.
    CardinalSplineTo() = default;
    ~CardinalSplineTo() override;

    bool initWithDuration(float duration, PointArray* points, float tension);

    PointArray* getPoints() const { return _points; }

    // The same duration and tension over a copy of the points.
    CardinalSplineTo* clone() const override;
    // The same points in reverse order.
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    // Does nothing when the points shrank below 2 before the start.
    void update(float t) override;
    // Puts the target at newPos (a point of the curve plus the kept outside moves).
    virtual void updatePosition(const Vec2& newPos);

protected:
    PointArray* _points = nullptr;  // retained
    float _deltaT = 0;              // share of the duration per segment; 0 before a start
    float _tension = 0;
    Vec2 _previousPosition;         // where this action last put the target
    Vec2 _accumulatedDiff;          // the sum of other code's moves since the start
};

// The cardinal spline through control points relative to the target's start position.
class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    // An action with no points, as CardinalSplineTo's.
    CardinalSplineBy() = default;

    CardinalSplineBy* clone() const override;
    // The way back: started where this one ends, it retraces the curve's points.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void updatePosition(const Vec2& newPos) override;

protected:
    // The relative points of the way back over the same positions; null with no points.
    static PointArray* pointsOfTheWayBack(const PointArray* points);

    Vec2 _startPosition;
};

}  // namespace stage
