#pragma once

#include "stage/actions/Action.h"

namespace stage {

// A zero-length filler: it changes nothing and is done at once. Sequences pair a lone
// action with one.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void update(float t) override;
    void step(float dt) override;

protected:
    ExtraAction() = default;
};

}  // namespace stage
