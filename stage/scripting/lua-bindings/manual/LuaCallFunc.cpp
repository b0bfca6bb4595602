/*
 * Runs a stored function object as an action and looks after the script handler registered for
 * that action. Cloning asks the engine for a second handler id and registers it under the copy, so
 * the original and the copy each release their own.
 */
#include "stage/scripting/lua-bindings/manual/LuaCallFunc.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <new>

namespace stage {

LuaCallFunc::~LuaCallFunc() {
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    if (handlers->hasObjectEntry(this)) handlers->removeObjectAllHandlers(this);
}

bool LuaCallFunc::initWithFunction(const Function& func) {
    _functionLua = func;
    return true;
}

void LuaCallFunc::execute() {
    if (_functionLua) _functionLua(this, _target);
    else CallFuncN::execute();
}

LuaCallFunc* LuaCallFunc::clone() const {
    auto* self = const_cast<LuaCallFunc*>(this);
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(self, ScriptHandlerMgr::HandlerType::CALL_FUNC);
    if (handler == 0) return nullptr;
    // A copy whose script function is gone would silently do nothing: refuse it instead.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // Without an engine the id is 0, which takes the same refusal below.
    int newHandler = engine ? engine->reallocateScriptHandler(handler) : 0;
    if (newHandler <= 0) {
        log("LuaCallFunc: cannot clone, script function %d is gone", handler);
        return nullptr;
    }
    auto* copy = new (std::nothrow) LuaCallFunc();
    if (!copy) {
        // No object owns the new id yet, so it is given back here.
        engine->removeScriptHandler(newHandler);
        return nullptr;
    }
    // execute passes its own this, so the copied function object receives the clone, not the
    // original.
    if (_functionLua) copy->initWithFunction(_functionLua);
    copy->autorelease();
    ScriptHandlerMgr::getInstance()->addObjectHandler(copy, newHandler, ScriptHandlerMgr::HandlerType::CALL_FUNC);
    return copy;
}

}  // namespace stage
