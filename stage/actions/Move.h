#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/actions/StackedPosition.h"

namespace stage {

// Moves the target by an offset in points; stacks with other position changes.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);

    bool initWithDuration(float duration, const Vec2& deltaPosition);

    MoveBy* clone() const override;
    // The negated offset (for a MoveTo: of its last start; zero if it never started).
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

    Vec2 _positionDelta;
    StackedPosition _stack;
};

// Moves the target to a position in points; stacks like MoveBy, the offset fixed at start.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);

    bool initWithDuration(float duration, const Vec2& position);

    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec2 _endPosition;
};

}  // namespace stage
