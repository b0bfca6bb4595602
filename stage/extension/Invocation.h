#pragma once

#include "stage/extension/Control.h"

namespace stage::extension {

// One target-action pair registered on a control for one event bit. The target is not
// retained: it must remove its actions (or outlive the control) before it goes.
class Invocation : public Ref {
public:
    // Autoreleased; never fails.
    static Invocation* create(Ref* target, Control::Handler action, Control::EventType controlEvent);

    Invocation(Ref* target, Control::Handler action, Control::EventType controlEvent);

    // Calls the action on the target with (sender, the invocation's event); nothing when
    // either is null.
    void invoke(Ref* sender);

    virtual Control::Handler getAction() const { return _action; }
    virtual Ref* getTarget() const { return _target; }
    virtual Control::EventType getControlEvent() const { return _controlEvent; }

protected:
    Control::Handler _action = nullptr;
    Ref* _target = nullptr;
    Control::EventType _controlEvent;
};

}  // namespace stage::extension
