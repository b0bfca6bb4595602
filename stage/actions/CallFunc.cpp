/*
 * Runs a stored callback whenever the action is updated. Update goes through the virtual execute,
 * so the node variant replaces only that step and passes its current target. An optional object is
 * retained alongside the callback until it is replaced or the action dies.
 */
#include "stage/actions/CallFunc.h"

#include <new>

namespace stage {

CallFunc* CallFunc::create(const std::function<void()>& func) {
    CallFunc* action = new (std::nothrow) CallFunc();
    if (!action) return nullptr;
    action->initWithFunction(func);
    action->autorelease();
    return action;
}

CallFunc::~CallFunc() {
    if (_selectorTarget) _selectorTarget->release();
}

bool CallFunc::initWithFunction(const std::function<void()>& func) {
    _function = func;
    return true;
}

bool CallFunc::initWithTarget(Ref* target) {
    setTargetCallback(target);
    return true;
}

void CallFunc::setTargetCallback(Ref* target) {
    if (target == _selectorTarget) return;
    // The new object is retained before the old one is released, because that release could
    // destroy the old object and whatever it alone kept alive.
    if (target) target->retain();
    if (_selectorTarget) _selectorTarget->release();
    _selectorTarget = target;
}

void CallFunc::execute() {
    if (_function) _function();
}

void CallFunc::update(float) { execute(); }

// Virtual dispatch makes a CallFuncN reverse into a CallFuncN.
CallFunc* CallFunc::reverse() const { return clone(); }

CallFunc* CallFunc::clone() const {
    CallFunc* copy = new (std::nothrow) CallFunc();
    if (!copy) return nullptr;
    if (_selectorTarget) copy->initWithTarget(_selectorTarget);
    else if (_function) copy->initWithFunction(_function);
    copy->autorelease();
    return copy;
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    CallFuncN* action = new (std::nothrow) CallFuncN();
    if (!action) return nullptr;
    action->initWithFunction(func);
    action->autorelease();
    return action;
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func) {
    // Kept apart from the inherited _function, which this class's execute and clone don't read.
    _functionN = func;
    return true;
}

void CallFuncN::execute() {
    if (_functionN) _functionN(_target);
}

CallFuncN* CallFuncN::clone() const {
    CallFuncN* copy = new (std::nothrow) CallFuncN();
    if (!copy) return nullptr;
    if (_selectorTarget) copy->initWithTarget(_selectorTarget);
    else if (_functionN) copy->initWithFunction(_functionN);
    copy->autorelease();
    return copy;
}

}  // namespace stage
