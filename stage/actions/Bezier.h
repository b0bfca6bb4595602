#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/actions/StackedPosition.h"

namespace stage {

// A cubic Bézier path: its end point and two control points, relative to the start point
// for BezierBy and absolute for BezierTo.
struct _stBezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

// Moves the target along a cubic Bézier curve relative to its start; stacks with other
// position changes.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float t, const _stBezierConfig& c);

    bool initWithDuration(float t, const _stBezierConfig& c);

    BezierBy* clone() const override;
    // The same curve walked back: end -end, controls swapped and moved by -end.
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy() = default;

    _stBezierConfig _config;
    StackedPosition _stack;
};

// Moves the target along a cubic Bézier curve in absolute points.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float t, const _stBezierConfig& c);

    bool initWithDuration(float t, const _stBezierConfig& c);

    BezierTo* clone() const override;
    // Null: an absolute change has no reverse.
    BezierTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    BezierTo() = default;

    _stBezierConfig _toConfig;
};

}  // namespace stage
