/*
 * Keeps the flags and state of a touch layer and delivers its control events to listeners. init()
 * sets the flags and registers one touch listener that forwards to the virtual touch methods;
 * these claim no touch here, so a subclass decides what a touch means and calls
 * sendActionsForControlEvents(). Adding, removing and sending meet in _dispatchTable, keyed by the
 * numeric event value: the plural methods split a mask into bits, and a send looks up those same
 * single bits.
 */
#include "stage/extension/Control.h"

#include "stage/extension/ControlCreation.h"
#include "stage/extension/Invocation.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/scene/EventDispatcher.h"

#include <vector>

namespace stage::extension {

namespace {

bool hasBit(Control::EventType events, int bit) { return (static_cast<int>(events) >> bit) & 1; }

Control::EventType bitEvent(int bit) { return static_cast<Control::EventType>(1 << bit); }

}  // namespace

Control* Control::create() {
    return createOrNull<Control>([](Control* c) { return c->init(); });
}

Control::Control() = default;

Control::~Control() {
    // The table holds plain pointers, so each list has to be deleted by hand; clearing the map
    // would free only the pointers.
    for (auto& entry : _dispatchTable) delete entry.second;
    _dispatchTable.clear();
}

bool Control::init() {
    if (!Layer::init()) return false;
    _state = State::NORMAL;
    // These setters are virtual and end in needsLayout(), so a subclass's versions already run
    // here, before its own init has finished.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The lambdas call virtual methods, so a subclass only overrides onTouchBegan() and the others
    // and registers no listener of its own.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    if (_eventDispatcher) _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Control::setEnabled(bool enabled) {
    _enabled = enabled;
    // Replaces whatever state was there: enabling a highlighted control puts it back to NORMAL
    // while the highlighted flag stays set.
    _state = enabled ? State::NORMAL : State::DISABLED;
    needsLayout();
}

void Control::setSelected(bool selected) {
    _selected = selected;
    needsLayout();
}

void Control::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    needsLayout();
}

void Control::setOpacityModifyRGB(bool value) {
    _isOpacityModifyRGB = value;
    for (Node* child : _children) child->setOpacityModifyRGB(value);
}

bool Control::onTouchBegan(Touch*, Event*) { return false; }
void Control::onTouchMoved(Touch*, Event*) {}
void Control::onTouchEnded(Touch*, Event*) {}
void Control::onTouchCancelled(Touch*, Event*) {}

// No touch, no location: the origin.
Vec2 Control::getTouchLocation(Touch* touch) { return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO; }

bool Control::isTouchInside(Touch* touch) {
    // Without a parent there is no space to hold the bounding box in.
    if (!_parent || !touch) return false;
    // getBoundingBox() is expressed in the parent's space, so the touch is converted to that space
    // and not to this node's own.
    const Vec2 location = _parent->convertToNodeSpace(touch->getLocation());
    return getBoundingBox().containsPoint(location);
}

bool Control::hasVisibleParents() const {
    // The walk starts at the parent, so the control's own visibility is not covered and a caller
    // tests isVisible() as well.
    for (const Node* node = getParent(); node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

void Control::sendActionsForControlEvents(EventType controlEvents) {
    // A receiver may remove or release this control while it runs.
    retain();
    // The script engine reads the value as an unsigned mask.
    unsigned value = static_cast<unsigned>(static_cast<int>(controlEvents));
    // Bits go out in ascending order: a value of 33 serves the listeners of bit 0 (TOUCH_DOWN),
    // then those of bit 5 (TOUCH_UP_INSIDE).
    for (int bit = 0; bit < kEventBits; ++bit) {
        if (!hasBit(controlEvents, bit)) continue;
        // Receivers may change the list while it is walked: walk a retained copy, and skip
        // what was removed meanwhile (its target may be gone). What they add waits for the
        // next send.
        // A bit nobody listens to natively costs one look-up (scripts send many of them).
        auto found = _dispatchTable.find(static_cast<int>(bitEvent(bit)));
        if (found != _dispatchTable.end() && !found->second->empty()) {
            // The reference stays valid while receivers add listeners for other events, because
            // the table stores pointers to the lists and gives none up before the destructor.
            Vector<Invocation*>& live = *found->second;
            const Vector<Invocation*> snapshot = live;
            for (Invocation* invocation : snapshot)
                if (live.getIndex(invocation) >= 0) invocation->invoke(this);
        }
        if (_scriptType == kScriptTypeLua) {
            if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
                BasicScriptData data(this, &value);
                ScriptEvent event(kControlEvent, &data);
                engine->sendEvent(&event);
            }
        }
    }
    // May destroy the control when a receiver dropped the last other reference, so no member may
    // be used after it.
    release();
}

void Control::addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents) {
    for (int bit = 0; bit < kEventBits; ++bit)
        if (hasBit(controlEvents, bit)) addTargetWithActionForControlEvent(target, action, bitEvent(bit));
}

void Control::addTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent) {
    // Duplicates are not looked for: the same target and action added twice are invoked twice per
    // send. Pass a single bit, since a send looks up single-bit keys only.
    dispatchListforControlEvent(controlEvent).pushBack(Invocation::create(target, action, controlEvent));
}

void Control::removeTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents) {
    for (int bit = 0; bit < kEventBits; ++bit)
        if (hasBit(controlEvents, bit)) removeTargetWithActionForControlEvent(target, action, bitEvent(bit));
}

void Control::removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent) {
    Vector<Invocation*>& list = dispatchListforControlEvent(controlEvent);
    if (!target && !action) {
        list.clear();
        return;
    }
    // Matches are gathered first because erasing from the list inside the range loop would
    // invalidate its iterators.
    std::vector<Invocation*> matches;
    for (Invocation* invocation : list) {
        // A null target or action matches everything, so giving only a target removes all its
        // actions for this event.
        const bool targetMatches = !target || invocation->getTarget() == target;
        const bool actionMatches = !action || invocation->getAction() == action;
        if (targetMatches && actionMatches) matches.push_back(invocation);
    }
    for (Invocation* invocation : matches) list.eraseObject(invocation);
}

Vector<Invocation*>& Control::dispatchListforControlEvent(EventType controlEvent) {
    auto found = _dispatchTable.find(static_cast<int>(controlEvent));
    if (found != _dispatchTable.end()) return *found->second;
    auto* list = new Vector<Invocation*>();
    _dispatchTable.emplace(static_cast<int>(controlEvent), list);
    return *list;
}

}  // namespace stage::extension
