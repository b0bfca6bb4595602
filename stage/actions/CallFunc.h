#pragma once

#include "stage/actions/ActionInstant.h"

#include <functional>

namespace stage {

// Calls a function when it acts.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& func);

    ~CallFunc() override;

    // Calls the stored function, when there is one.
    virtual void execute();

    void update(float t) override;
    CallFunc* reverse() const override;  // its own clone (through the virtual call)
    // A copy of the function; but a call action that carries a target callback object
    // clones into one with the same object and no function.
    CallFunc* clone() const override;

    // An object kept alive (retained) for the function's sake.
    Ref* getTargetCallback() const { return _selectorTarget; }
    void setTargetCallback(Ref* target);
    bool initWithFunction(const std::function<void()>& func);
    bool initWithTarget(Ref* target);

protected:
    CallFunc() = default;

    Ref* _selectorTarget = nullptr;
    std::function<void()> _function;
};

// Calls a function with the node the action runs on.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);

    // Calls the stored function with the current target, when there is one.
    void execute() override;
    CallFuncN* clone() const override;

    bool initWithFunction(const std::function<void(Node*)>& func);

protected:
    CallFuncN() = default;

    std::function<void(Node*)> _functionN;
};

}  // namespace stage
