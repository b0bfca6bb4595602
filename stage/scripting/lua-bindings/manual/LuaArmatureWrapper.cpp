#include "stage/scripting/lua-bindings/manual/LuaArmatureWrapper.h"

#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <new>

using stage::ScriptHandlerMgr;

LuaArmatureWrapper* LuaArmatureWrapper::createWithHandler(int handler) {
    auto* wrapper = new (std::nothrow) LuaArmatureWrapper();
    if (!wrapper) return nullptr;
    if (handler) ScriptHandlerMgr::getInstance()->addObjectHandler(wrapper, handler, ScriptHandlerMgr::HandlerType::ARMATURE_EVENT);
    wrapper->autorelease();
    return wrapper;
}

LuaArmatureWrapper::~LuaArmatureWrapper() {
    // Without a running engine there is nothing left to release the id into.
    if (stage::luaRunningEngine()) ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

void LuaArmatureWrapper::addArmatureFileInfoAsyncCallback(float percent) {
    stage::LuaEngine* engine = stage::luaRunningEngine();
    if (!engine || !ScriptHandlerMgr::getInstance()->getObjectHandler(this, ScriptHandlerMgr::HandlerType::ARMATURE_EVENT))
        return;
    // The loader may drop its hold on us while the function runs.
    retain();
    stage::ArmatureEventData record{stage::ArmatureEventData::LOADING_PROGRESS, &percent};
    stage::BasicScriptData data(this, &record);
    engine->handleEvent(ScriptHandlerMgr::HandlerType::ARMATURE_EVENT, &data);
    release();
}
