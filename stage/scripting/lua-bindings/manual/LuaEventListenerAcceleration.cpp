/*
 * Passes each acceleration reading to the Lua engine in a record built on the stack, with the
 * listener as the key to its script function.
 */
#include "stage/scripting/lua-bindings/manual/LuaEventListenerAcceleration.h"

#include "stage/scripting/lua-bindings/manual/LuaEngine.h"

#include <new>

namespace stage {

LuaEventListenerAcceleration* LuaEventListenerAcceleration::create() {
    auto* listener = new (std::nothrow) LuaEventListenerAcceleration();
    if (!listener) return nullptr;
    auto callback = [listener](Acceleration* acc, Event* event) {
        // Reading _defaultEngine directly creates no engine, as getInstance would; while it is
        // null the reading is dropped.
        if (LuaEngine* engine = LuaEngine::_defaultEngine) {
            AccelerationEventData record{acc, event};
            BasicScriptData data(listener, &record);
            engine->handleEvent(ScriptHandlerMgr::HandlerType::LISTENER_ACCELERATION, &data);
        }
    };
    if (!listener->init(callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

}  // namespace stage
