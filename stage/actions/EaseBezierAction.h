#pragma once

#include "stage/actions/ActionEase.h"

namespace stage {

// Eases with a cubic Bézier of four control values, set with setBezierParamer after
// creation (until then all four are 0). Reverses to the values in reverse order.
class EaseBezierAction : public ActionEase {
public:
    // Null when action is null.
    static EaseBezierAction* create(ActionInterval* action);

    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    EaseBezierAction* clone() const override;
    // Null when the inner action has no reverse.
    EaseBezierAction* reverse() const override;
    void update(float t) override;

protected:
    EaseBezierAction() = default;

    float _p0 = 0;
    float _p1 = 0;
    float _p2 = 0;
    float _p3 = 0;
};

}  // namespace stage
