#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/actions/StackedPosition.h"

namespace stage {

// Moves the target by an offset in points along a number of parabolic jumps of the given
// height; stacks with other position changes. A negative jump count counts as 0 jumps
// and keeps none of the other parameters: such a jump stays where it is.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    // The negated offset, same height and count.
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy() = default;

    StackedPosition _stack;
    Vec2 _delta;
    float _height = 0;
    int _jumps = 0;
};

// Jumps the target to a position in points; lands there again when restarted.
class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    // Null: an absolute change has no reverse.
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    JumpTo() = default;

    Vec2 _endPosition;
};

}  // namespace stage
