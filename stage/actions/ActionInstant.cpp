/*
 * Gives each instant action its one effect on the target node. A step drops its time and calls
 * update(1), and the kinds ignore that value as well. The parameters come from the init methods,
 * and clone and reverse build a new autoreleased action from them without looking at the target.
 * No action records how the node was before, so a reverse follows from the parameters alone.
 */
#include "stage/actions/ActionInstant.h"

#include "stage/scene/Node.h"
#include "stage/scene/Sprite.h"

#include <new>

namespace stage {

namespace {

template <class T>
T* autoreleased(T* action) {
    // The nothrow new gives null when memory runs out, and that null is passed on to the caller.
    if (action) action->autorelease();
    return action;
}

}  // namespace

// isDone() is already true, so the action manager steps the action once and then removes it.
void ActionInstant::step(float) { update(1); }

void ActionInstant::update(float) {}

Show* Show::create() { return autoreleased(new (std::nothrow) Show()); }

void Show::update(float) {
    if (_target) _target->setVisible(true);
}

ActionInstant* Show::reverse() const { return Hide::create(); }

Show* Show::clone() const { return Show::create(); }

Hide* Hide::create() { return autoreleased(new (std::nothrow) Hide()); }

void Hide::update(float) {
    if (_target) _target->setVisible(false);
}

ActionInstant* Hide::reverse() const { return Show::create(); }

Hide* Hide::clone() const { return Hide::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new (std::nothrow) ToggleVisibility()); }

void ToggleVisibility::update(float) {
    if (_target) _target->setVisible(!_target->isVisible());
}

// A second toggle undoes the first: visible, hidden, visible.
ToggleVisibility* ToggleVisibility::reverse() const { return ToggleVisibility::create(); }

ToggleVisibility* ToggleVisibility::clone() const { return ToggleVisibility::create(); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    RemoveSelf* action = new (std::nothrow) RemoveSelf();
    // The init only stores the flag and returns true, so its result needs no check.
    if (action) action->init(cleanup);
    return autoreleased(action);
}

bool RemoveSelf::init(bool cleanup) {
    _isNeedCleanUp = cleanup;
    return true;
}

void RemoveSelf::update(float) {
    // With cleanup the node stops all its actions, this one included; the action
    // manager keeps this one alive until its step returns.
    if (_target) _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

// The former parent is not remembered, so the reverse removes the node too, with the same cleanup
// flag.
RemoveSelf* RemoveSelf::reverse() const { return RemoveSelf::create(_isNeedCleanUp); }

RemoveSelf* RemoveSelf::clone() const { return RemoveSelf::create(_isNeedCleanUp); }

FlipX* FlipX::create(bool flipped) {
    FlipX* action = new (std::nothrow) FlipX();
    if (action) action->initWithFlipX(flipped);
    return autoreleased(action);
}

bool FlipX::initWithFlipX(bool flipped) {
    _flipX = flipped;
    return true;
}

void FlipX::update(float) {
    // The cast gives null both for a missing target and for a node that is not a Sprite, so one
    // test covers the two.
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) sprite->setFlippedX(_flipX);
}

// FlipX(true) reverses to FlipX(false), even when the sprite was already flipped before the action
// ran.
FlipX* FlipX::reverse() const { return FlipX::create(!_flipX); }

FlipX* FlipX::clone() const { return FlipX::create(_flipX); }

FlipY* FlipY::create(bool flipped) {
    FlipY* action = new (std::nothrow) FlipY();
    if (action) action->initWithFlipY(flipped);
    return autoreleased(action);
}

bool FlipY::initWithFlipY(bool flipped) {
    _flipY = flipped;
    return true;
}

void FlipY::update(float) {
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) sprite->setFlippedY(_flipY);
}

FlipY* FlipY::reverse() const { return FlipY::create(!_flipY); }

FlipY* FlipY::clone() const { return FlipY::create(_flipY); }

Place* Place::create(const Vec2& pos) {
    Place* action = new (std::nothrow) Place();
    if (action) action->initWithPosition(pos);
    return autoreleased(action);
}

bool Place::initWithPosition(const Vec2& pos) {
    _position = pos;
    return true;
}

void Place::update(float) {
    if (_target) _target->setPosition(_position);
}

// The position before the move is not kept, so Place (10, 20) reverses to Place (10, 20).
Place* Place::reverse() const { return clone(); }

Place* Place::clone() const { return Place::create(_position); }

}  // namespace stage
