#pragma once

#include "stage/actions/CallFunc.h"

#include <functional>

namespace stage {

// The call action scripts create: its script function lives in the script handler
// registry under CALL_FUNC on the action; the native function object runs it.
class LuaCallFunc : public CallFuncN {
public:
    using Function = std::function<void(void*, Node*)>;

    LuaCallFunc() = default;
    // Releases its script function: a clone made in native code was never seen by a
    // script, so the engine's per-object clean-up would not reach it.
    ~LuaCallFunc() override;

    // Stores the function object; true.
    bool initWithFunction(const Function& func);
    // Calls the stored function with (this action, its target); without one, as CallFuncN.
    void execute() override;
    // A copy that calls the same script function under a function id of its own; null
    // when this action has no script function, or (logged) when its id no longer finds one.
    LuaCallFunc* clone() const override;

protected:
    Function _functionLua;
};

}  // namespace stage
