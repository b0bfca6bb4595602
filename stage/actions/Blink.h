#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// Hides and shows the target a number of times (hidden in the first half of each blink)
// and gives it back the visibility it had at start when it stops. A negative count
// counts as 0: hidden throughout.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int blinks);

    bool initWithDuration(float duration, int blinks);

    Blink* clone() const override;
    // An equal blink.
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Blink() = default;

    int _times = 0;
    bool _originalState = false;  // visibility at start
};

}  // namespace stage
