#pragma once

#include "stage/actions/Action.h"
#include "stage/foundation/math/Vec2.h"

namespace stage {

// An action that acts once: its first step applies update(1) and it is done.
class ActionInstant : public FiniteTimeAction {
public:
    ~ActionInstant() override = default;

    bool isDone() const override { return true; }
    // update(1); dt is ignored.
    void step(float dt) override;
    void update(float t) override;

    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;

protected:
    ActionInstant() = default;
};

// The instant kinds below act on their target each time update is called; without a
// target (never started) they do nothing.

// Makes the target visible.
class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
    ActionInstant* reverse() const override;  // a Hide
    Show* clone() const override;

protected:
    Show() = default;
};

// Makes the target invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
    ActionInstant* reverse() const override;  // a Show
    Hide* clone() const override;

protected:
    Hide() = default;
};

// Flips the target's visibility.
class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float t) override;
    ToggleVisibility* reverse() const override;
    ToggleVisibility* clone() const override;

protected:
    ToggleVisibility() = default;
};

// Removes the target from its parent, cleaning it up when asked.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    void update(float t) override;
    RemoveSelf* reverse() const override;
    RemoveSelf* clone() const override;

    bool init(bool cleanup);

protected:
    RemoveSelf() = default;

    bool _isNeedCleanUp = true;
};

// Sets the horizontal flip of the target when it is a Sprite; other nodes are left as
// they are.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool flipped);
    void update(float t) override;
    FlipX* reverse() const override;  // a FlipX with the opposite flag
    FlipX* clone() const override;

    bool initWithFlipX(bool flipped);

protected:
    FlipX() = default;

    bool _flipX = false;
};

// Sets the vertical flip of the target when it is a Sprite; other nodes are left as they
// are.
class FlipY : public ActionInstant {
public:
    static FlipY* create(bool flipped);
    void update(float t) override;
    FlipY* reverse() const override;  // a FlipY with the opposite flag
    FlipY* clone() const override;

    bool initWithFlipY(bool flipped);

protected:
    FlipY() = default;

    bool _flipY = false;
};

// Moves the target to a position.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& pos);
    void update(float t) override;
    Place* reverse() const override;  // a clone
    Place* clone() const override;

    bool initWithPosition(const Vec2& pos);

protected:
    Place() = default;

    Vec2 _position;
};

}  // namespace stage
