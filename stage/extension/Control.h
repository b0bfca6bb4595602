#pragma once

#include "stage/foundation/Vector.h"
#include "stage/scene/Layer.h"

#include <unordered_map>

namespace stage::extension {

class Invocation;

// The base of the touch controls: a layer with one swallowing touch listener, three flags
// and a state, that reports what happens to it as control events, to native target-action
// pairs (invocations kept per event bit) and, for a script-driven control, to the script
// engine as one control event per set bit.
class Control : public Layer {
public:
    // One bit each. A value may combine bits: pass combinations through this type, e.g.
    // static_cast<EventType>(33). Only bits 0 to 8 count; higher bits are ignored.
    enum class EventType {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    static constexpr int kEventBits = 9;

    enum class State {
        NORMAL = 1,
        HIGHLIGHTED = 2,
        DISABLED = 4,
    };

    // A member function of the target's class taking the sender and the event.
    using Handler = void (Ref::*)(Ref*, EventType);

    // A new autoreleased control, or null when init fails.
    static Control* create();

    Control();
    ~Control() override;

    // ---- added virtual operations ----
    // Also sets the state (NORMAL or DISABLED) and lays out.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    // Store the flag and lay out; the state is left alone.
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    // Nothing in the base; subclasses lay themselves out here.
    virtual void needsLayout() {}
    // Native invocations, then (for a script-driven control) one script event per set bit
    // carrying the whole value, bit by bit from bit 0.
    virtual void sendActionsForControlEvents(EventType controlEvents);
    // One invocation per set bit, each reporting its own bit. The target is not retained.
    virtual void addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents);
    virtual void removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents);
    // The touch's location in this control's node space.
    virtual Vec2 getTouchLocation(Touch* touch);
    // The touch's location in the parent's space inside (edges included) the bounding
    // box; false for a control without a parent.
    virtual bool isTouchInside(Touch* touch);
    virtual State getState() const { return _state; }

    // ---- Node and Layer overrides ----
    // Passed on to every current child.
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    bool init() override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // One invocation for exactly this event value (not split into bits).
    void addTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);
    // Both null: the event's list is emptied. Otherwise every invocation whose target
    // (when one is given) and action (when one is given) match is removed.
    void removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);
    // False as soon as an ancestor is not visible.
    bool hasVisibleParents() const;
    // The list of the event, created empty on first look-up; it lives as long as the control.
    Vector<Invocation*>& dispatchListforControlEvent(EventType controlEvent);

protected:

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    // Event bit -> invocations, each list owned.
    std::unordered_map<int, Vector<Invocation*>*> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    State _state = State::NORMAL;
};

inline Control::EventType operator|(Control::EventType a, Control::EventType b) {
    return static_cast<Control::EventType>(static_cast<int>(a) | static_cast<int>(b));
}

}  // namespace stage::extension

// A control action from a member function of any Ref-derived class.
#define STAGE_CONTROL_SELECTOR(_SELECTOR) static_cast<stage::extension::Control::Handler>(&_SELECTOR)
